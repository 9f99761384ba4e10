// Inbreeding coefficients by the algorithm of Meuwissen and Luo.
#include "kinship/inbreeding.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>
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
  // Adds code c (harmless when it is there already): its bit, and the bits of its words above
  // as far as the first word that held a code before, whose bits above are set already.
  void insert(std::uint32_t c) {
    std::uint64_t& w = bottom(c);
    const std::uint64_t before = w;
    w = before | (std::uint64_t(1) << (c & 63));
    if (before == 0) mark_above(c);
  }
  // The bottom word of code c.
  std::uint64_t& bottom(std::uint32_t c) { return level_[0][c >> 6]; }
  // Sets the bits above the bottom word of c, which has just got its first code, as far as
  // the first word that held a code before.
  void mark_above(std::uint32_t c) {
    for (std::size_t h = 1; h < level_.size(); ++h) {
      c >>= 6;
      std::uint64_t& w = level_[h][c >> 6];
      const std::uint64_t before = w;
      w = before | (std::uint64_t(1) << (c & 63));
      if (before != 0) return;
    }
  }
  // Removes and returns the largest code below `above`, which is larger than every code in the
  // set (the code just visited); the set must not be empty.
  std::uint32_t take_largest_below(std::uint32_t above) {
    const std::uint32_t x = find_largest_below(above);
    remove(x);
    return x;
  }
  // The largest code below `above`, as for take_largest_below. The search climbs from the word
  // of `above` only as far as it must, since the next ancestor is usually close below.
  std::uint32_t find_largest_below(std::uint32_t above) const {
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
    return x;
  }
  // Removes code c, which is in the set; true when its bottom word is left empty.
  bool remove(std::uint32_t c) {
    std::uint64_t& w = bottom(c);
    w &= ~(std::uint64_t(1) << (c & 63));
    if (w != 0) return false;
    for (std::size_t h = 1; h < level_.size(); ++h) {
      c >>= 6;
      std::uint64_t& u = level_[h][c >> 6];
      u &= ~(std::uint64_t(1) << (c & 63));
      if (u != 0) break;
    }
    return true;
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

// The ancestors still to be visited in a walk with their L kept in the node array: for walks
// that no other thread runs beside. Every L is 0 between walks.
class NodeFrontier {
 public:
  NodeFrontier(WalkNode* node, PendingCodes& pending) : node_(node), pending_(pending) {}
  bool empty() const { return pending_.empty(); }
  // L(c) += r, c among the pending codes.
  void add(std::uint32_t c, double r) {
    node_[c].L = node_[c].L + r;
    pending_.insert(c);
  }
  // Removes the largest pending code below `above` and returns it with its L in `l`.
  std::uint32_t take_largest_below(std::uint32_t above, double& l) {
    const std::uint32_t x = pending_.take_largest_below(above);
    l = node_[x].L;
    node_[x].L = 0.0;
    return x;
  }
  bool overflowed() const { return false; }
  void clear(std::uint32_t) {}
  // Nothing to do: adding to L brought the node in.
  static void prefetch(const WalkNode*) {}

 private:
  WalkNode* node_;
  PendingCodes& pending_;
};

// The ancestors still to be visited in a walk of one thread among others, with their L beside
// the pending codes: a tree of words as in PendingCodes, and for each non-empty bottom word a
// block of 64 L values from a pool of the thread, taken when the word gets its first code and
// given back when its last code is visited. So a thread keeps no L array of the whole
// pedigree. Every L of a free block is 0. A walk with more than `max_blocks` blocks in use at
// once overflows: it is to be done again alone.
class BlockFrontier {
 public:
  BlockFrontier(std::size_t codes, std::size_t max_blocks)
      : pending_(codes), block_((codes + 64) / 64), max_blocks_(max_blocks) {}
  bool empty() const { return pending_.empty(); }
  // L(c) += r, c among the pending codes; a new L is 0 + r.
  void add(std::uint32_t c, double r) {
    std::uint64_t& w = pending_.bottom(c);
    const std::uint64_t before = w;
    w = before | (std::uint64_t(1) << (c & 63));
    if (before == 0) {
      block_[c >> 6] = give_block();
      pending_.mark_above(c);
    }
    double& L = pool_[std::size_t(block_[c >> 6]) * 64 + (c & 63)];
    L = L + r;
  }
  // Removes the largest pending code below `above` and returns it with its L in `l`.
  std::uint32_t take_largest_below(std::uint32_t above, double& l) {
    const std::uint32_t x = pending_.find_largest_below(above);
    const std::uint32_t b = block_[x >> 6];
    double& L = pool_[std::size_t(b) * 64 + (x & 63)];
    l = L;
    L = 0.0;
    if (pending_.remove(x)) {
      free_.push_back(b);
      --in_use_;
    }
    return x;
  }
  bool overflowed() const { return in_use_ > max_blocks_; }
  // Asks for the node of an ancestor just reached, which its visit will read.
  static void prefetch([[maybe_unused]] const WalkNode* v) {
#if defined(__GNUC__)
    __builtin_prefetch(v);
#endif
  }
  // Empties the frontier of a walk given up at code `above`.
  void clear(std::uint32_t above) {
    double l;
    while (!empty()) above = take_largest_below(above, l);
  }

 private:
  std::uint32_t give_block() {
    ++in_use_;
    if (!free_.empty()) {
      const std::uint32_t b = free_.back();
      free_.pop_back();
      return b;
    }
    pool_.resize(pool_.size() + 64, 0.0);
    return std::uint32_t(pool_.size() / 64 - 1);
  }

  PendingCodes pending_;
  std::vector<std::uint32_t> block_;  // the block of each non-empty bottom word
  std::vector<double> pool_;          // 64 L values per block
  std::vector<std::uint32_t> free_;
  std::size_t in_use_ = 0, max_blocks_;
};

// The walk of individual i, both parents known: visits i and its ancestors from the largest
// code down, forming L(p) += r and the sum of L^2 D in visiting order, and sets f to the sum.
// Returns false, the frontier emptied and f untouched, when the frontier overflowed.
template <class Frontier>
bool walk(std::uint32_t i, const WalkNode* node, Frontier& frontier, double& f) {
  double sum = -1.0;
  double l = 1.0;
  std::uint32_t j = i;
  for (;;) {
    const WalkNode& v = node[j];
    const double r = 0.5 * l;
    if (v.p > 0) {
      frontier.add(std::uint32_t(v.p), r);
      Frontier::prefetch(node + v.p);
      if (v.q > 0) {
        frontier.add(std::uint32_t(v.q), r);
        Frontier::prefetch(node + v.q);
      }
    }
    sum = sum + (l * l) * v.D;
    if (frontier.empty()) break;
    if (frontier.overflowed()) {
      frontier.clear(j);
      return false;
    }
    j = frontier.take_largest_below(j, l);
  }
  f = sum;
  return true;
}

// The arrays of one call, shared by its threads.
struct Walks {
  const PEDTABLE_T& PED;
  double* F;
  WalkNode* node;

  // Whether i has both parents known and the same sire and dam codes as the row before.
  bool full_sib_of_previous(std::int32_t i) const {
    const std::int32_t s = PED(i, 1), d = PED(i, 2);
    return s != 0 && d != 0 && PED(i - 1, 1) == s && PED(i - 1, 2) == d;
  }
  // Sets i's node and D from the F of its parents; F(i) when a parent is unknown (0) or i is a
  // full sib of the row before (F(i-1), which `sib_known` says is there). Returns true when
  // F(i) still needs a walk.
  bool prepare(std::int32_t i, bool sib_known) const {
    const std::int32_t s = PED(i, 1), d = PED(i, 2);
    WalkNode& v = node[i];
    v.p = s > d ? s : d;
    v.q = s > d ? d : s;
    v.D = 0.5 - 0.25 * (F[s] + F[d]);
    if (s == 0 || d == 0) {
      F[i] = 0.0;
      return false;
    }
    if (PED(i - 1, 1) == s && PED(i - 1, 2) == d) {
      if (sib_known) F[i] = F[i - 1];
      return false;
    }
    return true;
  }
};

// What one thread keeps for the walks of a level: its frontier and the individuals whose walk
// overflowed it.
struct Walker {
  Walker(std::size_t codes, std::size_t max_blocks) : frontier(codes, max_blocks) {}
  BlockFrontier frontier;
  std::vector<std::int32_t> deferred;
};

// Threads that work beside the calling thread on the walks of one level. Each waits on a
// semaphore of its own, so that a level wakes only the threads it needs.
class Crew {
 public:
  using Job = std::function<void(unsigned)>;
  Crew() = default;
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    stop_ = true;
    for (auto& go : go_) go->release();
    for (std::thread& t : threads_) t.join();
  }
  // Threads at work beside the caller now (they are started as they are first needed).
  unsigned helpers() const { return unsigned(threads_.size()); }
  // Starts helpers up to `count`; fewer when the system refuses threads.
  void start(unsigned count) {
    while (threads_.size() < count) {
      go_.push_back(std::make_unique<std::binary_semaphore>(0));
      try {
        threads_.emplace_back(
            [this, w = unsigned(threads_.size()) + 1, go = go_.back().get()] { work(w, *go); });
      } catch (const std::system_error&) {
        go_.pop_back();
        return;
      }
    }
  }
  // Runs job(0) on the calling thread and job(1 .. helpers) on as many helpers (at most
  // helpers()); returns once all are done, rethrowing the first exception any of them threw.
  void run(unsigned helpers, const Job& job) {
    job_ = &job;
    running_.store(int(helpers), std::memory_order_relaxed);
    for (unsigned w = 0; w < helpers; ++w) go_[w]->release();
    try {
      job(0);
    } catch (...) {
      keep(std::current_exception());
    }
    for (int r; (r = running_.load(std::memory_order_acquire)) != 0;) running_.wait(r);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // The loop of helper w, woken by `go` for job(w).
  void work(unsigned w, std::binary_semaphore& go) {
    for (;;) {
      go.acquire();
      if (stop_) return;
      try {
        (*job_)(w);
      } catch (...) {
        keep(std::current_exception());
      }
      if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
    }
  }
  void keep(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(error_mutex_);
    if (!error_) error_ = e;
  }

  std::vector<std::thread> threads_;
  std::vector<std::unique_ptr<std::binary_semaphore>> go_;  // go_[w - 1] wakes helper w
  const Job* job_ = nullptr;
  std::atomic<int> running_{0};
  bool stop_ = false;
  std::mutex error_mutex_;
  std::exception_ptr error_;
};

// A level gets one thread per this many walks, so a thread's share outweighs its waking.
constexpr std::uint32_t kWalksPerThread = 64;

// Settles individuals list[0..count) (every individual when list is null: codes 1..count) in
// that order on the calling thread, with L in the node array; each needs only individuals
// settled before it.
void settle_alone(const Walks& w, const std::int32_t* list, std::size_t count,
                  PendingCodes& pending) {
  NodeFrontier frontier(w.node, pending);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t i = list ? list[k] : std::int32_t(k + 1);
    if (w.prepare(i, true)) walk(std::uint32_t(i), w.node, frontier, w.F[i]);
  }
}

// Expects: every individual of members[0..count) at one level, in increasing code order, every
// shallower level settled. Leaves F and D of each of them, the walks shared out in chunks over
// `threads` threads; a run of full sibs stays in the chunk of its first member.
void settle_level(const Walks& w, const std::int32_t* members, std::size_t count, unsigned threads,
                  Crew& crew, std::vector<std::unique_ptr<Walker>>& walkers,
                  PendingCodes& pending) {
  const std::size_t chunk = std::max<std::size_t>(1, count / (threads * 32));
  std::atomic<std::size_t> next{0};
  const Crew::Job job = [&](unsigned t) {
    Walker& me = *walkers[t];
    for (;;) {
      std::size_t a = next.fetch_add(chunk, std::memory_order_relaxed);
      if (a >= count) return;
      std::size_t b = std::min(count, a + chunk);
      while (a < b && w.full_sib_of_previous(members[a])) ++a;
      if (a == b) continue;  // inside a run of full sibs that began in an earlier chunk
      while (b < count && w.full_sib_of_previous(members[b])) ++b;
      bool head_deferred = false;  // the last walk overflowed
      for (std::size_t k = a; k < b; ++k) {
        const std::int32_t i = members[k];
        if (head_deferred && w.full_sib_of_previous(i)) {
          w.prepare(i, false);
          me.deferred.push_back(i);
          continue;
        }
        head_deferred = false;
        if (!w.prepare(i, true)) continue;
        head_deferred = !walk(std::uint32_t(i), w.node, me.frontier, w.F[i]);
        if (head_deferred) me.deferred.push_back(i);
      }
    }
  };
  crew.run(threads - 1, job);
  // The walks that overflowed, again on this thread alone; a full sib follows its deferred
  // predecessor.
  std::vector<std::int32_t> again;
  for (unsigned t = 0; t < threads; ++t) {
    again.insert(again.end(), walkers[t]->deferred.begin(), walkers[t]->deferred.end());
    walkers[t]->deferred.clear();
  }
  std::sort(again.begin(), again.end());
  NodeFrontier frontier(w.node, pending);
  for (const std::int32_t i : again) {
    if (w.full_sib_of_previous(i))
      w.F[i] = w.F[i - 1];
    else
      walk(std::uint32_t(i), w.node, frontier, w.F[i]);
  }
}

}  // namespace

// Expects: PED rows 1..N with every known parent coded below its offspring; RS.F sized 0..N.
// Leaves: F(i) for i = 1..N, F(0) = -1.
// Each walk visits the individual and its ancestors from the largest code down: all of an
// ancestor's offspring in the pedigree have larger codes, so its L is complete when it is
// visited. The contributions L(p) += r and the sum of L^2 D are formed in visiting order, which
// is strictly decreasing code order whatever holds the pending codes, so the coefficients are
// the same to the last bit as with an ordered linked list of ancestors.
// A walk needs the F of its ancestors only, and every ancestor lies at a shallower level (the
// longest path to a founder), so the walks of one level run side by side once the levels above
// are done, each on one thread from start to end: the same visits and sums as on one thread.
void MEUWISSENLUO_IN_MEM(RUNSTATE_T& RS, std::int32_t N, const PEDTABLE_T& PED, unsigned threads) {
  std::vector<double>& F = RS.F;
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  for (std::size_t k = 0; k <= n; ++k) F[k] = 0.0;
  F[0] = -1.0;
  if (n == 0) return;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  std::vector<WalkNode> node(n + 1);  // every L starts at 0 and is returned to 0 by its visit
  const Walks w{PED, F.data(), node.data()};
  PendingCodes pending(n);
  if (threads == 1) {
    settle_alone(w, nullptr, n, pending);
    return;
  }

  // The levels, and the walks at each. When no level has walks enough for two threads, the
  // individuals are settled in code order as on one thread.
  std::vector<std::int32_t> depth(n + 1);
  std::vector<std::uint32_t> first;  // first[k]: individuals at level k, then the first position
  std::vector<std::uint32_t> walks;
  depth[0] = -1;
  std::uint32_t widest = 0;
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = PED(i, 1), d = PED(i, 2);
    const std::int32_t k = 1 + std::max(depth[s], depth[d]);
    depth[i] = k;
    if (std::size_t(k) == walks.size()) {
      walks.push_back(0);
      first.push_back(0);
    }
    ++first[k];
    if (s != 0 && d != 0 && !w.full_sib_of_previous(i)) widest = std::max(widest, ++walks[k]);
  }
  if (widest < 2 * kWalksPerThread) {
    std::vector<std::int32_t>().swap(depth);
    std::vector<std::uint32_t>().swap(first);
    std::vector<std::uint32_t>().swap(walks);
    settle_alone(w, nullptr, n, pending);
    return;
  }
  std::uint32_t at = 0;
  for (std::uint32_t& f : first) at += std::exchange(f, at);
  first.push_back(std::uint32_t(n));
  std::vector<std::int32_t> members(n);
  {
    std::vector<std::uint32_t> place(first);
    for (std::int32_t i = 1; i <= N; ++i) members[place[std::size_t(depth[i])]++] = i;
  }
  std::vector<std::int32_t>().swap(depth);

  // A thread's blocks of L hold at most 8 N / threads bytes (or 128 KiB).
  const std::size_t max_blocks = std::max<std::size_t>(256, n / 64 / threads);
  std::vector<std::unique_ptr<Walker>> walkers;
  Crew crew;
  for (std::size_t k = 0; k + 1 < first.size(); ++k) {
    const std::int32_t* level = members.data() + first[k];
    const std::size_t count = first[k + 1] - first[k];
    unsigned t = std::min(threads, walks[k] / kWalksPerThread);
    if (t > 1) {
      while (walkers.size() < t) walkers.push_back(std::make_unique<Walker>(n, max_blocks));
      crew.start(t - 1);
      t = std::min(t, crew.helpers() + 1);
    }
    if (t > 1)
      settle_level(w, level, count, t, crew, walkers, pending);
    else
      settle_alone(w, level, count, pending);
  }
}
