// Inbreeding coefficients by the algorithm of Meuwissen and Luo.
#include "kinship/inbreeding.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <new>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pedigree/cpus.hpp"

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
// ancestor's L when it is listed also brings in what its visit will read. In the room the
// alignment leaves, `redo` marks an individual whose walk beside others overflowed, to be
// walked again alone after its level (0 otherwise).
struct alignas(32) WalkNode {
  std::int32_t p, q;
  double D, L;
  std::int32_t redo;
};
static_assert(sizeof(WalkNode) == 32);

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
// once overflows: it is to be done again alone. The walk looks for that after each visit,
// which takes two blocks at most, so no more than max_blocks + 2 are ever in use: the pool and
// the free list are reserved for as many when the frontier is made (untouched memory until a
// block is first given), and a walk allocates nothing.
class BlockFrontier {
 public:
  BlockFrontier(std::size_t codes, std::size_t max_blocks)
      : pending_(codes), block_((codes + 64) / 64), max_blocks_(max_blocks) {
    pool_.reserve((max_blocks + 2) * 64);
    free_.reserve(max_blocks + 2);
  }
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
  // A free block, or a new one within the reserve of the pool.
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

// What one thread keeps for the walks of a level: its frontier, and whether a walk of the level
// overflowed it (the nodes of such walks are marked). A cache line of its own, as its thread
// writes it all the time.
struct alignas(64) Walker {
  Walker(std::size_t codes, std::size_t max_blocks) : frontier(codes, max_blocks) {}
  BlockFrontier frontier;
  bool deferred = false;
};

// Threads that work beside the calling thread on the walks of one level. Each waits on a
// semaphore of its own, so that a level wakes only the threads it needs; run() returns once
// every helper has counted itself done (release, read with acquire), so what the helpers wrote
// is visible to the calling thread then, and what it wrote before run() to the helpers. A
// helper allocates nothing: what it uses is made on the calling thread, and a job is passed as
// a plain function of its context and the thread's number.
class Crew {
 public:
  // Starts up to `count` helpers; fewer when the system refuses a thread or the memory for one.
  explicit Crew(unsigned count) {
    try {
      threads_.reserve(count);
      go_.reserve(count);
      // A thread refused leaves its semaphore behind, unused: only helpers are woken.
      while (threads_.size() < count) {
        go_.push_back(std::make_unique<std::binary_semaphore>(0));
        threads_.emplace_back(
            [this, w = unsigned(threads_.size()) + 1, go = go_.back().get()] { work(w, *go); });
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  // Stops the helpers one after the other. A thread that ends frees what std::thread handed it
  // at its start, and where the allocator gives each thread an arena of its own (glibc), that
  // first free takes one, a new one unless another is free: one at a time, each finds the arena
  // of the one before free, so the crew leaves at most one arena behind.
  ~Crew() {
    stop_ = true;
    for (std::size_t k = 0; k < threads_.size(); ++k) {
      go_[k]->release();
      threads_[k].join();
    }
  }
  // Threads at work beside the caller.
  unsigned helpers() const { return unsigned(threads_.size()); }
  // Runs job(0) on the calling thread and job(1 .. helpers) on as many helpers (at most
  // helpers()); returns once all are done. A job throws nothing.
  template <class Job>
  void run(unsigned helpers, Job& job) {
    context_ = &job;
    call_ = [](void* context, unsigned w) noexcept { (*static_cast<Job*>(context))(w); };
    running_.store(int(helpers), std::memory_order_relaxed);
    for (unsigned w = 0; w < helpers; ++w) go_[w]->release();
    call_(context_, 0);
    for (int r; (r = running_.load(std::memory_order_acquire)) != 0;) running_.wait(r);
  }

 private:
  // The loop of helper w, woken by `go` for job(w).
  void work(unsigned w, std::binary_semaphore& go) {
    for (;;) {
      go.acquire();
      if (stop_) return;
      call_(context_, w);
      if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::vector<std::unique_ptr<std::binary_semaphore>> go_;  // go_[w - 1] wakes helper w
  void* context_ = nullptr;
  void (*call_)(void*, unsigned) noexcept = nullptr;
  std::atomic<int> running_{0};
  bool stop_ = false;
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
// What each thread touches: it writes F and the node (p, q, D, redo) of the individuals of the
// chunks it takes, and its own Walker, nothing else; it reads PED, the F and the nodes of
// shallower levels, which no thread writes during the level, and the F of a full sib that it
// settled just before. The end of the level's run makes the level's writes visible: each
// helper's release on the crew's counter, which the calling thread waits on with acquire until
// all are done, before it redoes the overflowed walks and wakes the helpers of the next level
// through their semaphores.
void settle_level(const Walks& w, const std::int32_t* members, std::size_t count, unsigned threads,
                  Crew& crew, std::vector<Walker>& walkers, PendingCodes& pending) {
  const std::size_t chunk = std::max<std::size_t>(1, count / (threads * 32));
  std::atomic<std::size_t> next{0};
  auto job = [&](unsigned t) {
    Walker& me = walkers[t];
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
          w.node[i].redo = 1;
          continue;
        }
        head_deferred = false;
        if (!w.prepare(i, true)) continue;
        head_deferred = !walk(std::uint32_t(i), w.node, me.frontier, w.F[i]);
        if (head_deferred) {
          w.node[i].redo = 1;
          me.deferred = true;
        }
      }
    }
  };
  crew.run(threads - 1, job);
  bool deferred = false;
  for (unsigned t = 0; t < threads; ++t)
    deferred = std::exchange(walkers[t].deferred, false) || deferred;
  if (!deferred) return;
  // The walks that overflowed, again on this thread alone, in code order; a full sib follows
  // its deferred predecessor.
  NodeFrontier frontier(w.node, pending);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t i = members[k];
    if (w.node[i].redo == 0) continue;
    w.node[i].redo = 0;
    if (w.full_sib_of_previous(i))
      w.F[i] = w.F[i - 1];
    else
      walk(std::uint32_t(i), w.node, frontier, w.F[i]);
  }
}

// The individuals by level (the longest path to a founder), in code order within a level, and
// the walks at each level.
struct Levels {
  std::vector<std::uint32_t> first;  // first[k]: the position of level k's first member; then n
  std::vector<std::uint32_t> walks;  // walks[k]: the members of level k that need a walk
  std::vector<std::int32_t> members;
  std::uint32_t widest = 0;  // the most walks of a level
};

// The levels of individuals 1..N; only `widest` when no level has walks enough for two threads.
Levels levels_of(const Walks& w, std::int32_t N) {
  const std::size_t n = std::size_t(N);
  Levels levels;
  std::vector<std::uint32_t>& first = levels.first;
  std::vector<std::uint32_t>& walks = levels.walks;
  std::vector<std::int32_t> depth(n + 1);
  depth[0] = -1;
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = w.PED(i, 1), d = w.PED(i, 2);
    const std::int32_t k = 1 + std::max(depth[s], depth[d]);
    depth[i] = k;
    if (std::size_t(k) == walks.size()) {
      walks.push_back(0);
      first.push_back(0);
    }
    ++first[k];
    if (s != 0 && d != 0 && !w.full_sib_of_previous(i))
      levels.widest = std::max(levels.widest, ++walks[k]);
  }
  if (levels.widest < 2 * kWalksPerThread) return Levels{{}, {}, {}, levels.widest};
  std::uint32_t at = 0;
  for (std::uint32_t& f : first) at += std::exchange(f, at);
  first.push_back(std::uint32_t(n));
  levels.members.resize(n);
  std::vector<std::uint32_t> place(first);
  for (std::int32_t i = 1; i <= N; ++i) levels.members[place[std::size_t(depth[i])]++] = i;
  return levels;
}

// Settles individuals 1..N level by level, the walks of a wide level shared out over up to
// `threads` threads. Returns false, nothing settled, when no level is wide enough for two
// threads or more than one cannot get its memory or its threads: the walk is then to be done
// alone. What more threads need is all taken before the first walk, on this thread: the
// levels, the helpers (as many as can be started), then a frontier for each thread; when the
// frontiers cannot be had, they and the helpers are given back and half as many threads try
// again. The walks themselves allocate nothing.
bool settle_on_threads(const Walks& w, std::int32_t N, unsigned threads, PendingCodes& pending) {
  const std::size_t n = std::size_t(N);
  Levels levels;
  try {
    levels = levels_of(w, N);
  } catch (const std::bad_alloc&) {
    return false;
  }
  unsigned t = std::min(threads, levels.widest / kWalksPerThread);
  while (t > 1) {
    Crew crew(t - 1);
    t = crew.helpers() + 1;
    if (t == 1) break;
    // A thread's pool of L holds about 8 N / t bytes (128 KiB at least).
    const std::size_t max_blocks = std::max<std::size_t>(256, n / 64 / t);
    std::vector<Walker> walkers;
    try {
      walkers.reserve(t);
      while (walkers.size() < t) walkers.emplace_back(n, max_blocks);
    } catch (const std::bad_alloc&) {
      t /= 2;
      continue;
    }
    for (std::size_t k = 0; k + 1 < levels.first.size(); ++k) {
      const std::int32_t* level = levels.members.data() + levels.first[k];
      const std::size_t count = levels.first[k + 1] - levels.first[k];
      const unsigned u = std::min(t, levels.walks[k] / kWalksPerThread);
      if (u > 1)
        settle_level(w, level, count, u, crew, walkers, pending);
      else
        settle_alone(w, level, count, pending);
    }
    return true;
  }
  return false;
}

}  // namespace

// Expects: PED rows 1..N with every known parent coded below its offspring.
// Leaves: RS.F sized 0..N, F(i) for i = 1..N, F(0) = -1.
// Each walk visits the individual and its ancestors from the largest code down: all of an
// ancestor's offspring in the pedigree have larger codes, so its L is complete when it is
// visited. The contributions L(p) += r and the sum of L^2 D are formed in visiting order, which
// is strictly decreasing code order whatever holds the pending codes, so the coefficients are
// the same to the last bit as with an ordered linked list of ancestors.
// A walk needs the F of its ancestors only, and every ancestor lies at a shallower level (the
// longest path to a founder), so the walks of one level run side by side once the levels above
// are done, each on one thread from start to end: the same visits and sums as on one thread.
// What the walk on one thread needs is taken first; more threads that cannot get what they
// need besides leave the walk to one thread, so memory runs out (std::bad_alloc) only where one
// thread could not do the walk either.
void MEUWISSENLUO_IN_MEM(RUNSTATE_T& RS, std::int32_t N, const PEDTABLE_T& PED, unsigned threads) {
  std::vector<double>& F = RS.F;
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  F.assign(n + 1, 0.0);
  F[0] = -1.0;
  if (n == 0) return;

  std::vector<WalkNode> node(n + 1);  // zeroed: every L starts at 0, no node is marked
  PendingCodes pending(n);
  const Walks w{PED, F.data(), node.data()};
  if (threads == 0) {
    try {
      threads = usable_cpus();
    } catch (const std::bad_alloc&) {
      threads = 1;
    }
  }
  if (threads > 1 && settle_on_threads(w, N, threads, pending)) return;
  settle_alone(w, nullptr, n, pending);
}
