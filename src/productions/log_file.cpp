// The production log file.
#include "productions/log_file.h"

bool LogFile::open(const std::string& path) {
  // Closed before the new one is created: when both names are the same, the
  // old contents must not be written over the emptied file.
  close();
  file_.reset(std::fopen(path.c_str(), "w"));
  return file_ != nullptr;
}

void LogFile::close() { file_.reset(); }

void LogFile::write(std::string_view text) {
  if (file_) std::fwrite(text.data(), 1, text.size(), file_.get());
}

void LogFile::flush() {
  if (file_) std::fflush(file_.get());
}
