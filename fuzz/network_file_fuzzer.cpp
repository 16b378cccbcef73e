// Any bytes as a network file. Whatever the reader accepts, the writer must
// write, and that text must load again as the same network: saving it once
// more writes the same lines. Their order may change: reading puts each
// node's edges in the reverse order of their lines, and an edge of the second
// of two nodes with one number is read back as an edge of the first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "storage/network_file.h"
#include "text/text_reader.h"

namespace {

// The text written after reading text, which must load.
std::string written_again(const std::string& text) {
  TextReader reader{text, "again.net"};
  auto result = read_network(reader);
  if (auto* error = std::get_if<FileError>(&result)) {
    std::fprintf(stderr, "written text refused: %s\n--- text\n%s", error->message().c_str(), text.c_str());
    std::abort();
  }
  const LoadedNetwork& loaded = std::get<LoadedNetwork>(result);
  return network_file_text(loaded.parameters, loaded.network);
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader reader{std::string(reinterpret_cast<const char*>(data), size), "fuzz.net"};
  auto result = read_network(reader);
  if (auto* error = std::get_if<FileError>(&result)) {
    volatile std::size_t sink = error->message().size();  // the message the command would show
    (void)sink;
    return 0;
  }
  const LoadedNetwork& loaded = std::get<LoadedNetwork>(result);
  const std::string text = network_file_text(loaded.parameters, loaded.network);
  const std::string again = written_again(text);
  if (sorted_lines(again) != sorted_lines(text)) {
    std::fprintf(stderr, "--- written\n%s--- written after reading that\n%s", text.c_str(), again.c_str());
    std::abort();
  }
  return 0;
}
