// The CPUs a run may use, for the number of threads it starts.
#pragma once

#include <filesystem>
#include <optional>

// The CPUs this process may run on: the CPUs of its affinity mask (where the platform tells),
// fewer when the CPU quota of its cgroup allows less; std::thread::hardware_concurrency() where
// neither can be read; at least 1.
unsigned usable_cpus();

// The CPUs that the cgroup v2 quotas (`cpu.max`) of a process allow, each rounded up, the
// smallest of its cgroup and of the cgroups above it; none when no quota is set or the files
// cannot be read. `mountinfo` and `cgroup` are the process's /proc/self/mountinfo and
// /proc/self/cgroup.
std::optional<unsigned> cgroup_cpu_limit(const std::filesystem::path& mountinfo,
                                         const std::filesystem::path& cgroup);
