// peakrss: runs a command and reports its wall time and peak resident set in the two lines
// that /usr/bin/time -v gives for them (on standard error, or in FILE with -o FILE), for
// machines without /usr/bin/time. A bench tool, so it may use POSIX (fork, exec, wait4).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  const char* out_name = nullptr;
  int first = 1;
  if (argc > 2 && std::string_view(argv[1]) == "-o") {
    out_name = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fputs("usage: peakrss [-o FILE] COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("peakrss: fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[first], argv + first);
    std::perror("peakrss: exec");
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) < 0) {
    std::perror("peakrss: wait4");
    return 2;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int m = static_cast<int>(seconds / 60);
  std::FILE* out = out_name ? std::fopen(out_name, "w") : stderr;
  if (!out) {
    std::perror("peakrss: -o");
    return 2;
  }
  std::fprintf(out, "\tElapsed (wall clock) time (h:mm:ss or m:ss): %d:%05.2f\n", m,
               seconds - 60.0 * m);
  std::fprintf(out, "\tMaximum resident set size (kbytes): %ld\n", ru.ru_maxrss);
  if (out != stderr) std::fclose(out);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
