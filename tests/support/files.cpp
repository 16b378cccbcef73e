/*
 * Whole-file reads and writes in binary mode, so bytes pass unchanged, and folder listings for the
 * tests.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  // A set keeps the names sorted, so comparing with an expected set ignores the order the
  // directory yields them in.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

fs::path empty_folder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}
