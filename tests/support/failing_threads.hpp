// Thread starts refused on demand: the pthread_create of the test executables that link
// failing_threads.cpp (the pedigree and kinship tests), as a process limit refuses them.
#pragma once

namespace support {

// While one of these lives, every thread start of this executable (std::thread and all) is
// counted, and the `fail_from`-th and every later one is refused as the system refuses a thread
// past a process limit (EAGAIN; std::thread throws std::system_error); 0: none is refused.
// Otherwise threads start as usual. One at a time.
class FailingThreadStarts {
 public:
  explicit FailingThreadStarts(long fail_from = 1);
  ~FailingThreadStarts();
  FailingThreadStarts(const FailingThreadStarts&) = delete;
  FailingThreadStarts& operator=(const FailingThreadStarts&) = delete;
  // The thread starts asked for so far, refused ones included.
  long asked() const;
  // Those of them refused.
  long refused() const;
};

}  // namespace support
