// Reading a training set from a text file.
#include "training/training_file.h"

#include <string>

namespace {

FileError error_at(const TextReader& reader, std::string expected) {
  std::string found = "\"";
  found.append(reader.upcoming_text()).append("\"");
  return FileError{reader.name(), reader.line(), std::move(expected), std::move(found)};
}

// Fills count values of the vector from the reader. A value that cannot be
// read because the text has ended stays 0.0; any other failure is an error.
std::optional<FileError> read_values(TextReader& reader, int count, std::vector<float>& values) {
  for (int i = 0; i < count; ++i) {
    float& value = values.emplace_back(0.0f);
    if (reader.at_end_of_file()) continue;
    const std::optional<float> read = reader.read_real();
    if (!read) return error_at(reader, "a number");
    value = *read;
  }
  return std::nullopt;
}

}  // namespace

TrainingFileResult read_training_set(TextReader& reader, int input_count, int output_count) {
  TrainingSet set(1);
  bool first = true;
  while (!reader.at_end_of_file()) {
    if (input_count <= 0 && output_count <= 0) {
      return {std::nullopt, error_at(reader, "no values for a network without input or output nodes")};
    }
    TrainingPair& pair = first ? set.front() : set.emplace_back();
    first = false;
    if (auto error = read_values(reader, input_count, pair.inputs)) return {std::nullopt, *error};
    if (auto error = read_values(reader, output_count, pair.targets)) return {std::nullopt, *error};
  }
  return {std::move(set), {}};
}
