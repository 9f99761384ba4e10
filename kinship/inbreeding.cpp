// Inbreeding coefficients by the algorithm of Meuwissen and Luo.
#include "kinship/inbreeding.hpp"

#include <bit>
#include <vector>

namespace {

// The ancestors still to be visited in one walk, as a set of codes from which the largest is
// taken each time: a tree of 64-bit words, one bit per code at the bottom and one bit per
// non-empty word of the level below above it, so that an insertion and taking the largest
// cost a few word operations each instead of a search through an ordered list.
class PendingCodes {
 public:
  explicit PendingCodes(std::size_t codes) {
    std::size_t bits = codes + 1;
    do {
      bits = (bits + 63) / 64;
      level_.emplace_back(bits, 0);
    } while (bits > 1);
  }
  bool empty() const { return level_.back()[0] == 0; }
  // Adds code c (harmless when it is there already): its bit and the bits of its words above.
  void insert(std::uint32_t c) {
    for (std::vector<std::uint64_t>& words : level_) {
      words[c >> 6] |= std::uint64_t(1) << (c & 63);
      c >>= 6;
    }
  }
  // Removes and returns the largest code below `above`, which is larger than every code in the
  // set (the code just visited); the set must not be empty. The search climbs from the word of
  // `above` only as far as it must, since the next ancestor is usually close below.
  std::uint32_t take_largest_below(std::uint32_t above) {
    std::uint32_t x = above;
    std::size_t h = 0;
    for (;;) {
      const std::uint64_t w = level_[h][x >> 6] & ((std::uint64_t(1) << (x & 63)) - 1);
      if (w != 0) {
        x = (x & ~63u) | std::uint32_t(63 - std::countl_zero(w));
        break;
      }
      x >>= 6;
      ++h;
    }
    while (h > 0) {
      --h;
      x = (x << 6) | std::uint32_t(63 - std::countl_zero(level_[h][x]));
    }
    std::uint32_t c = x;
    for (std::vector<std::uint64_t>& words : level_) {
      std::uint64_t& w = words[c >> 6];
      w &= ~(std::uint64_t(1) << (c & 63));
      if (w != 0) break;
      c >>= 6;
    }
    return x;
  }

 private:
  std::vector<std::vector<std::uint64_t>> level_;  // level_[0] one bit per code
};

// What the walk reads and writes of one individual: its parents as (larger, smaller) code, its
// D term and its contribution L. Kept together in half a cache line, so that adding to an
// ancestor's L when it is listed also brings in what its visit will read.
struct alignas(32) WalkNode {
  std::int32_t p, q;
  double D, L;
};

}  // namespace

// Expects: PED rows 1..N with every known parent coded below its offspring; RS.F sized 0..N.
// Leaves: F(i) for i = 1..N, F(0) = -1.
// Each walk visits the individual and its ancestors from the largest code down: all of an
// ancestor's offspring in the pedigree have larger codes, so its L is complete when it is
// visited. The contributions L(p) += r and the sum of L^2 D are formed in visiting order, which
// is strictly decreasing code order whatever holds the pending codes, so the coefficients are
// the same to the last bit as with an ordered linked list of ancestors.
void MEUWISSENLUO_IN_MEM(RUNSTATE_T& RS, std::int32_t N, const PEDTABLE_T& PED) {
  std::vector<double>& F = RS.F;
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  for (std::size_t k = 0; k <= n; ++k) F[k] = 0.0;
  F[0] = -1.0;
  if (n == 0) return;

  std::vector<WalkNode> node(n + 1);  // every L starts at 0 and is returned to 0 by its visit
  PendingCodes pending(n);
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = PED(i, 1), d = PED(i, 2);
    WalkNode& self = node[i];
    self.p = s > d ? s : d;
    self.q = s > d ? d : s;
    self.D = 0.5 - 0.25 * (F[s] + F[d]);
    if (s == 0 || d == 0) {
      F[i] = 0.0;
      continue;
    }
    if (PED(i - 1, 1) == s && PED(i - 1, 2) == d) {  // full sib of the previous row
      F[i] = F[i - 1];
      continue;
    }
    double sum = -1.0;
    self.L = 1.0;
    std::uint32_t j = std::uint32_t(i);
    for (;;) {
      WalkNode& v = node[j];
      const double r = 0.5 * v.L;
      if (v.p > 0) {
        node[v.p].L = node[v.p].L + r;
        pending.insert(std::uint32_t(v.p));
        if (v.q > 0) {
          node[v.q].L = node[v.q].L + r;
          pending.insert(std::uint32_t(v.q));
        }
      }
      sum = sum + (v.L * v.L) * v.D;
      v.L = 0.0;
      if (pending.empty()) break;
      j = pending.take_largest_below(j);
    }
    F[i] = sum;
  }
}
