// The CPUs a run may use: its affinity mask, reduced by a cgroup CPU quota.
#include "pedigree/cpus.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The affinity mask is read where the platform has the call; elsewhere the count of the
// machine's CPUs stands.
#if defined(__linux__) && __has_include(<sched.h>)
#include <sched.h>
#define CDH_HAVE_SCHED_GETAFFINITY 1
#endif

namespace {

// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
unsigned affinity_cpus() {
#if defined(CDH_HAVE_SCHED_GETAFFINITY)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
  return 0;
}

// The blank-separated words of a line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t p = 0; p < line.size();) {
    const std::size_t e = std::min(line.find(' ', p), line.size());
    if (e > p) out.push_back(line.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// A path of the mount table, whose blanks and backslashes are written as octal escapes.
std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&](std::size_t k) { return s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A whole number, or nothing.
std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// The CPUs a `cpu.max` file allows ("QUOTA PERIOD", rounded up); none for "max" or no file.
std::optional<unsigned> quota_cpus(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  const std::vector<std::string_view> w = words(line);
  if (w.size() != 2) return std::nullopt;
  const std::optional<std::uint64_t> quota = number(w[0]), period = number(w[1]);
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  const std::uint64_t cpus = (*quota + *period - 1) / *period;
  return unsigned(std::min<std::uint64_t>(cpus, 1u << 30));
}

}  // namespace

std::optional<unsigned> cgroup_cpu_limit(const std::filesystem::path& mountinfo,
                                         const std::filesystem::path& cgroup) {
  // The cgroup v2 hierarchy's mount: the root of the hierarchy it shows and where it is.
  std::string root, mount;
  {
    std::ifstream in(mountinfo);
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string_view> w = words(line);
      const auto dash = std::find(w.begin(), w.end(), "-");
      if (w.size() < 5 || dash == w.end() || dash + 1 == w.end() || dash[1] != "cgroup2") continue;
      root = unescaped(w[3]);
      mount = unescaped(w[4]);
      break;
    }
  }
  // The process's cgroup in that hierarchy: the line "0::PATH".
  std::string path;
  {
    std::ifstream in(cgroup);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("0::", 0) == 0) {
        path = line.substr(3);
        break;
      }
    }
  }
  if (mount.empty() || path.empty()) return std::nullopt;
  if (root != "/") {
    if (path.rfind(root, 0) != 0 || (path.size() > root.size() && path[root.size()] != '/'))
      return std::nullopt;  // a cgroup outside what the mount shows
    path.erase(0, root.size());
  }
  // The quota of each cgroup from the top of the mount down to the process's own.
  std::optional<unsigned> limit;
  std::filesystem::path dir = mount;
  const auto take = [&] {
    if (const std::optional<unsigned> q = quota_cpus(dir / "cpu.max"))
      limit = limit ? std::min(*limit, *q) : *q;
  };
  take();
  for (const std::filesystem::path& part : std::filesystem::path(path).relative_path()) {
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::nullopt;
    dir /= part;
    take();
  }
  return limit;
}

unsigned usable_cpus() {
  unsigned cpus = affinity_cpus();
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  if (const std::optional<unsigned> q =
          cgroup_cpu_limit("/proc/self/mountinfo", "/proc/self/cgroup"))
    cpus = cpus == 0 ? *q : std::min(cpus, *q);
  return std::max(cpus, 1u);
}
