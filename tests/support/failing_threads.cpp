// The pthread_create of the test executables that link this file: it takes the place of the C
// library's for every caller in the process (std::thread among them, and a sanitizer's own
// wrapper, which comes next in the lookup) and hands every start it lets through to that next
// one, with the counting and refusing of FailingThreadStarts.
#include "support/failing_threads.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> starts{0}, refusals{0}, fail_from{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The pthread_create that this one stands in front of.
Create next_create() {
  static const Create next = [] {
    const auto f = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (f == nullptr) {
      std::fprintf(stderr, "failing_threads: no pthread_create after this one\n");
      std::abort();
    }
    return f;
  }();
  return next;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
  if (armed.load(std::memory_order_acquire)) {
    const long k = starts.fetch_add(1) + 1;
    const long from = fail_from.load();
    if (from > 0 && k >= from) {
      refusals.fetch_add(1);
      return EAGAIN;
    }
  }
  return next_create()(thread, attr, start, arg);
}

namespace support {

FailingThreadStarts::FailingThreadStarts(long from) {
  next_create();  // looked up before any start is refused
  starts = 0;
  refusals = 0;
  fail_from = from;
  armed.store(true, std::memory_order_release);
}
FailingThreadStarts::~FailingThreadStarts() {
  armed.store(false, std::memory_order_release);
}
long FailingThreadStarts::asked() const {
  return starts.load();
}
long FailingThreadStarts::refused() const {
  return refusals.load();
}

}  // namespace support
