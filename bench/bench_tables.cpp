// Text-key table at pedigree scale: adding 1 and 10 million distinct 25-character IDs, and
// looking each up again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/modtable.hpp"

namespace {

// Times a text-key table by filling it with n generated IDs and then by finding each one again.
// Both benchmarks take their keys from one buffer per size, built on first use and kept for the
// whole process, so key generation stays outside the timed loops. Adding also reports the growth
// in resident memory per ID, and lookup checks the sum of the returned indices.
constexpr std::size_t kLen = 25;

// n distinct IDs of 25 characters in one buffer, in a scrambled order: a country code, a
// 13-digit number and a 10-character herd book suffix.
const std::vector<char>& ids(std::int64_t n) {
  static std::map<std::int64_t, std::vector<char>> cache;
  std::vector<char>& buf = cache[n];
  if (!buf.empty()) return buf;
  buf.resize(static_cast<std::size_t>(n) * kLen);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  char tmp[64];
  for (std::int64_t i = 0; i < n; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t herd = (x >> 33) % 100000;
    // The fields fill kLen exactly: 2 + 13 + 5 + 5 = 25. Since 7919 is prime and does not divide
    // the sizes used here, i * 7919 % n takes each value in 0..n-1 once, which keeps the IDs
    // distinct whatever the herd number.
    std::snprintf(tmp, sizeof tmp, "DE%013lld%05llu%5s", static_cast<long long>(i * 7919 % n),
                  static_cast<unsigned long long>(herd), "HB");
    // Copies without the terminating null, so keys lie back to back and id() finds key i at i *
    // kLen.
    std::copy(tmp, tmp + kLen, buf.data() + i * kLen);
  }
  return buf;
}

std::string_view id(const std::vector<char>& buf, std::int64_t i) {
  return std::string_view(buf.data() + i * kLen, kLen);
}

// Resident memory of the process in bytes (Linux only; 0 elsewhere).
double resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * 4096.0 : 0;
}

void BM_TableCharAdd(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::vector<char>& buf = ids(n);
  double bytes = 0;
  for (auto _ : state) {
    const double before = resident_bytes();
    TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(25);
    std::int32_t index = 0;
    bool isnew = false;
    for (std::int64_t i = 0; i < n; ++i) ADD_TABLECHAR_T(t, id(buf, i), &index, &isnew);
    benchmark::DoNotOptimize(index);
    // Overwritten on each pass, so the counter reports the last iteration; taken before the table
    // is destroyed.
    bytes = resident_bytes() - before;
    state.PauseTiming();
    DESTROY_TABLECHAR_T_SCAL(t);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["resident_bytes_per_id"] = bytes / static_cast<double>(n);
}

void BM_TableCharLookup(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::vector<char>& buf = ids(n);
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(25);
  for (std::int64_t i = 0; i < n; ++i) ADD_TABLECHAR_T(t, id(buf, i));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += GETINDEX_TABLECHAR_T(t, id(buf, i));
    // Holds when the indices are 1..n, each once: for n = 1000000 the sum is 500000500000, beyond
    // 32 bits.
    if (sum != n * (n + 1) / 2) state.SkipWithError("an ID was not found again");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_TableCharAdd)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCharLookup)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
