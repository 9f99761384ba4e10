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
//   static constexpr bool kTagged;
//                       true when equal keys always have equal words, so that two keys whose
//                       tags differ are known to differ without a comparison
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
#include "tables/modtable.hpp"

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

// Asks the memory system for the cache line at p; a plain no-op where the compiler has no such
// hint. Never a read in the language's sense: any address will do.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 0, 3);
#else
  static_cast<void>(p);
#endif
}

// The seed of a key's first probe, and so of its tag.
constexpr std::int32_t kFirstSeed = static_cast<std::int32_t>(kProbeStart + 1u);

// The hash of the first probe of the key with the words `w`.
inline std::uint32_t first_hash(std::span<const std::int32_t> w) {
  return static_cast<std::uint32_t>(HASHINT32(w, kFirstSeed));
}

// The slot array of a table of `size` slots, 1..size, all empty (element 0 unused).
inline SlotArray new_slots(std::int32_t size) {
  if (size <= 0) return {};
  try {
    return SlotArray(size);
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
// and its slot is (hash AND (size - 1)) + 1. The slots need not be distinct. The hash of the
// first probe is given, since it does not depend on the size.
class Probes {
 public:
  Probes() = default;
  Probes(std::int32_t size, std::span<const std::int32_t> words, std::uint32_t first)
      : words_(words),
        probes_(size < 2 ? 0 : (size < kProbeBound ? size : kProbeBound) - 1),
        mask_(static_cast<std::uint32_t>(size) - 1u),
        first_(first) {}
  // The same sequence, resumed after its probe `done`, which gave the slot `slot`.
  Probes(std::int32_t size, std::span<const std::int32_t> words, std::uint32_t first,
         std::int32_t done, std::int32_t slot)
      : Probes(size, words, first) {
    i_ = done;
    h_ = static_cast<std::uint32_t>(slot);
  }
  // The slot of the next probe, or 0 when the probes are used up.
  std::int32_t next() {
    if (i_ >= probes_) return 0;
    ++i_;
    if (i_ == 1) {
      h_ = (first_ & mask_) + 1u;
    } else {
      const auto seed = static_cast<std::int32_t>(h_ + static_cast<std::uint32_t>(i_));
      h_ = (static_cast<std::uint32_t>(HASHINT32(words_, seed)) & mask_) + 1u;
    }
    return static_cast<std::int32_t>(h_);
  }

 private:
  std::span<const std::int32_t> words_;
  std::int32_t probes_ = 0;
  std::uint32_t mask_ = 0;
  std::uint32_t first_ = 0;
  std::int32_t i_ = 0;
  std::uint32_t h_ = kProbeStart;
};

// A key as the probes see it: its stored form, its words and the hash of its first probe.
template <class Elem>
struct ProbeKey {
  const Elem* key;
  std::span<const std::int32_t> words;
  std::uint32_t first;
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
    Words w;
    Tr::words(key, t.STORED.width(), w);
    add(t, ProbeKey<Elem>{key, span_of(w), first_hash(span_of(w))}, KEYINDEX, ISNEW);
  }

  // As add above, for a key whose words and first hash are already known.
  static void add(Table& t, const ProbeKey<Elem>& k, std::int32_t* KEYINDEX, bool* ISNEW) {
    if (static_cast<float>(t.FILLED) > 0.8f * static_cast<float>(t.TABLESIZE)) grow(t);
    for (int walk_no = 1; walk_no <= 2; ++walk_no) {
      if (walk_no == 2) grow(t);
      const std::int32_t s = find(t, k);
      if (s == 0) continue;
      std::int32_t e = t.ID[s];
      const bool fresh = e == 0;
      if (fresh) {
        e = ++t.FILLED;
        t.ID[s] = e;
        t.ID.tag(s) = tag_of(k.first);
        t.STORED.append(k.key);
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
    const std::int32_t s = find(t, ProbeKey<Elem>{key, span_of(w), first_hash(span_of(w))});
    if (s == 0) return -1;
    return t.ID[s] == 0 ? -2 : t.ID[s];
  }

  // Starts fetching the walk of the key ahead of its lookup: prefetches its first slot.
  static void walk_begin(const Table& t, const ProbeKey<Elem>& k, ProbeAhead& a) {
    a = ProbeAhead{};
    Probes probes(t.TABLESIZE, k.words, k.first);
    const std::int32_t s = probes.next();
    if (s == 0) return;
    a = ProbeAhead{t.TABLESIZE, 1, s};
    prefetch(t.ID.data() + s);
  }

  // One more step of the fetching: reads the slot fetched last and prefetches the stored key
  // there when the tags agree, else the next slot of the walk. Changes nothing but `a`.
  static void walk_step(const Table& t, const ProbeKey<Elem>& k, ProbeAhead& a) {
    if (a.size == 0) return;
    if (a.size != t.TABLESIZE) {  // grown since: the slots fetched are gone
      a.size = 0;
      return;
    }
    const TableSlot& slot = t.ID.data()[a.slot];
    if (slot.entry == 0 || slot.tag == tag_of(k.first)) {
      if (slot.entry != 0) prefetch(t.STORED.entry(slot.entry));
      a.size = 0;
      return;
    }
    Probes probes(t.TABLESIZE, k.words, k.first, a.probes, a.slot);
    const std::int32_t s = probes.next();
    if (s == 0) {
      a.size = 0;
      return;
    }
    ++a.probes;
    a.slot = s;
    prefetch(t.ID.data() + s);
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
  // The tag kept in the slot of a key with the first hash `first`: that hash where equal keys
  // have equal words, else 0, so that the tags of such a kind never tell two keys apart.
  static std::uint32_t tag_of(std::uint32_t first) { return Tr::kTagged ? first : 0u; }

  // The first slot of a walk in a table of at least 2 slots.
  static std::size_t first_slot(const Table& t, std::uint32_t first) {
    return (first & (static_cast<std::uint32_t>(t.TABLESIZE) - 1u)) + 1u;
  }

  // The slot where the walk of the key stops: an empty slot or the slot of an equal key; 0 when
  // the probes run out. A slot whose tag differs from the key's holds another key.
  static std::int32_t find(const Table& t, const ProbeKey<Elem>& k) {
    const std::int32_t width = t.STORED.width();
    const std::uint32_t tag = tag_of(k.first);
    const TableSlot* slots = t.ID.data();
    Probes probes(t.TABLESIZE, k.words, k.first);
    for (std::int32_t s = probes.next(); s != 0; s = probes.next()) {
      const TableSlot& slot = slots[s];
      if (slot.entry == 0) return s;
      if (slot.tag == tag && Tr::equal(t.STORED.entry(slot.entry), k.key, width)) return s;
    }
    return 0;
  }

  // The size a table of `size` slots grows to: ROUNDINGUPPOWER2(INT(1.5 size)) in single
  // precision; tables of 0 or 1 slot stay as they are.
  static std::int32_t next_size(std::int32_t size) {
    if (size <= 1) return size;
    return ROUNDINGUPPOWER2(static_cast<std::int32_t>(1.5f * static_cast<float>(size)));
  }

  // Places entry e with the tag `tag` at the first empty slot of its walk in `id`, from the
  // probe slot `s` on; false when there is none.
  static bool place(SlotArray& id, Probes& probes, std::int32_t s, std::int32_t e,
                    std::uint32_t tag) {
    while (s != 0 && id[s] != 0) s = probes.next();
    if (s == 0) return false;
    id[s] = e;
    id.tag(s) = tag;
    return true;
  }

  // The slots of a table grown from `size` slots (which becomes the new size) holding entries
  // 1..n, each re-placed in entry order at the first empty slot of its walk, as re-adding the
  // distinct keys one by one does. The re-placement goes by the key's bits, so every entry keeps
  // its number and key also where the kind's equality would merge two (+0.0 and -0.0, NaN).
  // A re-placement that fails grows the new table in turn and tries once more.
  // Entries go in batches whose first probe slots are prefetched before any is placed, so that
  // their cache misses overlap; the placements keep entry order.
  static SlotArray regrow(const Table& t, std::int32_t& size, std::int32_t n) {
    if (size >= kMaxTableSize) fail_collisions();
    size = next_size(size);
    SlotArray id = new_slots(size);
    constexpr std::int32_t kBatch = 32;
    Words words[kBatch];
    Probes probes[kBatch];
    std::uint32_t hash[kBatch];
    std::int32_t first[kBatch];
    for (std::int32_t e0 = 1; e0 <= n;) {
      const std::int32_t m = n - e0 + 1 < kBatch ? n - e0 + 1 : kBatch;
      for (std::int32_t j = 0; j < m; ++j) {
        Tr::words(t.STORED.entry(e0 + j), t.STORED.width(), words[j]);
        hash[j] = first_hash(span_of(words[j]));
        probes[j] = Probes(size, span_of(words[j]), hash[j]);
        first[j] = probes[j].next();
        if (first[j] != 0) prefetch(id.data() + first[j]);
      }
      std::int32_t j = 0;
      while (j < m && place(id, probes[j], first[j], e0 + j, tag_of(hash[j]))) ++j;
      e0 += j;
      if (j == m) continue;
      // Entry e0 found no slot: the new table grows, and e0 takes its second walk there.
      id = regrow(t, size, e0 - 1);
      Probes again(size, span_of(words[j]), hash[j]);
      if (!place(id, again, again.next(), e0, tag_of(hash[j]))) fail_collisions();
      ++e0;
    }
    return id;
  }

  // Grows `t`, keeping every entry number and key; a table of 2^30 slots stops the run.
  static void grow(Table& t) {
    std::int32_t size = t.TABLESIZE;
    SlotArray id = regrow(t, size, t.FILLED);
    t.ID = std::move(id);
    t.TABLESIZE = size;
  }
};

}  // namespace tables_detail
