// Support for the fuzz targets: a private scratch folder and the file helpers they share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cdhfuzz {

// A scratch folder of this process, made once (mkdtemp) in memory (/dev/shm) where there is
// one, since every input goes through files. It goes, with everything in it, when the process
// exits (libFuzzer too exits so at the end of a timed run); a crash or a sanitizer report,
// which end the process at once, leave it with the files of the input that failed.
inline const std::filesystem::path& scratch_dir() {
  struct Scratch {
    std::filesystem::path dir;
    Scratch() {
      std::error_code ec;
      const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
      std::string tmpl = (base / "cdh-fuzz-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
      }
      dir = tmpl;
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  return scratch.dir;
}

// Writes `size` bytes to `path`, replacing the file.
inline void write_file(const std::filesystem::path& path, const std::uint8_t* data,
                       std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}
inline void write_file(const std::filesystem::path& path, const std::string& text) {
  write_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Sends the program's console to /dev/null, so that runs do not flood the fuzzer's output
// (the console stream still sees every write succeed).
inline void silence_console() {
  static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)done;
}

}  // namespace cdhfuzz
