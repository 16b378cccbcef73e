// Files for the tests and the transcript runner: whole-file reads and
// writes, the entries of a folder, an emptied folder. Nothing here needs
// GoogleTest; the running test's own folder is in test_folder.h.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Makes the file hold exactly the text (created or emptied first).
void write_file(const std::filesystem::path& path, std::string_view text);

// The names of the entries in the folder.
std::set<std::string> files_in(const std::filesystem::path& folder);

// Makes the folder (and its parents) and empties it; returns it.
std::filesystem::path empty_folder(const std::filesystem::path& folder);
