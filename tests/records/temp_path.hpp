// Temporary file names of this test process's own: other builds may run the same tests at once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// The path of a temporary file called `name`, private to this process.
inline std::string temp_path(const std::string& name) {
  return testing::TempDir() + "cdh_records_" + std::to_string(getpid()) + "_" + name;
}
