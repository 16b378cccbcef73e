// The running test's own folder under GoogleTest's temporary folder, named
// after the test, so that tests run side by side never share a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The test's folder, emptied on every call.
std::filesystem::path fresh_folder();

// A file name in the test's folder. The folder is emptied the first time the
// test asks for it (by either function), and kept from then on.
std::string temp_path(std::string_view name);
