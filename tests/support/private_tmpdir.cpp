// Gives each test process a temporary directory of its own, as TEST_TMPDIR (what
// testing::TempDir() returns), so that the tests that ctest runs in parallel processes never
// share a file; the directory is removed when the process ends.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct PrivateTempDir {
  std::string dir;
  PrivateTempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "cdh_test_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) return;  // TempDir() stays the shared default
    dir = name;
    setenv("TEST_TMPDIR", dir.c_str(), 1);
  }
  ~PrivateTempDir() {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const PrivateTempDir private_temp_dir;

}  // namespace
