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

// Fields shared by every table kind (the abstract base, never a table by itself).
struct TABLEABSTRAT_T {
  std::int32_t FILLED = 0;       // keys stored, also the highest entry number
  std::int32_t TABLESIZE = 0;    // slots, a power of two
  std::vector<std::int32_t> ID;  // 1..TABLESIZE: entry number in each slot, 0 when empty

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
