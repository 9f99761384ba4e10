// The row sort of the group's mean kinship table: a heap sort that moves whole rows.
#include "kinship/heapsort.hpp"

#include <vector>

// Expects: RA with at least n rows and ncol columns. Leaves: rows 1..n ascending by column
// `key`, moved whole; equal keys end in the order this exact sequence of sifts gives.
void HEAPSORT2(std::int32_t n, std::int32_t key, REALTABLE_T& RA, std::int32_t ncol) {
  if (n < 2) return;
  std::vector<double> RRA(std::size_t(ncol) + 1);
  auto to_buffer = [&](std::int32_t r) {
    for (std::int32_t c = 1; c <= ncol; ++c) RRA[c] = RA(r, c);
  };
  auto from_buffer = [&](std::int32_t r) {
    for (std::int32_t c = 1; c <= ncol; ++c) RA(r, c) = RRA[c];
  };
  auto copy_row = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t c = 1; c <= ncol; ++c) RA(to, c) = RA(from, c);
  };
  std::int32_t lo = n / 2 + 1, hi = n;
  for (;;) {
    if (lo > 1) {
      lo = lo - 1;
      to_buffer(lo);
    } else {
      to_buffer(hi);
      copy_row(1, hi);
      hi = hi - 1;
      if (hi == 1) {
        from_buffer(1);
        return;
      }
    }
    std::int32_t i = lo, j = lo + lo;
    while (j <= hi) {
      if (j < hi && RA(j, key) < RA(j + 1, key)) j = j + 1;
      if (RRA[key] < RA(j, key)) {
        copy_row(j, i);
        i = j;
        j = j + j;
      } else {
        j = hi + 1;
      }
    }
    from_buffer(i);
  }
}
