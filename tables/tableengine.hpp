// The one implementation of the keyed tables: construction, probing, adding with its load test
// and growth, lookup and listing, generic over a key-traits type. The five table kinds are thin
// faces over it.
//
// A traits type Tr provides:
//   using Table = ...;  the table kind, with FILLED, TABLESIZE, ID and STORED (an EntryStore)
//   using Elem = ...;   the element type of STORED
//   static void words(const Elem* key, std::int32_t width, Words& out);
//                       the 32-bit words hashed at every probe for a key in its stored form
//   static bool equal(const Elem* stored, const Elem* key, std::int32_t width);
//                       the kind's key equality
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/fixedformat.hpp"
#include "records/streams.hpp"
#include "tables/modhashfun.hpp"

namespace tables_detail {

// A short buffer on the stack, on the heap when it is long: one per call, none per probe.
template <class T, std::size_t N>
class SmallBuffer {
 public:
  SmallBuffer() = default;
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;
  // Makes room for n elements (their values unspecified) and returns them.
  T* resize(std::size_t n) {
    n_ = n;
    if (n <= N) return p_ = inline_;
    heap_.resize(n);
    return p_ = heap_.data();
  }
  T* data() { return p_; }
  const T* data() const { return p_; }
  std::size_t size() const { return n_; }

 private:
  T inline_[N];
  std::vector<T> heap_;
  T* p_ = inline_;
  std::size_t n_ = 0;
};

// The words hashed at each probe of a key.
using Words = SmallBuffer<std::int32_t, 16>;

// Most slots a table can have: a table of this size cannot grow.
constexpr std::int32_t kMaxTableSize = std::int32_t{1} << 30;
// Most probes of one walk, plus one.
constexpr std::int32_t kProbeBound = 5000;
// Seed base of the probe sequence: probe i hashes with the previous slot + i.
constexpr std::uint32_t kProbeStart = 305419895u;

[[noreturn]] inline void fail_collisions() {
  rec::fail(rec::EXIT_COLLISIONS, "too many collisions");
}

// The slot array of a table of `size` slots, 1..size, all 0 (element 0 unused).
inline std::vector<std::int32_t> new_slots(std::int32_t size) {
  if (size <= 0) return {};
  try {
    return std::vector<std::int32_t>(static_cast<std::size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    rec::fail(rec::EXIT_MEMORY,
              "keyed table: not enough memory for " + std::to_string(size) + " slots");
  }
}

// Entry number right-aligned in 10 columns: the start of every listing record.
inline void entry_number_field(std::string& record, std::int32_t e) {
  record = rec::fixed_int(e, 10);
}

// The probe sequence of a key in a table of `size` slots: at most min(size, 5000) - 1 probes;
// probe i hashes the key's words with the seed (previous slot + i), starting from 305419895,
// and its slot is (hash AND (size - 1)) + 1. The slots need not be distinct.
class Probes {
 public:
  Probes() = default;
  Probes(std::int32_t size, std::span<const std::int32_t> words)
      : words_(words),
        probes_(size < 2 ? 0 : (size < kProbeBound ? size : kProbeBound) - 1),
        mask_(static_cast<std::uint32_t>(size) - 1u) {}
  // The slot of the next probe, or 0 when the probes are used up.
  std::int32_t next() {
    if (i_ >= probes_) return 0;
    ++i_;
    const auto seed = static_cast<std::int32_t>(h_ + static_cast<std::uint32_t>(i_));
    h_ = (static_cast<std::uint32_t>(HASHINT32(words_, seed)) & mask_) + 1u;
    return static_cast<std::int32_t>(h_);
  }

 private:
  std::span<const std::int32_t> words_;
  std::int32_t probes_ = 0;
  std::uint32_t mask_ = 0;
  std::int32_t i_ = 0;
  std::uint32_t h_ = kProbeStart;
};

inline std::span<const std::int32_t> span_of(const Words& w) {
  return std::span<const std::int32_t>(w.data(), w.size());
}

template <class Tr>
struct TableEngine {
  using Table = typename Tr::Table;
  using Elem = typename Tr::Elem;

  // Leaves `t` empty with ROUNDINGUPPOWER2(INITSIZE or 5000) slots and keys of `width` elements.
  static void construct(Table& t, std::int32_t width, std::optional<std::int32_t> INITSIZE) {
    t.TABLESIZE = ROUNDINGUPPOWER2(INITSIZE.value_or(5000));
    t.FILLED = 0;
    t.ID = new_slots(t.TABLESIZE);
    t.STORED = EntryStore<Elem>(width);
  }

  // The key of entry e, or nullptr when e is not an entry number of `t`.
  static const Elem* stored(const Table& t, std::int32_t e) {
    return e >= 1 && e <= t.FILLED ? t.STORED.entry(e) : nullptr;
  }

  // Expects `key` in its stored form (width elements). Leaves the key stored, or finds it, and
  // sets the outputs that are given; grows the table first when FILLED > 0.8 TABLESIZE (in
  // single precision), and once more when a walk fails; stops the run when the second fails.
  static void add(Table& t, const Elem* key, std::int32_t* KEYINDEX, bool* ISNEW) {
    if (static_cast<float>(t.FILLED) > 0.8f * static_cast<float>(t.TABLESIZE)) grow(t);
    Words w;
    Tr::words(key, t.STORED.width(), w);
    for (int walk_no = 1; walk_no <= 2; ++walk_no) {
      if (walk_no == 2) grow(t);
      const std::int32_t s = find(t, key, w);
      if (s == 0) continue;
      std::int32_t e = t.ID[s];
      const bool fresh = e == 0;
      if (fresh) {
        e = ++t.FILLED;
        t.ID[s] = e;
        t.STORED.append(key);
      }
      if (KEYINDEX) *KEYINDEX = e;
      if (ISNEW) *ISNEW = fresh;
      return;
    }
    fail_collisions();
  }

  // The entry number of `key` (stored form), -2 when its walk meets an empty slot, -1 when its
  // probes run out. Changes nothing.
  static std::int32_t getindex(const Table& t, const Elem* key) {
    Words w;
    Tr::words(key, t.STORED.width(), w);
    const std::int32_t s = find(t, key, w);
    if (s == 0) return -1;
    return t.ID[s] == 0 ? -2 : t.ID[s];
  }

  // Writes one record per entry, in entry order, to FILENAME opened as new or old: the entry
  // number field, then what key_field(record, e) appends (each key field with its leading blank).
  template <class KeyField>
  static void list(const Table& t, std::string_view FILENAME, KeyField key_field) {
    rec::OutStream out;
    out.open_new_or_old(FILENAME);
    std::string record;
    for (std::int32_t e = 1; e <= t.FILLED; ++e) {
      entry_number_field(record, e);
      key_field(record, e);
      out.write_record(record);
    }
    out.close();
  }

 private:
  // The slot where the walk of `key` stops: an empty slot or the slot of an equal key; 0 when
  // the probes run out.
  static std::int32_t find(const Table& t, const Elem* key, const Words& w) {
    const std::int32_t width = t.STORED.width();
    Probes probes(t.TABLESIZE, span_of(w));
    for (std::int32_t s = probes.next(); s != 0; s = probes.next()) {
      const std::int32_t e = t.ID[s];
      if (e == 0 || Tr::equal(t.STORED.entry(e), key, width)) return s;
    }
    return 0;
  }

  // The size a table of `size` slots grows to: ROUNDINGUPPOWER2(INT(1.5 size)) in single
  // precision; tables of 0 or 1 slot stay as they are.
  static std::int32_t next_size(std::int32_t size) {
    if (size <= 1) return size;
    return ROUNDINGUPPOWER2(static_cast<std::int32_t>(1.5f * static_cast<float>(size)));
  }

  // Places entry e at the first empty slot of its walk in `id`, from the probe slot `s` on;
  // false when there is none.
  static bool place(std::vector<std::int32_t>& id, Probes& probes, std::int32_t s, std::int32_t e) {
    while (s != 0 && id[s] != 0) s = probes.next();
    if (s == 0) return false;
    id[s] = e;
    return true;
  }

  // The slots of a table grown from `size` slots (which becomes the new size) holding entries
  // 1..n, each re-placed in entry order at the first empty slot of its walk, as re-adding the
  // distinct keys one by one does. The re-placement goes by the key's bits, so every entry keeps
  // its number and key also where the kind's equality would merge two (+0.0 and -0.0, NaN).
  // A re-placement that fails grows the new table in turn and tries once more.
  // Entries go in batches whose first probe slots are read together before any is placed, so
  // that their cache misses overlap; the placements keep entry order.
  static std::vector<std::int32_t> regrow(const Table& t, std::int32_t& size, std::int32_t n) {
    if (size >= kMaxTableSize) fail_collisions();
    size = next_size(size);
    std::vector<std::int32_t> id = new_slots(size);
    constexpr std::int32_t kBatch = 32;
    Words words[kBatch];
    Probes probes[kBatch];
    std::int32_t first[kBatch];
    for (std::int32_t e0 = 1; e0 <= n;) {
      const std::int32_t m = n - e0 + 1 < kBatch ? n - e0 + 1 : kBatch;
      for (std::int32_t j = 0; j < m; ++j) {
        Tr::words(t.STORED.entry(e0 + j), t.STORED.width(), words[j]);
        probes[j] = Probes(size, span_of(words[j]));
        first[j] = probes[j].next();
      }
      std::int32_t seen = 0;
      for (std::int32_t j = 0; j < m; ++j) seen |= first[j] != 0 ? id[first[j]] : 0;
      const volatile std::int32_t touched = seen;  // the reads must be made
      static_cast<void>(touched);
      std::int32_t j = 0;
      while (j < m && place(id, probes[j], first[j], e0 + j)) ++j;
      e0 += j;
      if (j == m) continue;
      // Entry e0 found no slot: the new table grows, and e0 takes its second walk there.
      id = regrow(t, size, e0 - 1);
      Probes again(size, span_of(words[j]));
      if (!place(id, again, again.next(), e0)) fail_collisions();
      ++e0;
    }
    return id;
  }

  // Grows `t`, keeping every entry number and key; a table of 2^30 slots stops the run.
  static void grow(Table& t) {
    std::int32_t size = t.TABLESIZE;
    std::vector<std::int32_t> id = regrow(t, size, t.FILLED);
    t.ID = std::move(id);
    t.TABLESIZE = size;
  }
};

}  // namespace tables_detail
