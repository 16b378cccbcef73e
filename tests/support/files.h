// Files for tests: a fresh folder per test, whole-file reads and writes.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// An empty folder named after the running test, under the test temp folder.
std::filesystem::path fresh_folder();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view text);

// The names of the entries in the folder.
std::set<std::string> files_in(const std::filesystem::path& folder);
