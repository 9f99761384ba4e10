// Files of the tests: temporary files and folders of the test process's own, and whole files
// written and read back byte for byte. Uses nothing of the program, so every test may use it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

// The whole contents of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes `bytes` as the whole contents of a file, replacing what it held.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The path `name` in the test process's own temporary folder, as a text.
std::string temp_path(const std::string& name);

// The folder `name` in the test process's own temporary folder, made fresh and empty.
std::filesystem::path fresh_dir(const std::string& name);

// A fresh folder in the process's temporary folder, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder.
  const std::filesystem::path& path() const { return path_; }
  // The path of the file `name` in the folder, as a text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A fresh folder that is the working folder while the object lives (for code that writes its
// files to the working folder); the old working folder comes back before the folder goes.
class WorkDir : public TempDir {
 public:
  explicit WorkDir(const std::string& name);
  ~WorkDir();

 private:
  std::filesystem::path old_;
};

}  // namespace support
