/*
 * Gives each running test its own folder under GoogleTest's temporary folder, emptied once per
 * test: emptied_for remembers which test last emptied it, and temp_path empties the folder on that
 * test's first call.
 */
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

const testing::TestInfo* emptied_for = nullptr;

fs::path folder_of_running_test() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return fs::path{testing::TempDir()} / (std::string{test->test_suite_name()} + "-" + test->name());
}

}  // namespace

fs::path fresh_folder() {
  emptied_for = testing::UnitTest::GetInstance()->current_test_info();
  return empty_folder(folder_of_running_test());
}

std::string temp_path(std::string_view name) {
  if (emptied_for != testing::UnitTest::GetInstance()->current_test_info()) return (fresh_folder() / name).string();
  return (folder_of_running_test() / name).string();
}
