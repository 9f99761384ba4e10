// Names of scratch files and directories of the running test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kt {

// A path in the temporary directory named after `what`, the running test and this process, so
// that tests run in parallel (and other builds running the same tests) never share it.
inline std::string scratch_name(const std::string& what) {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + what + "_" + t->test_suite_name() + "_" + t->name() + "_" +
         std::to_string(getpid());
}

}  // namespace kt
