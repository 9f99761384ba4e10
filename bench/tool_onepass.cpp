// onepass: the baseline of the pedigree intake. One pass over a pedigree file that splits each
// record into its first three fields (blanks, tabs or commas between them) and inserts the
// IDs into a std::unordered_map<std::string, int>, numbering them in order of insertion; the
// unknown-parent code is not inserted. Prints the counts and the time of the pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: onepass PEDIGREE [UNKNOWNCODE]   (UNKNOWNCODE defaults to 0)\n", stderr);
    return 2;
  }
  const std::string_view unknown = argc > 2 ? argv[2] : "0";
  const auto start = std::chrono::steady_clock::now();

  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "onepass: cannot open %s\n", argv[1]);
    return 1;
  }
  std::unordered_map<std::string, int> ids;
  long records = 0;
  std::vector<char> buf(1 << 20);
  std::size_t have = 0;  // bytes of an unfinished line kept at the start of buf
  bool eof = false;
  while (!eof) {
    const std::size_t got = std::fread(buf.data() + have, 1, buf.size() - have, f);
    eof = got == 0;
    std::size_t end = have + got;
    if (eof && end > 0 && buf[end - 1] != '\n') buf[end++] = '\n';  // room: got was 0
    std::size_t pos = 0;
    for (;;) {
      std::size_t nl = pos;
      while (nl < end && buf[nl] != '\n') ++nl;
      if (nl == end) break;
      const std::string_view line(buf.data() + pos, nl - pos);
      pos = nl + 1;
      std::string_view field[3];
      int k = 0;
      std::size_t i = 0;
      while (k < 3) {
        while (i < line.size() && separator(line[i])) ++i;
        if (i == line.size()) break;
        const std::size_t b = i;
        while (i < line.size() && !separator(line[i])) ++i;
        field[k++] = line.substr(b, i - b);
      }
      if (k == 0) continue;
      ++records;
      for (int j = 0; j < k; ++j)
        if (j == 0 || field[j] != unknown)
          ids.try_emplace(std::string(field[j]), static_cast<int>(ids.size()) + 1);
    }
    // Keep the unfinished line; grow the buffer when one line fills it.
    have = end - pos;
    if (have > 0 && pos > 0) std::copy(buf.begin() + pos, buf.begin() + end, buf.begin());
    if (have + 1 >= buf.size()) buf.resize(buf.size() * 2);
  }
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    std::fprintf(stderr, "onepass: read error on %s\n", argv[1]);
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("onepass records=%ld ids=%zu seconds=%.3f\n", records, ids.size(), seconds);
  return 0;
}
