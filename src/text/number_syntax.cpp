// The value of a real's text where the standard library cannot give it.
#include "text/number_syntax.h"

#include <locale.h>
#include <stdlib.h>

#include <string>

#if __has_include(<xlocale.h>)
#include <xlocale.h>  // macOS: the _l functions
#endif

float real_value_portable(std::string_view text) {
  // The decimal point is a point whatever setlocale chose; made once and
  // kept for the life of the process.
  static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  const std::string terminated{text};
  return strtof_l(terminated.c_str(), nullptr, c_numbers);
}
