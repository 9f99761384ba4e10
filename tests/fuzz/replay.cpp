// Replays kept fuzz inputs through a fuzz target once, outside libFuzzer. Each argument is an
// input file or a folder whose regular files are inputs, in name order. A crash or sanitizer
// report fails the test, and so does an argument or an input that is missing or cannot be read
// whole: a replay that read nothing must not pass.
//
// The paths are made absolute before the first input runs, since a target may change the
// working folder (the run target works in its scratch folder).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& path, const std::string& why) {
  std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), why.c_str());
  std::exit(1);
}

// The inputs an argument names, as absolute paths.
std::vector<fs::path> inputs_of(const char* arg) {
  std::error_code ec;
  const fs::path path = fs::absolute(arg, ec);
  if (ec) fail(arg, ec.message());
  const fs::file_status st = fs::status(path, ec);
  if (ec) fail(path, ec.message());
  if (fs::is_regular_file(st)) return {path};
  if (!fs::is_directory(st)) fail(path, "not a file or a folder");
  std::vector<fs::path> files;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) fail(it->path(), ec.message());
  }
  if (ec) fail(path, ec.message());
  std::sort(files.begin(), files.end());
  return files;
}

// The whole contents of an input; a read error or a read short of the file's size ends the
// replay.
std::vector<std::uint8_t> read_input(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail(path, std::strerror(errno));
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) fail(path, ec.message());
  std::vector<std::uint8_t> bytes(size);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool error = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (error) fail(path, std::strerror(err));
  if (got != size)
    fail(path, "read " + std::to_string(got) + " of its " + std::to_string(size) + " bytes");
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::vector<fs::path> some = inputs_of(argv[i]);
    files.insert(files.end(), some.begin(), some.end());
  }
  for (const fs::path& p : files) {
    const std::vector<std::uint8_t> bytes = read_input(p);
    std::fprintf(stderr, "replay %s (%zu bytes)\n", p.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "replayed %zu inputs\n", files.size());
  return 0;
}
