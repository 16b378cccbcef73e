// Which file a name leads to. Two names stand for the same file when its
// device and inode agree, however each is spelled: "x.net", "./x.net", a
// link to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file the path leads to now, through symbolic links; none when no file
// stands there.
std::optional<FileIdentity> identity_of(const std::string& path);
