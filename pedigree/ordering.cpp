// Parent-before-offspring ordering: a post-order depth-first numbering with an explicit stack.
#include "pedigree/ordering.hpp"

#include <string>
#include <utility>

#include "records/error.hpp"

namespace {

// IFDP values of a code that is on the walk's stack, not yet numbered: the next step is its
// sire, its dam, or its own number. Positions are positive, so a negative value always means
// "on the stack", and reaching such a code again means it is its own ancestor.
constexpr std::int32_t kSireNext = -1;
constexpr std::int32_t kDamNext = -2;
constexpr std::int32_t kNumberNext = -3;

// Numbers code I and every ancestor of it not yet numbered, in post-order, sire line before
// dam line; NUMBER is the last position given so far. Codes 0 or less are unknown parents and
// codes LIMIT or greater are pre-placed: neither is followed.
//
// Expects: IFDP(1..LIMIT-1) holds 0 or a position (nothing on the stack), and PED has a row for
// every code below LIMIT. Leaves: IFDP(c) the position of every code c reached from I. The stack
// holds the chain of codes still open, at most one per generation above I; it is `stack`, kept
// by the caller so that its storage serves every root. Throws PEDIGREE_CYCLE on a cycle.
bool FINDANCESTORS(const PEDTABLE_T& PED, std::vector<std::int32_t>& IFDP, std::int32_t I,
                   std::int32_t& NUMBER, std::int32_t LIMIT, std::vector<std::int32_t>& stack) {
  // Puts code c on the stack when it still has to be numbered.
  auto enter = [&](std::int32_t c) {
    if (c <= 0 || c >= LIMIT) return;
    const std::int32_t p = IFDP[c];
    if (p > 0) return;
    if (p < 0) throw PEDIGREE_CYCLE{c};
    IFDP[c] = kSireNext;
    stack.push_back(c);
  };
  enter(I);
  while (!stack.empty()) {
    const std::int32_t c = stack.back();
    switch (IFDP[c]) {
      case kSireNext:
        IFDP[c] = kDamNext;
        enter(PED(c, 1));
        break;
      case kDamNext:
        IFDP[c] = kNumberNext;
        enter(PED(c, 2));
        break;
      default:
        IFDP[c] = ++NUMBER;
        stack.pop_back();
        break;
    }
  }
  return true;
}

}  // namespace

// Data contract: PED rows 1..N-M hold codes (0 or less unknown); M outside 0..N counts as the
// nearer of 0 and N. Leaves ORDER(1..N) position to code and, when given, POSITION(1..N) code to
// position, each with element 0 unused (0); a cycle throws PEDIGREE_CYCLE, and more codes to
// follow than PED has rows ends the run.
void GETORDER(const PEDTABLE_T& PED, std::int32_t N, std::int32_t M,
              std::vector<std::int32_t>& ORDER, std::vector<std::int32_t>* POSITION) {
  if (N < 0) N = 0;
  if (M < 0) M = 0;
  if (M > N) M = N;
  const std::int32_t LIMIT = N - M + 1;
  // The walk reads the rows of the codes it follows, 1..N-M.
  if (LIMIT - 1 > PED.rows) {
    rec::fail(rec::EXIT_TOO_MANY_ANIMALS,
              "ordering the pedigree: " + std::to_string(N) + " individuals exceed the " +
                  std::to_string(PED.rows) + " rows of the pedigree table");
  }

  ORDER.assign(std::size_t(N) + 1, 0);
  std::vector<std::int32_t> PEDSORT(std::size_t(N) + 1, 0);

  std::int32_t counter = 0;
  for (std::int32_t j = LIMIT; j <= N; ++j) PEDSORT[j] = ++counter;

  std::vector<std::int32_t> stack;
  for (std::int32_t j = 1; j < LIMIT; ++j) {
    FINDANCESTORS(PED, PEDSORT, j, counter, LIMIT, stack);
  }

  for (std::int32_t j = 1; j <= N; ++j) ORDER[PEDSORT[j]] = j;
  if (POSITION) *POSITION = std::move(PEDSORT);
}
