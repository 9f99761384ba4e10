// Helpers of the end-to-end tests: files in and out of a working directory, and one run of the
// built program there with its exit status and both streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace e2e {

namespace fs = std::filesystem;

using support::read_file;
using support::write_file;

// Every regular file of a directory, by name, with its contents.
inline std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> m;
  if (!fs::is_directory(dir)) return m;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) m[e.path().filename().string()] = read_file(e.path());
  }
  return m;
}

// `s` in single quotes, for the shell.
inline std::string quoted(const std::string& s) {
  std::string r(1, '\'');
  r.append(s);
  r.push_back('\'');
  return r;
}

// A fresh directory for case `name` of the test group `group`, in the test process's own
// temporary directory.
inline fs::path case_dir(const std::string& group, const std::string& name) {
  return support::fresh_dir((fs::path(group) / name).string());
}

// What one run of the program gave.
struct Run {
  bool exited = false;  // false when the shell itself did not end normally
  int status = -1;      // exit status; 124 when the run was stopped after a minute
  std::string console;  // standard output
  std::string errors;   // standard error
};

// Runs the program with `args` in the directory `work`; its two streams go to files in
// `streams`, standard output to `console` instead when that is given. `before`, when given, is
// shell text run in `work` just before the program, in the same shell (limits, a pipe's writer).
// A run that does not end within a minute is stopped, so that a hang fails the case.
inline Run run_program(const fs::path& work, const std::vector<std::string>& args,
                       const fs::path& streams, const fs::path& console = {},
                       const std::string& before = {}) {
  std::string cmd = "cd ";
  cmd += quoted(work.string());
  cmd += " && ";
  cmd += before;
  cmd += " timeout -k 5 60 ";
  cmd += quoted(CDH_EXE);
  for (const auto& a : args) {
    cmd += ' ';
    cmd += quoted(a);
  }
  cmd += " > ";
  cmd += quoted((console.empty() ? streams / "console.txt" : console).string());
  cmd += " 2> ";
  cmd += quoted((streams / "stderr.txt").string());
  const int rc = std::system(cmd.c_str());
  Run r;
  r.exited = WIFEXITED(rc);
  if (r.exited) r.status = WEXITSTATUS(rc);
  if (console.empty()) r.console = read_file(streams / "console.txt");
  r.errors = read_file(streams / "stderr.txt");
  return r;
}

}  // namespace e2e
