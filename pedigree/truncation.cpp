// Truncation of the pedigree to the individuals of interest and their ancestors within NGEN
// generations, renumbered in generation order.
#include "pedigree/truncation.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"

namespace {

// The generation number at which the numbering starts, and the number of generation levels.
constexpr std::int32_t MAXGEN = 100;
// Places of each of the two stacks of deferred dams.
constexpr std::size_t STACKSIZE = 500;

// Writes the explanation of a pedigree whose generations cannot be numbered to `out`.
void write_generations_error(rec::OutStream& out) {
  rec::write_free(out, std::span<const rec::FreeItem>());
  rec::write_free(out, {" ERROR: Number of generations exceeded maximum."});
  rec::write_free(out, {" An animal is its own ancestor."});
  rec::write_free(out, {" Possibly a non-unique ID exists in the pedigree."});
}

}  // namespace

// Data contract: PEDIGREE rows 1..N (N = NANIMTRUNC) hold codes 0..N, a code of 0 or less being
// an unknown parent; NEW2OLD has elements 1..N at least, OLD2NEW one per entry number that
// NEW2OLD(1..N) holds, and every INMK(1..NINMK) is such an entry number. Leaves the kept
// individuals in PEDIGREE rows 1..NANIMTRUNC in new codes, every other row of the array 0, and
// both maps in new codes with 0 for every individual not kept.
void TRUNCATEPEDIGREE(PEDTABLE_T& PEDIGREE, std::int32_t& NANIMTRUNC,
                      const std::vector<std::int32_t>& INMK, std::int32_t NINMK,
                      std::vector<std::int32_t>& OLD2NEW, std::vector<std::int32_t>& NEW2OLD,
                      std::int32_t NGEN) {
  const std::int32_t N = std::max<std::int32_t>(NANIMTRUNC, 0);
  const std::size_t size = std::size_t(N) + 1;
  rec::OutStream& console = rec::console();

  // Step 1: generation numbers from MAXGEN down; a parent gets one less than the lowest number
  // among its offspring, one round per generation level.
  rec::write_free(console, {" Assigning generation numbers ..."});
  std::vector<std::int32_t> GEN(size, MAXGEN);
  rec::write_free(console, {" Updating generation numbers ..."});
  std::int32_t g = MAXGEN;
  std::int32_t changes = N;
  while (changes > 0 && g > 0) {
    changes = 0;
    for (std::int32_t i = 1; i <= N; ++i) {
      if (GEN[i] != g) continue;
      for (int k = 1; k <= 2; ++k) {
        const std::int32_t p = PEDIGREE(i, k);
        if (p > 0 && GEN[p] != g - 1) {
          GEN[p] = g - 1;
          ++changes;
        }
      }
    }
    --g;
  }
  if (g == 0) {
    write_generations_error(console);
    write_generations_error(rec::output_unit(rec::UNIT_LOG));
    rec::fail_explained_in_log(rec::EXIT_GENERATIONS, "Program cannot continue");
  }

  // Step 2: depth-first tracing from each individual of interest, sire line first; a dam is
  // deferred on the stack with her depth when both parents are still to be followed.
  rec::write_free(console,
                  {" Truncating pedigree to specified number of generations of ancestors ..."});
  std::vector<char> TRACED(size, 0);
  std::array<std::int32_t, STACKSIZE> BSTACK{};
  std::array<std::int32_t, STACKSIZE> ANCGEN{};
  std::size_t top = 0;
  for (std::int32_t k = 1; k <= NINMK; ++k) {
    std::int32_t a = OLD2NEW[INMK[k]];
    std::int32_t depth = 0;
    for (;;) {
      TRACED[a] = 1;
      std::int32_t s = 0, d = 0;
      bool sire_marked = true, dam_marked = true;
      if (depth < NGEN) {
        s = PEDIGREE(a, 1);
        d = PEDIGREE(a, 2);
        sire_marked = s <= 0 || TRACED[s];
        dam_marked = d <= 0 || TRACED[d];
      }
      if (!sire_marked) {
        if (!dam_marked) {
          // Cannot happen on a pedigree that passed step 1 (at most 98 pairs); never write past.
          if (top == STACKSIZE) {
            rec::fail(rec::EXIT_GENERATIONS, "truncating the pedigree: more than " +
                                                 std::to_string(STACKSIZE) +
                                                 " deferred dams on the tracing stack");
          }
          BSTACK[top] = d;
          ANCGEN[top] = depth + 1;
          ++top;
        }
        a = s;
        ++depth;
      } else if (!dam_marked) {
        a = d;
        ++depth;
      } else if (top == 0) {
        break;
      } else {
        --top;
        a = BSTACK[top];
        depth = ANCGEN[top];
      }
    }
  }

  // Step 3: new codes in ascending generation number, ties by ascending current code. A stable
  // counting sort on GEN (every number lies in 1..MAXGEN here) gives the order of one pass per
  // generation number; a kept parent has a lower number, so a smaller new code.
  rec::write_free(console, {" Storing pedigree records in generation order ..."});
  std::vector<std::int32_t> CURRENT2ORIG(NEW2OLD.begin(), NEW2OLD.begin() + size);
  std::vector<std::int32_t> CURRENT2NEW(size, 0);
  std::array<std::int32_t, MAXGEN + 1> first{};  // first new code of each generation number
  for (std::int32_t i = 1; i <= N; ++i) {
    if (TRACED[i]) ++first[GEN[i]];
  }
  std::int32_t kept = 0;
  for (std::int32_t h = 1; h <= MAXGEN; ++h) {
    const std::int32_t count = first[h];
    first[h] = kept + 1;
    kept += count;
  }
  for (std::int32_t i = 1; i <= N; ++i) {
    if (TRACED[i]) CURRENT2NEW[i] = first[GEN[i]]++;
  }
  PEDTABLE_T NEWPEDIGREE;
  NEWPEDIGREE.create(kept);
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t n = CURRENT2NEW[i];
    if (n == 0) continue;
    for (int k = 1; k <= 2; ++k) {
      const std::int32_t p = PEDIGREE(i, k);
      if (p > 0 && TRACED[p]) NEWPEDIGREE(n, k) = CURRENT2NEW[p];
    }
  }
  rec::write_free(console, {" New number of individuals in pedigree after truncation ", kept});

  // Step 4: the maps and the pedigree in the new codes.
  std::fill(NEW2OLD.begin(), NEW2OLD.end(), 0);
  std::fill(OLD2NEW.begin(), OLD2NEW.end(), 0);
  for (std::int32_t i = 1; i <= N; ++i) {
    if (CURRENT2NEW[i] != 0) {
      NEW2OLD[CURRENT2NEW[i]] = CURRENT2ORIG[i];
      OLD2NEW[CURRENT2ORIG[i]] = CURRENT2NEW[i];
    }
  }
  std::fill(PEDIGREE.cells.begin(), PEDIGREE.cells.end(), 0);
  std::copy(NEWPEDIGREE.cells.begin(), NEWPEDIGREE.cells.end(), PEDIGREE.cells.begin());
  NANIMTRUNC = kept;
}
