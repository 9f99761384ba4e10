// Allocations counted and failed on demand: the global operator new of the test executables that
// link failing_allocator.cpp (the pedigree and kinship tests).
#pragma once

namespace support {

// While one of these lives, the operator new of this executable (every form) counts each
// allocation, and those made on a thread other than the one that made this object, and fails
// the `fail_from`-th allocation and every later one (std::bad_alloc, or null for the nothrow
// forms; 0: none fails). Otherwise operator new is malloc and nothing more. One at a time.
class FailingAllocations {
 public:
  explicit FailingAllocations(long fail_from = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // The allocations asked for so far, failed ones included.
  long made() const;
  // Those of them asked for on another thread.
  long elsewhere() const;
};

}  // namespace support
