// Files of the tests (see files.hpp).
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace support {

namespace fs = std::filesystem;

// Reads and writes whole files in binary mode, so that line ends stay as they are, and manages
// temporary folders whose lifetime follows an object.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings a late write error to light while the test can still report it.
  if (!out.flush()) ADD_FAILURE() << "cannot write " << path;
}

std::string temp_path(const std::string& name) {
  return (fs::path(testing::TempDir()) / name).string();
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TempDir::TempDir(const std::string& name) : path_(fresh_dir(name)) {}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, as a destructor needs.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

WorkDir::WorkDir(const std::string& name) : TempDir(name), old_(fs::current_path()) {
  fs::current_path(path());
}

WorkDir::~WorkDir() {
  std::error_code ec;
  // Runs before the base destructor removes the folder.
  fs::current_path(old_, ec);
}

}  // namespace support
