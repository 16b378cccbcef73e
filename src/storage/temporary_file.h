// The file a save writes before it is renamed over the old one. It must not
// outlive the save: it is removed when the object goes unless it was renamed
// into place, and the signals that end the program (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, and SIGXFSZ at a file-size limit) remove it first and then end
// the program as they would have. A signal that is ignored or handled
// elsewhere is left alone. One such file exists at a time.
#pragma once

#include <filesystem>
#include <string>

class TemporaryFile {
 public:
  // Creates "bpnet-save-XXXXXX" with a unique ending in the folder.
  explicit TemporaryFile(const std::filesystem::path& folder);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The open file, or -1 when it could not be created (error() says why).
  // The caller closes it.
  int descriptor() const { return descriptor_; }
  int error() const { return error_; }

  // Renames the file to path; from then on it is not removed. The errno
  // value on failure, 0 on success.
  int rename_to(const std::string& path);

 private:
  std::string path_;
  int descriptor_ = -1;
  int error_ = 0;
  bool renamed_ = false;
};
