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

// Entry number right-aligned in 10 columns, then a blank: the start of every listing record.
inline void entry_number_field(std::string& record, std::int32_t e) {
  const std::string digits = std::to_string(e);
  record.assign(digits.size() < 10 ? 10 - digits.size() : 0, ' ');
  record += digits;
  record += ' ';
}

// Walks the probe sequence of `words` in a table of `size` slots and returns the slot of the
// first probe for which stop(slot) holds, or 0 when the min(size, 5000) - 1 probes run out.
template <class Stop>
std::int32_t walk(std::int32_t size, std::span<const std::int32_t> words, Stop stop) {
  const std::int32_t probes = (size < kProbeBound ? size : kProbeBound) - 1;
  const std::uint32_t mask = static_cast<std::uint32_t>(size) - 1u;
  std::uint32_t h = kProbeStart;
  for (std::int32_t i = 1; i <= probes; ++i) {
    const auto seed = static_cast<std::int32_t>(h + static_cast<std::uint32_t>(i));
    h = (static_cast<std::uint32_t>(HASHINT32(words, seed)) & mask) + 1u;
    if (stop(static_cast<std::int32_t>(h))) return static_cast<std::int32_t>(h);
  }
  return 0;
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
  // number field, then what key_field(record, e) appends.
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
    const std::int32_t* id = t.ID.data();
    return walk(t.TABLESIZE, std::span<const std::int32_t>(w.data(), w.size()),
                [&](std::int32_t s) {
                  const std::int32_t e = id[s];
                  return e == 0 || Tr::equal(t.STORED.entry(e), key, width);
                });
  }

  // The size a table of `size` slots grows to: ROUNDINGUPPOWER2(INT(1.5 size)) in single
  // precision; tables of 0 or 1 slot stay as they are.
  static std::int32_t next_size(std::int32_t size) {
    if (size <= 1) return size;
    return ROUNDINGUPPOWER2(static_cast<std::int32_t>(1.5f * static_cast<float>(size)));
  }

  // Places entry e at the first empty slot of its walk in `id`; false when there is none.
  static bool place(const Table& t, std::vector<std::int32_t>& id, std::int32_t size,
                    std::int32_t e) {
    Words w;
    Tr::words(t.STORED.entry(e), t.STORED.width(), w);
    const std::int32_t s = walk(size, std::span<const std::int32_t>(w.data(), w.size()),
                                [&](std::int32_t slot) { return id[slot] == 0; });
    if (s == 0) return false;
    id[s] = e;
    return true;
  }

  // The slots of a table grown from `size` slots (which becomes the new size) holding entries
  // 1..n, each re-placed in entry order at the first empty slot of its walk, as re-adding the
  // distinct keys one by one does. The re-placement goes by the key's bits, so every entry keeps
  // its number and key also where the kind's equality would merge two (+0.0 and -0.0, NaN).
  // A re-placement that fails grows the new table in turn and tries once more.
  static std::vector<std::int32_t> regrow(const Table& t, std::int32_t& size, std::int32_t n) {
    if (size >= kMaxTableSize) fail_collisions();
    size = next_size(size);
    std::vector<std::int32_t> id = new_slots(size);
    for (std::int32_t e = 1; e <= n; ++e) {
      if (place(t, id, size, e)) continue;
      id = regrow(t, size, e - 1);
      if (!place(t, id, size, e)) fail_collisions();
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
