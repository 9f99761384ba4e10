// Free-format read of a national-size pedigree file: 10 million records of three IDs of 12 to
// 20 characters, read into 25-character text items as the pedigree intake does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "records/fixedformat.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"

namespace {

constexpr long kRecords = 10'000'000;

// An ID of 12 to 20 characters derived from `i` (0 is the unknown parent).
std::string id_of(std::uint64_t i) {
  if (i == 0) return "0";
  std::uint64_t h = i * 0x9E3779B97F4A7C15ull;
  std::string s = "DE";
  const std::size_t len = 12 + static_cast<std::size_t>(h % 9);
  std::string digits = std::to_string(i);
  while (s.size() + digits.size() < len) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    s.push_back(static_cast<char>('A' + (h >> 33) % 26));
  }
  return s + digits;
}

// Writes the file once (it is the same on every run, so later runs reuse it) and returns its
// name; it is written under a name of its own and renamed, so that a run never sees it half made.
const std::string& pedigree_file() {
  static const std::string name = [] {
    const auto dir = std::filesystem::temp_directory_path() / "cdh_bench_records";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "pedigree10m.txt").string();
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > 0 && !ec) return path;
    const std::string part = path + "." + std::to_string(std::random_device()()) + ".part";
    {
      std::ofstream out(part, std::ios::binary);
      std::string line;
      for (long i = 1; i <= kRecords; ++i) {
        const std::uint64_t u = static_cast<std::uint64_t>(i);
        const std::uint64_t sire = i > 1000 ? (u * 7919) % (u / 2) + 1 : 0;
        const std::uint64_t dam = i > 1000 ? (u * 104729) % (u - 1) + 1 : 0;
        line = id_of(u);
        line += ' ';
        line += id_of(sire);
        line += ' ';
        line += id_of(dam);
        line += "\r\n";
        out << line;
      }
    }
    std::filesystem::rename(part, path);
    return path;
  }();
  return name;
}

void BM_ReadFreePedigree(benchmark::State& state) {
  const std::string& name = pedigree_file();
  std::string id, sire, dam;
  for (auto _ : state) {
    rec::InStream in;
    in.open_read(name, 3);
    long n = 0;
    const rec::Item items[] = {rec::Item::text(id, 25), rec::Item::text(sire, 25),
                               rec::Item::text(dam, 25)};
    while (rec::read_free(in, items).ok()) ++n;
    if (n != kRecords) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(id.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(BM_ReadFreePedigree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The record scan alone, for comparison with the free-format read above.
void BM_NextRecordPedigree(benchmark::State& state) {
  const std::string& name = pedigree_file();
  for (auto _ : state) {
    rec::InStream in;
    in.open_read(name, 3);
    long n = 0;
    std::string_view r;
    while (in.next_record(r)) ++n;
    if (n != kRecords) state.SkipWithError("wrong record count");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NextRecordPedigree)->Unit(benchmark::kMillisecond)->Iterations(3);

// Fixed-format records of an ID and a real, as the inbreeding file has them.
void BM_WriteFixed(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "cdh_bench_records" /
                    ("fixed." + std::to_string(std::random_device()()) + ".txt");
  const std::string id = "DEABCDEFGH123456789      ";
  rec::Fixed f;
  for (auto _ : state) {
    rec::OutStream out;
    out.open_replace(path.string());
    for (long i = 0; i < 1'000'000; ++i) f.text(id).blank().real(i * 1e-6, 10, 6).write(out);
    out.close();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_WriteFixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
