// The CPUs a run may use: the affinity mask of the process and the CPU quota of its cgroup.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pedigree/cpus.hpp"
#include "support/files.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

using support::write_file;

#if defined(__linux__)
// Restores the calling thread's affinity mask when it goes.
class KeptAffinity {
 public:
  KeptAffinity() { sched_getaffinity(0, sizeof saved_, &saved_); }
  ~KeptAffinity() { sched_setaffinity(0, sizeof saved_, &saved_); }
  KeptAffinity(const KeptAffinity&) = delete;
  KeptAffinity& operator=(const KeptAffinity&) = delete;
  // The CPUs of the mask that was set.
  std::vector<int> cpus() const {
    std::vector<int> out;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &saved_)) out.push_back(c);
    return out;
  }

 private:
  cpu_set_t saved_;
};

// As `taskset -c` does: the process may run on one CPU, then on two; a quota of the cgroup
// may allow fewer still, but never fewer than one.
TEST(UsableCpus, FollowTheAffinityMask) {
  const KeptAffinity kept;
  const std::vector<int> allowed = kept.cpus();
  ASSERT_FALSE(allowed.empty());
  const std::optional<unsigned> quota =
      cgroup_cpu_limit("/proc/self/mountinfo", "/proc/self/cgroup");
  for (std::size_t count = 1; count <= 2 && count <= allowed.size(); ++count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t k = 0; k < count; ++k) CPU_SET(allowed[k], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    const unsigned want = quota ? std::min<unsigned>(unsigned(count), *quota) : unsigned(count);
    EXPECT_EQ(usable_cpus(), want) << count << " CPU(s) in the mask";
  }
}
#endif

// A made-up cgroup v2 hierarchy: its mount table line, the process's cgroup and the cpu.max
// files along the way.
TEST(UsableCpus, CgroupQuotaRoundedUpTheSmallestOnThePath) {
  struct Case {
    const char* what;
    std::string mount_root;  // the hierarchy's root that the mount shows
    std::string cgroup;      // the line of /proc/self/cgroup
    std::vector<std::pair<std::string, std::string>> cpu_max;  // folder below the mount, contents
    std::optional<unsigned> want;
    std::string mount_name = "cgroup v2";  // the mount point's folder
  };
  const std::vector<Case> cases = {
      {"no quota", "/", "0::/job", {{"", "max 100000\n"}, {"job", "max 100000\n"}}, std::nullopt},
      {"one and a half CPUs", "/", "0::/job", {{"job", "150000 100000\n"}}, 2u},
      {"half a CPU", "/", "0::/job", {{"job", "50000 100000\n"}}, 1u},
      {"a quota above the process's cgroup",
       "/",
       "0::/slice/job/step",
       {{"slice", "300000 100000\n"}, {"slice/job/step", "max 100000\n"}},
       3u},
      {"the smallest quota on the path",
       "/",
       "0::/slice/job",
       {{"slice", "800000 100000\n"}, {"slice/job", "200000 50000\n"}},
       4u},
      {"a mount of a part of the hierarchy", "/ns", "0::/ns/job", {{"job", "250000 100000\n"}}, 3u},
      {"a cgroup outside the mount",
       "/ns",
       "0::/other/job",
       {{"job", "100000 100000\n"}},
       std::nullopt},
      {"a smaller quota above the process's own",
       "/",
       "0::/slice/job",
       {{"slice", "200000 100000\n"}, {"slice/job", "400000 100000\n"}},
       2u},
      {"a container's own cgroup namespace: the quota at the top of the mount",
       "/",
       "0::/",
       {{"", "200000 100000\n"}},
       2u},
      {"a mount point with a backslash",
       "/",
       "0::/job",
       {{"job", "300000 100000\n"}},
       3u,
       "cgroup\\v2"},
      {"a cgroup path that leaves the mount",
       "/",
       "0::/../outside",
       {{"../outside", "100000 100000\n"}},
       std::nullopt},
      {"cgroup v1 only", "/", "4:cpu:/job", {{"job", "100000 100000\n"}}, std::nullopt},
      {"an unreadable quota", "/", "0::/job", {{"job", "lots 100000\n"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const support::TempDir dir("cgroup");
    const std::filesystem::path mount = dir.path() / c.mount_name;
    std::filesystem::create_directories(mount);
    for (const auto& [folder, contents] : c.cpu_max) {
      std::filesystem::create_directories(mount / folder);
      write_file(mount / folder / "cpu.max", contents);
    }
    // The mount point's blanks and backslashes are written as the mount table writes them.
    std::string point;
    for (const char ch : mount.string()) {
      point += ch == ' ' ? "\\040" : ch == '\\' ? "\\134" : std::string(1, ch);
    }
    write_file(dir.path() / "mountinfo",
               "22 1 0:20 / /sys rw - sysfs sysfs rw\n"
               "30 22 0:26 " +
                   c.mount_root + " " + point + " rw,nosuid shared:9 - cgroup2 cgroup2 rw\n");
    write_file(dir.path() / "cgroup", c.cgroup + "\n");
    EXPECT_EQ(cgroup_cpu_limit(dir.path() / "mountinfo", dir.path() / "cgroup"), c.want) << c.what;
  }
  // No such files (not Linux, or no /proc): no quota.
  EXPECT_EQ(cgroup_cpu_limit("/nonexistent/mountinfo", "/nonexistent/cgroup"), std::nullopt);
}

}  // namespace
