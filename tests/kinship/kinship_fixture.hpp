// Small pedigrees, the D diagonal and the tabular relationship matrix for the kinship tests.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "pedigree/generations.hpp"
#include "pedigree/runstate.hpp"

namespace kt {

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A coded pedigree from (sire, dam) rows given for codes 1, 2, ...
inline PEDTABLE_T pedigree(const Rows& rows) {
  PEDTABLE_T p;
  p.create(std::int32_t(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    p(std::int32_t(i + 1), 1) = rows[i].first;
    p(std::int32_t(i + 1), 2) = rows[i].second;
  }
  return p;
}

// The worked example: 1, 2 founders; 3 and 4 full sibs; 5 their offspring; 6 = (1, 5); 7 = (5, -).
inline Rows worked_example() {
  return {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {1, 5}, {5, 0}};
}

// RS.DI(1..N) of the pedigree p from RS.F(0..N), by the program's own step (which leaves F(0)
// 0), as the run computes it before the mean kinship.
inline void d_diagonal(RUNSTATE_T& RS, const PEDTABLE_T& p) {
  RS.IPEDTRUNC = p;
  RS.NANIMTRUNC = p.rows;
  COMPUTE_D_DIAGONAL(RS);
}

// The numerator relationship matrix by the tabular method, (N + 1) x (N + 1), row/column 0 zero.
inline std::vector<std::vector<double>> tabular_a(const PEDTABLE_T& p) {
  const std::int32_t n = p.rows;
  std::vector<std::vector<double>> A(n + 1, std::vector<double>(n + 1, 0.0));
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t s = p(i, 1), d = p(i, 2);
    for (std::int32_t j = 1; j < i; ++j) A[i][j] = A[j][i] = 0.5 * (A[j][s] + A[j][d]);
    A[i][i] = 1.0 + 0.5 * A[s][d];
  }
  return A;
}

// A random ordered pedigree of n individuals: founders first, then offspring of earlier
// individuals with some unknown parents, repeated matings, same sire and dam, and full-sib runs.
inline PEDTABLE_T random_pedigree(std::int32_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](std::int32_t below) {
    return std::uniform_int_distribution<std::int32_t>(1, below - 1)(rng);
  };
  const std::int32_t founders = 4 + n / 20;
  Rows rows;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (i <= founders) {
      rows.push_back({0, 0});
      continue;
    }
    const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
    std::int32_t s = pick(i), d = pick(i);
    // Recent parents make deep, inbred lines.
    if (kind < 8) {
      s = i - 1 - std::uniform_int_distribution<std::int32_t>(0, std::min(i - 2, 15))(rng);
      d = i - 1 - std::uniform_int_distribution<std::int32_t>(0, std::min(i - 2, 15))(rng);
    }
    if (kind == 8) s = 0;
    if (kind == 9) d = 0;
    if (kind == 10) d = s;           // the same sire and dam
    if (kind == 11 || kind == 12) {  // repeat the previous mating (full-sib runs)
      s = rows.back().first;
      d = rows.back().second;
    }
    if (kind == 13) std::swap(s, d);
    rows.push_back({s, d});
  }
  return pedigree(rows);
}

}  // namespace kt
