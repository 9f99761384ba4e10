// genped: writes a deterministic livestock-like job (pedigree, group list, individual list and
// instruction file) for the scale benchmarks.
//
// Population model: G overlapping generations of equal size; generation 0 are the founders.
// Every later individual gets a sire from the few hundred AI sires of the previous two
// generations and a dam from the females of the previous five; each parent is unknown (coded 0)
// with probability 2%. About 5% of the individuals used as parents lose their own record (they
// stay in the file as parents), a few records are written twice, and the records are shuffled,
// so that offspring often come before their parents. IDs are 12 to 20 characters: a country
// code, filler digits and a 9-digit number unique to the individual.
//
// The same options and seed give the same files, byte for byte, with every standard library:
// only std::mt19937_64's raw output is used, never a library distribution.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  std::int64_t n = 1000000;    // individuals
  int generations = 25;        // generations, founders included
  std::int64_t group = 10000;  // group list entries
  std::int64_t indiv = 10000;  // individual list entries
  int ngen = 5;                // generations of ancestors kept (tenth instruction line)
  int sires = 300;             // AI sires chosen per generation
  int duplicates = 20;         // records written twice
  int nquant = 10;             // quantile classes
  std::uint64_t seed = 20261221;
  std::string out;
};

void usage() {
  std::fputs(
      "usage: genped --out DIR [--workload W1|W2] [--n N] [--generations G]\n"
      "              [--lists K] [--group K] [--indiv K] [--ngen NGEN] [--sires S]\n"
      "              [--duplicates D] [--nquant Q] [--seed SEED]\n"
      "Writes DIR/pedigree.txt, DIR/group.txt, DIR/indiv.txt, DIR/instructions.txt and,\n"
      "last, DIR/genped.txt (the summary, which marks the directory complete);\n"
      "run the program from DIR: corvindalhempry instructions.txt\n"
      "W1 = 1000000 individuals, 25 generations, lists of 10000 (the default)\n"
      "W2 = 10000000 individuals, 30 generations, lists of 100000\n",
      stderr);
}

// Parses a whole decimal number in [lo, hi]; exits with a message otherwise.
std::int64_t number(const char* opt, const char* s, std::int64_t lo, std::int64_t hi) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) {
    std::fprintf(stderr, "genped: %s wants a number in %lld..%lld, not '%s'\n", opt,
                 static_cast<long long>(lo), static_cast<long long>(hi), s);
    std::exit(2);
  }
  return v;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      usage();
      std::exit(0);
    }
    if (i + 1 >= argc) {
      usage();
      std::exit(2);
    }
    const char* v = argv[++i];
    if (a == "--out") {
      o.out = v;
    } else if (a == "--workload") {
      const std::string_view w = v;
      if (w == "W1") {
        o.n = 1000000, o.generations = 25, o.group = o.indiv = 10000;
      } else if (w == "W2") {
        o.n = 10000000, o.generations = 30, o.group = o.indiv = 100000;
      } else {
        std::fprintf(stderr, "genped: unknown workload '%s'\n", v);
        std::exit(2);
      }
    } else if (a == "--n") {
      o.n = number("--n", v, 1, 500000000);
    } else if (a == "--generations") {
      o.generations = static_cast<int>(number("--generations", v, 1, 90));
    } else if (a == "--lists") {
      o.group = o.indiv = number("--lists", v, 0, 500000000);
    } else if (a == "--group") {
      o.group = number("--group", v, 0, 500000000);
    } else if (a == "--indiv") {
      o.indiv = number("--indiv", v, 0, 500000000);
    } else if (a == "--ngen") {
      o.ngen = static_cast<int>(number("--ngen", v, -1000, 1000));
    } else if (a == "--sires") {
      o.sires = static_cast<int>(number("--sires", v, 1, 1000000));
    } else if (a == "--duplicates") {
      o.duplicates = static_cast<int>(number("--duplicates", v, 0, 1000000));
    } else if (a == "--nquant") {
      o.nquant = static_cast<int>(number("--nquant", v, 1, 1000));
    } else if (a == "--seed") {
      o.seed = static_cast<std::uint64_t>(number("--seed", v, 0, INT64_MAX));
    } else {
      usage();
      std::exit(2);
    }
  }
  if (o.out.empty()) {
    usage();
    std::exit(2);
  }
  return o;
}

// Random numbers from the raw 64-bit output of std::mt19937_64, which the standard fixes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : g_(seed) {}
  // A number in [0, n), n > 0 (the modulo bias is far below anything that matters here).
  std::uint64_t below(std::uint64_t n) { return g_() % n; }
  // True with probability per10000 / 10000.
  bool chance(std::uint64_t per10000) { return g_() % 10000 < per10000; }

 private:
  std::mt19937_64 g_;
};

// A 64-bit mix (splitmix64's finaliser): the per-individual ID features from its index.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Writes the ID of individual `i` into `p` and returns its length (12 to 20). The last nine
// digits are (A i + B) mod 10^9 with A prime to 10, a one-to-one map, so IDs never collide.
std::size_t make_id(std::int64_t i, std::uint64_t seed, char* p) {
  static const char* const kCountry[] = {"NLD", "DEU", "FRA", "DNK", "USA", "CAN", "GBR", "ITA"};
  std::uint64_t h = mix(static_cast<std::uint64_t>(i) ^ (seed * 0xD6E8FEB86659FD93ull));
  const std::size_t len = 12 + h % 9;
  h /= 9;
  std::memcpy(p, kCountry[h % 8], 3);
  h /= 8;
  std::size_t k = 3;
  for (; k < len - 9; ++k, h /= 10) p[k] = static_cast<char>('0' + h % 10);
  std::uint64_t u = (static_cast<std::uint64_t>(i) * 387420489ull + 123456789ull) % 1000000000ull;
  for (std::size_t j = len; j > k; u /= 10) p[--j] = static_cast<char>('0' + u % 10);
  return len;
}

// Buffered writer of one output file; any failure ends the generator with a message.
class Writer {
 public:
  explicit Writer(const std::filesystem::path& path) : name_(path.string()) {
    f_ = std::fopen(name_.c_str(), "wb");
    if (!f_) die("cannot create");
    buf_.reserve(kChunk + 256);
  }
  ~Writer() {
    if (f_) std::fclose(f_);
  }
  void put(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) drain();
  }
  void put(const char* p, std::size_t n) { put(std::string_view(p, n)); }
  void close() {
    drain();
    if (std::fclose(f_) != 0) {
      f_ = nullptr;
      die("cannot close");
    }
    f_ = nullptr;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  void drain() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      die("cannot write");
    buf_.clear();
  }
  [[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "genped: %s %s\n", what, name_.c_str());
    std::exit(1);
  }
  std::FILE* f_ = nullptr;
  std::string name_;
  std::string buf_;
};

constexpr std::int32_t kUnknown = -1;

struct Population {
  std::vector<std::int64_t> first;  // first individual of generation g; first[G] = n
  std::vector<std::int32_t> sire, dam;
  std::vector<std::uint8_t> female;
};

// Draws the population: parents of every individual after the founders.
Population breed(const Options& o, Random& rnd) {
  Population p;
  const std::int64_t n = o.n;
  const int G = o.generations;
  p.first.resize(G + 1);
  for (int g = 0; g <= G; ++g) p.first[g] = n * g / G;
  p.sire.assign(n, kUnknown);
  p.dam.assign(n, kUnknown);
  p.female.resize(n);
  for (std::int64_t i = 0; i < n; ++i) p.female[i] = static_cast<std::uint8_t>(rnd.below(2));

  // The AI sires of each generation: up to o.sires of its males.
  std::vector<std::vector<std::int32_t>> ai(G);
  std::vector<std::int32_t> pool;
  for (int g = 0; g < G; ++g) {
    pool.clear();
    for (std::int64_t i = p.first[g]; i < p.first[g + 1]; ++i)
      if (!p.female[i]) pool.push_back(static_cast<std::int32_t>(i));
    const std::size_t k = std::min<std::size_t>(pool.size(), static_cast<std::size_t>(o.sires));
    for (std::size_t j = 0; j < k; ++j) std::swap(pool[j], pool[j + rnd.below(pool.size() - j)]);
    ai[g].assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(k));
  }

  std::vector<std::int32_t> dams;
  for (int g = 1; g < G; ++g) {
    // Dams: the females of the last five generations.
    dams.clear();
    for (std::int64_t i = p.first[std::max(0, g - 5)]; i < p.first[g]; ++i)
      if (p.female[i]) dams.push_back(static_cast<std::int32_t>(i));
    // Sires: the AI sires of the previous generation, one time in five those of the one before.
    const std::vector<std::int32_t>& recent = ai[g - 1];
    const std::vector<std::int32_t>& older = g >= 2 ? ai[g - 2] : recent;
    for (std::int64_t i = p.first[g]; i < p.first[g + 1]; ++i) {
      const std::vector<std::int32_t>& s = rnd.chance(2000) && !older.empty() ? older : recent;
      if (!s.empty() && !rnd.chance(200)) p.sire[i] = s[rnd.below(s.size())];
      if (!dams.empty() && !rnd.chance(200)) p.dam[i] = dams[rnd.below(dams.size())];
    }
  }
  return p;
}

// Picks `k` distinct individuals of the latest generations (as many as needed to hold k),
// in random order.
std::vector<std::int32_t> pick_recent(const Population& p, int G, std::int64_t k, Random& rnd,
                                      int from_back) {
  int g = std::max(0, G - from_back);
  while (g > 0 && p.first[G] - p.first[g] < k) --g;
  std::vector<std::int32_t> pool;
  for (std::int64_t i = p.first[g]; i < p.first[G]; ++i)
    pool.push_back(static_cast<std::int32_t>(i));
  k = std::min<std::int64_t>(k, static_cast<std::int64_t>(pool.size()));
  for (std::int64_t j = 0; j < k; ++j) std::swap(pool[j], pool[j + rnd.below(pool.size() - j)]);
  pool.resize(k);
  return pool;
}

void write_list(const std::filesystem::path& path, const std::vector<std::int32_t>& ids,
                std::uint64_t seed) {
  Writer w(path);
  char id[24];
  for (std::int32_t i : ids) {
    w.put(id, make_id(i, seed, id));
    w.put("\n");
  }
  w.close();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  Random rnd(o.seed);
  const Population p = breed(o, rnd);
  const std::int64_t n = o.n;

  // Records: about 5% of the parents lose theirs. An individual is a parent in the file when
  // an offspring of it keeps its record; offspring have higher numbers than their parents, so
  // deciding from the youngest down keeps every individual in the file, as a record or a parent.
  std::vector<std::uint8_t> named(n, 0), keep(n, 0);
  std::int64_t norec = 0;
  for (std::int64_t i = n - 1; i >= 0; --i) {
    if (named[i] && rnd.chance(500)) {
      ++norec;
      continue;
    }
    keep[i] = 1;
    if (p.sire[i] != kUnknown) named[p.sire[i]] = 1;
    if (p.dam[i] != kUnknown) named[p.dam[i]] = 1;
  }
  std::vector<std::int32_t> rec;
  rec.reserve(n + o.duplicates);
  for (std::int64_t i = 0; i < n; ++i)
    if (keep[i]) rec.push_back(static_cast<std::int32_t>(i));
  const std::size_t with_record = rec.size();
  // A duplicate repeats an individual's record; every second one names its parents unknown,
  // which leaves the stored parents as they are.
  std::vector<std::uint8_t> blank_parents(with_record + o.duplicates, 0);
  for (int d = 0; d < o.duplicates && with_record > 0; ++d) {
    blank_parents[rec.size()] = static_cast<std::uint8_t>(d % 2);
    rec.push_back(rec[rnd.below(with_record)]);
  }
  // Shuffle the records together with their blank-parents flags.
  std::vector<std::uint32_t> order(rec.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<std::uint32_t>(j);
  for (std::size_t j = order.size(); j > 1; --j) std::swap(order[j - 1], order[rnd.below(j)]);

  // The program's pedigree tables hold 1.1 x records rows: every individual must fit.
  const float rows = static_cast<float>(rec.size()) * 1.1f;
  if (static_cast<std::int64_t>(rows) < n) {
    std::fprintf(stderr, "genped: %lld individuals do not fit in %lld rows\n",
                 static_cast<long long>(n), static_cast<long long>(rows));
    return 1;
  }

  std::filesystem::create_directories(o.out);
  const std::filesystem::path dir(o.out);
  std::filesystem::remove(dir / "genped.txt");
  std::int64_t unknown = 0;
  for (std::int64_t i = p.first[1]; i < n; ++i)
    unknown += (p.sire[i] == kUnknown) + (p.dam[i] == kUnknown);
  {
    Writer w(dir / "pedigree.txt");
    char line[80];
    for (std::uint32_t j : order) {
      const std::int32_t i = rec[j];
      std::size_t len = make_id(i, o.seed, line);
      for (std::int32_t parent : {p.sire[i], p.dam[i]}) {
        line[len++] = ' ';
        if (parent == kUnknown || blank_parents[j]) {
          line[len++] = '0';
        } else {
          len += make_id(parent, o.seed, line + len);
        }
      }
      line[len++] = '\n';
      w.put(line, len);
    }
    w.close();
  }
  // The group: young animals of the last two generations; the individuals: the youngest.
  write_list(dir / "group.txt", pick_recent(p, o.generations, o.group, rnd, 2), o.seed);
  write_list(dir / "indiv.txt", pick_recent(p, o.generations, o.indiv, rnd, 1), o.seed);
  {
    Writer w(dir / "instructions.txt");
    w.put("pedigree.txt\n1 2 3\ngroup.txt\nindiv.txt\n!calculate\nsingle 0\n");
    w.put("avrel.txt popavrel.txt\n" + std::to_string(o.nquant) + "\nlog.txt\n" +
          std::to_string(o.ngen) + "\n");
    w.close();
  }

  // The summary, on the console and, last of all, in genped.txt: its presence marks the
  // directory complete.
  char summary[512];
  std::snprintf(
      summary, sizeof summary,
      "genped: %s: %lld individuals, %d generations, %zu records (%d duplicates), %lld parents "
      "without a record, %lld unknown parents after the founders, lists %lld and %lld, NGEN %d, "
      "seed %llu\n",
      o.out.c_str(), static_cast<long long>(n), o.generations, rec.size(), o.duplicates,
      static_cast<long long>(norec), static_cast<long long>(unknown),
      static_cast<long long>(std::min(o.group, n)), static_cast<long long>(std::min(o.indiv, n)),
      o.ngen, static_cast<unsigned long long>(o.seed));
  {
    Writer w(dir / "genped.txt");
    w.put(summary);
    w.close();
  }
  std::fputs(summary, stdout);
  return 0;
}
