// Keyed tables: open addressing with a bounded probe sequence; each distinct key gets an entry
// number 1, 2, 3, ... in order of first insertion, which never changes, also when the table
// grows. Five kinds: text keys of a fixed length, integer keys, real keys, and vectors of
// integers or reals of a fixed length.
//
// Bound operations. Every kind binds the same eight operations in the same order: 0 its own
// destroy, 1 the base destroy, 2 FILLED, 3 TABLESIZE, 4 its ADD, 5 its GET, 6 its GETINDEX,
// 7 its listing. Slots 0 to 3 and 7 have one signature in all kinds and are the virtual
// functions of TABLEABSTRAT_T below, in that order; slots 4 to 6 take the kind's own key type
// and are the kind's named functions (ADD_..., GET_..., GETINDEX_...). Callers name the
// operations directly; the destroy calls the base destroy through slot 1 and the listing fetches
// its keys through the kind's GET.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/entrystore.hpp"

// One slot of a table: the entry number of the key in it (0 when the slot is empty) and the
// key's tag, the hash of its first probe. A probe compares the tags before it reads a stored
// key, so that passing over another key costs no read of that key.
struct TableSlot {
  std::int32_t entry = 0;
  std::uint32_t tag = 0;
};

// The slots 1..size of a table (element 0 unused); indexing gives the entry number of a slot.
class SlotArray {
 public:
  SlotArray() = default;
  // Slots 0..size, all empty; none when size < 1.
  explicit SlotArray(std::int32_t size)
      : slots_(size > 0 ? static_cast<std::size_t>(size) + 1 : 0) {}
  // The entry number in slot s.
  std::int32_t& operator[](std::size_t s) { return slots_[s].entry; }
  std::int32_t operator[](std::size_t s) const { return slots_[s].entry; }
  // The tag of slot s.
  std::uint32_t& tag(std::size_t s) { return slots_[s].tag; }
  std::uint32_t tag(std::size_t s) const { return slots_[s].tag; }
  TableSlot* data() { return slots_.data(); }
  const TableSlot* data() const { return slots_.data(); }
  // Number of elements, slot 0 included (0 for a table without slots).
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  // True when the entry numbers, element by element, are those of `entries`.
  friend bool operator==(const SlotArray& a, const std::vector<std::int32_t>& entries) {
    if (a.slots_.size() != entries.size()) return false;
    for (std::size_t s = 0; s < entries.size(); ++s) {
      if (a.slots_[s].entry != entries[s]) return false;
    }
    return true;
  }

 private:
  std::vector<TableSlot> slots_;
};

// Fields shared by every table kind (the abstract base, never a table by itself).
struct TABLEABSTRAT_T {
  std::int32_t FILLED = 0;     // keys stored, also the highest entry number
  std::int32_t TABLESIZE = 0;  // slots, a power of two
  SlotArray ID;                // 1..TABLESIZE: entry number in each slot, 0 when empty

  TABLEABSTRAT_T() = default;
  TABLEABSTRAT_T(const TABLEABSTRAT_T&) = default;
  TABLEABSTRAT_T(TABLEABSTRAT_T&&) = default;
  TABLEABSTRAT_T& operator=(const TABLEABSTRAT_T&) = default;
  TABLEABSTRAT_T& operator=(TABLEABSTRAT_T&&) = default;
  virtual ~TABLEABSTRAT_T() = default;

  // Slot 0: the kind's destroy, which leaves the never-constructed state.
  virtual void destroy() = 0;
  // Slot 1: the base destroy (DESTROY_TABLEABSTRACT_T).
  virtual void destroy_abstract();
  // Slot 2: FILLED (GETFILLED_TABLEABSTRACT_T).
  virtual std::int32_t getfilled() const;
  // Slot 3: TABLESIZE (GETSIZE_TABLEABSTRACT_T).
  virtual std::int32_t getsize() const;
  // Slot 7: the kind's listing of every entry to the file FILENAME.
  virtual void writetable(std::string_view FILENAME) const = 0;
};

// Clears FILLED and TABLESIZE and releases ID.
void DESTROY_TABLEABSTRACT_T(TABLEABSTRAT_T& THIS);
// The number of keys stored.
std::int32_t GETFILLED_TABLEABSTRACT_T(const TABLEABSTRAT_T& THIS);
// The number of slots.
std::int32_t GETSIZE_TABLEABSTRACT_T(const TABLEABSTRAT_T& THIS);

// ---------------------------------------------------------------------------------------------
// Text keys of LENKEY characters (the length of every stored key). A key is taken as its first
// LENKEY characters, blank-padded: trailing blanks never matter, and characters beyond LENKEY
// are dropped before it is hashed, compared and stored.
struct TABLECHAR_T final : TABLEABSTRAT_T {
  EntryStore<char> STORED;  // key of entry e, for e = 1..FILLED
  std::string BLANKS;       // LENKEY blanks: the key of every entry number above FILLED

  void destroy() override;
  void writetable(std::string_view FILENAME) const override;
};

// A new text-key table with keys of LENKEY characters and ROUNDINGUPPOWER2(INITSIZE) slots
// (INITSIZE 5000 when absent, so 8192 slots).
TABLECHAR_T CONSTRUCTOR_TABLECHAR_T(std::int32_t LENKEY,
                                    std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key or finds it; KEYINDEX and ISNEW are set only when given. Stops the run with
// "too many collisions" (status 128) when the key finds no slot even after a growth.
void ADD_TABLECHAR_T(TABLECHAR_T& THIS, std::string_view key, std::int32_t* KEYINDEX = nullptr,
                     bool* ISNEW = nullptr);
// The entry number of the key; -2 (empty slot met) or -1 (probes used up) when it is absent.
std::int32_t GETINDEX_TABLECHAR_T(const TABLECHAR_T& THIS, std::string_view key);

// How far the walk of a key has been fetched ahead of its lookup: the table size it was
// fetched for (0 when the fetching is over), the probes fetched and the slot of the last one.
struct ProbeAhead {
  std::int32_t size = 0;
  std::int32_t probes = 0;
  std::int32_t slot = 0;
};

// A text key made ready for the text-key tables of one key length: its stored form, the words
// that every probe hashes and the hash of its first probe, computed once. A reader prepares
// keys ahead, fetches their walks step by step, then adds them one by one in its own order.
class PreparedTextKey {
 public:
  ProbeAhead ahead;  // the fetching of the key's walk (prefetch_walk, prefetch_step)

  PreparedTextKey() = default;
  PreparedTextKey(const PreparedTextKey& other) { *this = other; }
  PreparedTextKey& operator=(const PreparedTextKey& other);
  // Makes `key` ready for tables whose keys have `width` characters (cut or blank-padded).
  void assign(std::string_view key, std::int32_t width);
  // The key in its stored form.
  std::string_view stored() const {
    return {long_.empty() ? short_ : long_.data(), static_cast<std::size_t>(width_)};
  }
  // The words hashed at every probe.
  std::span<const std::int32_t> words() const {
    return {long_.empty() ? short_words_ : long_words_.data(), static_cast<std::size_t>(nwords_)};
  }
  // The hash of the first probe, which is also the key's tag.
  std::uint32_t first_hash() const { return first_; }

 private:
  // Keys up to kShort characters are held in the object itself, so that a batch of prepared
  // keys is one block of memory.
  static constexpr std::int32_t kShort = 32;
  char short_[kShort] = {};
  std::int32_t short_words_[kShort / 4] = {};
  std::string long_;  // the stored form of a longer key
  std::vector<std::int32_t> long_words_;
  std::int32_t width_ = 0;
  std::int32_t nwords_ = 0;
  std::uint32_t first_ = 0;
};

// Adds the prepared key or finds it, exactly as ADD_TABLECHAR_T with its text.
void ADD_TABLECHAR_T(TABLECHAR_T& THIS, const PreparedTextKey& key,
                     std::int32_t* KEYINDEX = nullptr, bool* ISNEW = nullptr);
// Starts fetching the key's walk: asks the memory system for its first slot. Changes nothing
// but key.ahead.
void prefetch_walk(const TABLECHAR_T& THIS, PreparedTextKey& key);
// Goes one step further with the fetching, reading the slot fetched last: asks for the stored
// key in it when its tag is the key's, else for the next slot of the walk; ends at an empty
// slot, at the end of the probes, or when the table has grown. Changes nothing but key.ahead.
void prefetch_step(const TABLECHAR_T& THIS, PreparedTextKey& key);
// The key of entry number e (LENKEY characters); blanks above FILLED. The view lasts until the
// next ADD or destroy.
std::string_view GET_TABLECHAR_T(const TABLECHAR_T& THIS, std::int32_t e);
// Lists every entry to FILENAME (opened as new or old): entry number in 10 columns, a blank,
// the key with its trailing blanks.
void WRITETABLE_TABLECHAR_T(const TABLECHAR_T& THIS, std::string_view FILENAME);
// Returns the table to the never-constructed state.
void DESTROY_TABLECHAR_T(TABLECHAR_T& THIS);
// Destroys one table.
void DESTROY_TABLECHAR_T_SCAL(TABLECHAR_T& THIS);
// Destroys each table of an array, in ascending order.
void DESTROY_TABLECHAR_T_ARRAY1(std::span<TABLECHAR_T> THIS);

// ---------------------------------------------------------------------------------------------
// Integer keys, each stored as it is given.
struct TABLEINT32_T final : TABLEABSTRAT_T {
  EntryStore<std::int32_t> STORED;  // key of entry e, for e = 1..FILLED

  void destroy() override;
  void writetable(std::string_view FILENAME) const override;
};

// A new integer-key table with ROUNDINGUPPOWER2(INITSIZE or 5000) slots.
TABLEINT32_T CONSTRUCTOR_TABLEINT32_T(std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key or finds it; as ADD_TABLECHAR_T.
void ADD_TABLEINT32_T(TABLEINT32_T& THIS, std::int32_t key, std::int32_t* KEYINDEX = nullptr,
                      bool* ISNEW = nullptr);
// The entry number of the key; -2 or -1 when it is absent, as GETINDEX_TABLECHAR_T.
std::int32_t GETINDEX_TABLEINT32_T(const TABLEINT32_T& THIS, std::int32_t key);
// The key of entry number e; 0 above FILLED.
std::int32_t GET_TABLEINT32_T(const TABLEINT32_T& THIS, std::int32_t e);
// Lists every entry to FILENAME: entry number in 10 columns, a blank, the key in decimal.
void WRITETABLE_TABLEINT32_T(const TABLEINT32_T& THIS, std::string_view FILENAME);
// Returns the table to the never-constructed state.
void DESTROY_TABLEINT32_T(TABLEINT32_T& THIS);
// Destroys one table.
void DESTROY_TABLEINT32_T_SCAL(TABLEINT32_T& THIS);
// Destroys each table of an array, in ascending order.
void DESTROY_TABLEINT32_T_ARRAY1(std::span<TABLEINT32_T> THIS);

// ---------------------------------------------------------------------------------------------
// Single-precision real keys, stored bit for bit and compared by floating-point equality: +0.0
// equals -0.0 but hashes apart from it, and a NaN equals nothing, so each NaN added is a new
// entry.
struct TABLEREAL32_T final : TABLEABSTRAT_T {
  EntryStore<float> STORED;  // key of entry e, for e = 1..FILLED

  void destroy() override;
  void writetable(std::string_view FILENAME) const override;
};

// A new real-key table with ROUNDINGUPPOWER2(INITSIZE or 5000) slots.
TABLEREAL32_T CONSTRUCTOR_TABLEREAL32_T(std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key or finds it; as ADD_TABLECHAR_T.
void ADD_TABLEREAL32_T(TABLEREAL32_T& THIS, float key, std::int32_t* KEYINDEX = nullptr,
                       bool* ISNEW = nullptr);
// The entry number of the key; -2 or -1 when it is absent, as GETINDEX_TABLECHAR_T.
std::int32_t GETINDEX_TABLEREAL32_T(const TABLEREAL32_T& THIS, float key);
// The key of entry number e; +0.0 above FILLED.
float GET_TABLEREAL32_T(const TABLEREAL32_T& THIS, std::int32_t e);
// Lists every entry to FILENAME: entry number in 10 columns, a blank, the key in the general
// form with 7 significant digits (NaN, Inf, -Inf, and -0.000000 for a negative zero).
void WRITETABLE_TABLEREAL32_T(const TABLEREAL32_T& THIS, std::string_view FILENAME);
// Returns the table to the never-constructed state.
void DESTROY_TABLEREAL32_T(TABLEREAL32_T& THIS);
// Destroys one table.
void DESTROY_TABLEREAL32_T_SCAL(TABLEREAL32_T& THIS);
// Destroys each table of an array, in ascending order.
void DESTROY_TABLEREAL32_T_ARRAY1(std::span<TABLEREAL32_T> THIS);

// ---------------------------------------------------------------------------------------------
// A key vector C: n elements, element i (from 0) at first[i * stride]; made from a contiguous
// array, or with a stride.
template <class T>
struct KeyVector {
  const T* first = nullptr;
  std::int32_t n = 0;
  std::ptrdiff_t stride = 1;

  KeyVector(const T* first_element, std::int32_t count, std::ptrdiff_t step = 1)
      : first(first_element), n(count), stride(step) {}
  KeyVector(std::span<const T> c) : first(c.data()), n(static_cast<std::int32_t>(c.size())) {}
  KeyVector(const std::vector<T>& c) : KeyVector(std::span<const T>(c)) {}
  // Element i, from 0.
  T operator[](std::int32_t i) const { return first[i * stride]; }
};

// Vectors of NCOL integers (NCOL the width of STORED; a negative NCOL gives 0).
struct TABLE_ARRINT32_T final : TABLEABSTRAT_T {
  EntryStore<std::int32_t> STORED;  // key vector of entry e, for e = 1..FILLED
  std::vector<std::int32_t> ZEROS;  // NCOL zeros: the key of every entry number above FILLED

  void destroy() override;
  void writetable(std::string_view FILENAME) const override;
};

// A new vector-key table for vectors of NCOL integers with ROUNDINGUPPOWER2(INITSIZE or 5000)
// slots.
TABLE_ARRINT32_T CONSTRUCTOR_TABLE_ARRINT32_T(std::int32_t NCOL,
                                              std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key vector or finds it, as ADD_TABLECHAR_T; a vector whose length is not NCOL
// changes nothing and sets KEYINDEX -1 and ISNEW false (when given).
void ADD_TABLE_ARRINT32_T(TABLE_ARRINT32_T& THIS, KeyVector<std::int32_t> C,
                          std::int32_t* KEYINDEX = nullptr, bool* ISNEW = nullptr);
// The entry number of the key vector; -1 for every miss, a wrong length included.
std::int32_t GETINDEX_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, KeyVector<std::int32_t> C);
// The key vector of entry number e (NCOL elements); zeros above FILLED. The view lasts until
// the next ADD or destroy.
std::span<const std::int32_t> GET_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, std::int32_t e);
// Lists every entry to FILENAME: entry number in 10 columns, then a blank and each element.
void WRITETABLE_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, std::string_view FILENAME);
// Returns the table to the never-constructed state.
void DESTROY_TABLE_ARRINT32_T(TABLE_ARRINT32_T& THIS);
// Destroys one table.
void DESTROY_TABLE_ARRINT32_T_SCAL(TABLE_ARRINT32_T& THIS);
// Destroys each table of an array, in ascending order.
void DESTROY_TABLE_ARRINT32_T_ARRAY1(std::span<TABLE_ARRINT32_T> THIS);

// Vectors of NCOL single-precision reals, stored bit for bit; elements compare by
// floating-point equality, so a vector with a NaN element is a new entry at every ADD.
struct TABLE_ARRREAL32_T final : TABLEABSTRAT_T {
  EntryStore<float> STORED;  // key vector of entry e, for e = 1..FILLED
  std::vector<float> ZEROS;  // NCOL positive zeros: the key of every entry number above FILLED

  void destroy() override;
  void writetable(std::string_view FILENAME) const override;
};

// A new vector-key table for vectors of NCOL reals with ROUNDINGUPPOWER2(INITSIZE or 5000) slots.
TABLE_ARRREAL32_T CONSTRUCTOR_TABLE_ARRREAL32_T(
    std::int32_t NCOL, std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key vector or finds it, as ADD_TABLE_ARRINT32_T.
void ADD_TABLE_ARRREAL32_T(TABLE_ARRREAL32_T& THIS, KeyVector<float> C,
                           std::int32_t* KEYINDEX = nullptr, bool* ISNEW = nullptr);
// The entry number of the key vector; -1 for every miss, a wrong length included.
std::int32_t GETINDEX_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, KeyVector<float> C);
// The key vector of entry number e (NCOL elements); positive zeros above FILLED. The view lasts
// until the next ADD or destroy.
std::span<const float> GET_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, std::int32_t e);
// Lists every entry to FILENAME: entry number in 10 columns, then a blank and each element in
// the general real form.
void WRITETABLE_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, std::string_view FILENAME);
// Returns the table to the never-constructed state.
void DESTROY_TABLE_ARRREAL32_T(TABLE_ARRREAL32_T& THIS);
// Destroys one table.
void DESTROY_TABLE_ARRREAL32_T_SCAL(TABLE_ARRREAL32_T& THIS);
// Destroys each table of an array, in ascending order.
void DESTROY_TABLE_ARRREAL32_T_ARRAY1(std::span<TABLE_ARRREAL32_T> THIS);

// A real in the listing's general form: 7 significant digits, fixed notation for 0 and for
// magnitudes from 0.1 to below 10000000, else 0.dddddddE+xx; NaN, Inf, -Inf; a negative zero
// keeps its minus sign.
std::string general_real(float v);
