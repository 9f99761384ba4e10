// The global operator new and delete of the test executables that link this file, on malloc and
// free (which the sanitizers intercept), with the counting and failing of FailingAllocations.
#include "support/failing_allocator.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Stored with release and read with acquire, so a thread that sees true also sees the counters and
// owner set before it.
std::atomic<bool> armed{false};
std::atomic<long> allocations{0}, foreign{0}, fail_from{0};
std::atomic<std::thread::id> owner;

void* allocate(std::size_t size, std::size_t align, bool nothrow) {
  if (armed.load(std::memory_order_acquire)) {
    // Numbers start at 1 and are distinct across threads: with fail_from 3, allocations 1 and 2 go
    // through and 3 onward fail.
    const long k = allocations.fetch_add(1) + 1;
    if (std::this_thread::get_id() != owner.load()) foreign.fetch_add(1);
    const long from = fail_from.load();
    if (from > 0 && k >= from) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which would read as a failure below.
  if (size == 0) size = 1;
  // An align of 0, from the plain forms, takes the malloc branch and so never reaches the
  // division. aligned_alloc gets a multiple of align: 40 bytes at 32 become 71 / 32 * 32 = 64.
  void* p = align <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (p == nullptr && !nothrow) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace support {

// Arming comes last, so no allocation is counted against old values.
FailingAllocations::FailingAllocations(long from) {
  allocations = 0;
  foreign = 0;
  fail_from = from;
  owner = std::this_thread::get_id();
  armed.store(true, std::memory_order_release);
}
// Only disarms: the counts stay until the next object resets them.
FailingAllocations::~FailingAllocations() {
  armed.store(false, std::memory_order_release);
}
long FailingAllocations::made() const {
  return allocations.load();
}
long FailingAllocations::elsewhere() const {
  return foreign.load();
}

}  // namespace support

void* operator new(std::size_t n) {
  return allocate(n, 0, false);
}
void* operator new[](std::size_t n) {
  return allocate(n, 0, false);
}
// Must pass true: an exception leaving a noexcept function would end the process.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0, true);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0, true);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return allocate(n, std::size_t(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocate(n, std::size_t(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a), true);
}
// free takes blocks of both malloc and aligned_alloc, so the delete forms need neither size nor
// alignment, and a block may outlive the object that counted it.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// The nothrow deletes run when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
