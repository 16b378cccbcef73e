// Any bytes as a training-set file, for a network whose input and output
// counts come from the first two bytes (0 to 127 each). A set that is read
// has at least one pair, and every pair has exactly those sizes, but for the
// one pair of empty vectors a text without any value gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/number_syntax.h"
#include "text/text_reader.h"
#include "training/training_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return -1;
  const int input_count = data[0] % 128;
  const int output_count = data[1] % 128;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  TextReader reader{text, "fuzz.trn"};
  const TrainingFileResult result = read_training_set(reader, input_count, output_count);
  if (!result.set) {
    volatile std::size_t sink = result.error.message().size();  // the message the command would show
    (void)sink;
    return 0;
  }
  if (result.set->empty()) {
    std::fprintf(stderr, "a set without a pair\n");
    std::abort();
  }
  bool only_blanks = true;
  for (char c : text) {
    if (c == '\x1a') break;  // the end-of-text mark
    if (!is_blank(static_cast<unsigned char>(c))) only_blanks = false;
  }
  if (only_blanks && result.set->size() == 1 && result.set->front().inputs.empty() &&
      result.set->front().targets.empty()) {
    return 0;
  }
  for (const TrainingPair& pair : *result.set) {
    if (pair.inputs.size() != static_cast<std::size_t>(input_count) ||
        pair.targets.size() != static_cast<std::size_t>(output_count)) {
      std::fprintf(stderr, "a pair of %zu inputs and %zu targets for %d and %d\n", pair.inputs.size(),
                   pair.targets.size(), input_count, output_count);
      std::abort();
    }
  }
  return 0;
}
