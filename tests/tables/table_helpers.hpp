// Helpers of the table tests: slot surgery on the public fields, temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "records/error.hpp"
#include "tables/modtable.hpp"

// The slot that holds entry e, 0 when none does.
inline std::int32_t slot_of(const TABLEABSTRAT_T& t, std::int32_t e) {
  for (std::int32_t s = 1; s <= t.TABLESIZE; ++s) {
    if (t.ID[s] == e) return s;
  }
  return 0;
}

// Moves entry e to slot s, as if another key's walk had put it there.
inline void move_entry(TABLEABSTRAT_T& t, std::int32_t e, std::int32_t s) {
  t.ID[slot_of(t, e)] = 0;
  t.ID[s] = e;
}

// A fresh directory in the test's own temporary directory, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::path(testing::TempDir()) / name) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // The path of a file in the directory, as a text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The whole contents of a file, byte for byte.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Expects `add` to stop the run with "too many collisions" and status 128.
template <class Add>
void expect_collision_stop(Add add, const std::string& what) {
  try {
    add();
    ADD_FAILURE() << "no stop: " << what;
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), 128) << what;
    EXPECT_STREQ(e.what(), "too many collisions") << what;
  }
}
