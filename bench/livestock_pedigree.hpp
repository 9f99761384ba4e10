// A deterministic livestock-like coded pedigree in memory, for the kinship benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "pedigree/runstate.hpp"

namespace bench {

// N individuals in G overlapping generations of equal size, coded generation after generation
// (parents before offspring). Each generation after the first has `sires` sires taken from the
// males of the previous five generations (artificial insemination) and dams drawn from the
// females of the last five generations; each parent is unknown with probability `unknown`.
inline PEDTABLE_T livestock_pedigree(std::int32_t N, std::int32_t G, std::int32_t sires = 300,
                                     double unknown = 0.02, std::uint64_t seed = 20261221) {
  std::mt19937_64 rng(seed);
  PEDTABLE_T P;
  P.create(N);
  const std::int32_t per = N / G;
  auto first_of = [&](std::int32_t g) { return g * per + 1; };
  auto last_of = [&](std::int32_t g) { return g == G - 1 ? N : (g + 1) * per; };
  std::bernoulli_distribution lost(unknown);
  std::vector<std::int32_t> sire_pool;
  for (std::int32_t g = 1; g < G; ++g) {
    const std::int32_t from = first_of(g >= 5 ? g - 5 : 0), to = last_of(g - 1);
    // Males have odd codes, females even ones; the sires of this generation are a random
    // few hundred of the recent males, younger ones more often.
    sire_pool.clear();
    std::uniform_int_distribution<std::int32_t> recent(from, to);
    for (std::int32_t k = 0; k < sires; ++k) {
      std::int32_t c = std::max(recent(rng), recent(rng));
      sire_pool.push_back(c | 1);
    }
    std::uniform_int_distribution<std::size_t> which_sire(0, sire_pool.size() - 1);
    for (std::int32_t i = first_of(g); i <= last_of(g); ++i) {
      std::int32_t s = std::min(sire_pool[which_sire(rng)], to);
      std::int32_t d = recent(rng) & ~1;
      if (d < from) d += 2;
      if (d > to) d = to;
      P(i, 1) = lost(rng) ? 0 : s;
      P(i, 2) = lost(rng) ? 0 : d;
    }
  }
  return P;
}

}  // namespace bench
