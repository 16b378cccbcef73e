// The training-set file: real numbers separated by any white space, read as
// pairs of n_in inputs followed by n_out targets until only white space is
// left. Line structure means nothing. This reader never prints: it hands
// back the set, or an error that names the file, the line and the text that
// stood where a number belonged.
#pragma once

#include <optional>
#include <string>

#include "network/training_set.h"
#include "text/file_error.h"
#include "text/text_reader.h"

struct TrainingFileResult {
  std::optional<TrainingSet> set;  // empty when the file was refused
  FileError error;                 // meaningful only when set is empty
};

// Reads pairs from the reader's position to the end of its text.
//
// The first pair exists before the end is first looked for, so a text with
// no value at all gives one pair with two empty vectors. A text that ends in
// the middle of a pair completes that pair with zeros. Anything else that is
// not a number refuses the whole file.
//
// With input_count and output_count both 0 no pair would ever consume a
// value; such a text is refused unless it is only white space.
[[nodiscard]] TrainingFileResult read_training_set(TextReader& reader, int input_count,
                                                   int output_count);
