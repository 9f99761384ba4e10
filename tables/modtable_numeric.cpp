// Keyed tables: the integer, real and vector kinds, thin faces over the table engine.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "tables/modtable.hpp"
#include "tables/tableengine.hpp"

using tables_detail::SmallBuffer;
using tables_detail::TableEngine;
using tables_detail::Words;

namespace {

// The 32 bits of an integer or of a real's pattern.
template <class T>
std::int32_t word_of(T v) {
  // Keeps the bits instead of converting the value: the real 1.0 gives 1065353216, not 1, and 0.5
  // and 0.25 stay apart where a conversion would make both 0. An integer passes through unchanged.
  return std::bit_cast<std::int32_t>(v);
}

// One integer or real per key. The integer is hashed as the words v, 11, 305419896 and the real
// as its bit pattern alone, as HASHINT32_SCAL and HASHREAL32_SCAL do.
template <class TableT, class T>
struct ScalarKeys {
  using Table = TableT;
  using Elem = T;
  // For integers a differing tag proves a differing key, so the engine skips the comparison. For
  // reals the engine stores tag 0 in each slot and calls equal at each occupied slot of the walk.
  static constexpr bool kTagged = std::is_same_v<T, std::int32_t>;  // +0.0 equals -0.0
  static void words(const T* key, std::int32_t, Words& out) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
      // Adding, lookup and growth all take their words from here, so they agree on the walk. The
      // words choose the slot alone; the entry number comes from the order of adding.
      std::int32_t* w = out.resize(3);
      w[0] = *key;
      w[1] = 11;
      w[2] = DEFAULT_HASH_SEED;
    } else {
      out.resize(1)[0] = word_of(*key);
    }
  }
  // Equality goes by value while the hash goes by bits. A NaN equals nothing, itself included, so
  // each add of a NaN makes a new entry and a lookup of one gives -1 or -2.
  static bool equal(const T* stored, const T* key, std::int32_t) { return *stored == *key; }
};

// A vector of `width` integers or reals per key, hashed element by element (reals by their bit
// patterns) and equal when every pair of elements is.
template <class TableT, class T>
struct VectorKeys {
  using Table = TableT;
  using Elem = T;
  static constexpr bool kTagged = std::is_same_v<T, std::int32_t>;  // +0.0 equals -0.0
  static void words(const T* key, std::int32_t width, Words& out) {
    // Up to 16 words stay in the buffer's inline array; a wider key moves them to the heap.
    std::int32_t* w = out.resize(static_cast<std::size_t>(width));
    for (std::int32_t i = 0; i < width; ++i) w[i] = word_of(key[i]);
  }
  static bool equal(const T* stored, const T* key, std::int32_t width) {
    for (std::int32_t i = 0; i < width; ++i) {
      // One NaN element makes two vectors unequal, even when their bits match. With width 0 the
      // loop does not run and two keys count as equal.
      if (!(stored[i] == key[i])) return false;
    }
    return true;
  }
};

// Appends a key element as the listing writes it.
void append_key(std::string& record, std::int32_t v) {
  record += std::to_string(v);
}
void append_key(std::string& record, float v) {
  record += general_real(v);
}

// The operations of a scalar kind.
template <class Tr>
struct ScalarFace {
  using Table = typename Tr::Table;
  using T = typename Tr::Elem;
  using Engine = TableEngine<Tr>;

  // The width is fixed at 1. A missing INITSIZE is handed on as missing, and the engine then takes
  // 5000 before rounding up.
  static Table construct(std::optional<std::int32_t> INITSIZE) {
    Table t;
    Engine::construct(t, 1, INITSIZE);
    return t;
  }
  static T get(const Table& t, std::int32_t e) {
    const T* key = Engine::stored(t, e);
    // An entry number outside 1..FILLED gives zero, which looks the same as a stored key of zero.
    // With FILLED 3, both e = 0 and e = 4 give 0, so a caller that cares must check the number
    // first.
    return key ? *key : T{};
  }
  template <class Get>
  static void list(const Table& t, std::string_view FILENAME, Get get_key) {
    // The engine has already put the entry number in the record, so the lambda adds just a blank
    // and the key: entry 7 with key 42 becomes nine blanks, then "7 42".
    Engine::list(t, FILENAME, [&](std::string& record, std::int32_t e) {
      record += ' ';
      append_key(record, get_key(t, e));
    });
  }
  static void destroy(Table& t) {
    t.destroy_abstract();
    t.STORED.clear();
  }
};

// The operations of a vector kind: a key vector whose length is not the table's is refused
// before anything else.
template <class Tr>
struct VectorFace {
  using Table = typename Tr::Table;
  using T = typename Tr::Elem;
  using Engine = TableEngine<Tr>;

  // The key vector laid out contiguously, as STORED holds it.
  class Packed {
   public:
    // Reads C through its index operator because the engine hashes, compares and stores from a
    // plain pointer to adjacent elements. Callers match C.n with the table's width before building
    // one.
    explicit Packed(const KeyVector<T>& C) {
      T* p = buf_.resize(static_cast<std::size_t>(C.n));
      for (std::int32_t i = 0; i < C.n; ++i) p[i] = C[i];
    }
    // The pointer may lead into this object itself, so it lasts no longer than the Packed. A
    // temporary in a call's argument lives until that call returns, which is long enough; a
    // pointer kept beyond it would dangle.
    const T* data() const { return buf_.data(); }

   private:
    SmallBuffer<T, 16> buf_;
  };

  static Table construct(std::int32_t NCOL, std::optional<std::int32_t> INITSIZE) {
    Table t;
    Engine::construct(t, NCOL, INITSIZE);
    // Sized from the width STORED reports, hence after the engine's construct. That way get
    // returns the same length for a bad entry number as for a real one.
    t.ZEROS.assign(static_cast<std::size_t>(t.STORED.width()), T{});
    return t;
  }
  static void add(Table& t, const KeyVector<T>& C, std::int32_t* KEYINDEX, bool* ISNEW) {
    // With width 3 and a key of 2 elements, the outputs become -1 and false and the table is left
    // as it was, with no growth. Either output pointer may be null.
    if (C.n != t.STORED.width()) {
      if (KEYINDEX) *KEYINDEX = -1;
      if (ISNEW) *ISNEW = false;
      return;
    }
    Engine::add(t, Packed(C).data(), KEYINDEX, ISNEW);
  }
  static std::int32_t getindex(const Table& t, const KeyVector<T>& C) {
    if (C.n != t.STORED.width()) return -1;
    const std::int32_t e = Engine::getindex(t, Packed(C).data());
    // The engine tells an empty slot (-2) from used-up probes (-1); both become -1 here, the same
    // answer as for a wrong length. The scalar lookups hand both codes on.
    return e < 0 ? -1 : e;
  }
  static std::span<const T> get(const Table& t, std::int32_t e) {
    const T* key = Engine::stored(t, e);
    if (key == nullptr) return t.ZEROS;
    // A view into the table's own storage, not a copy, so it must not be used after the table is
    // destroyed. The same holds for the view of ZEROS above.
    return std::span<const T>(key, static_cast<std::size_t>(t.STORED.width()));
  }
  template <class Get>
  static void list(const Table& t, std::string_view FILENAME, Get get_key) {
    Engine::list(t, FILENAME, [&](std::string& record, std::int32_t e) {
      const std::span<const T> key = get_key(t, e);
      // Each element brings its own blank, so entry 2 with key (4, -5) ends in "2 4 -5".
      for (const T element : key) {
        record += ' ';
        append_key(record, element);
      }
    });
  }
  static void destroy(Table& t) {
    t.destroy_abstract();
    t.STORED.clear();
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<T>().swap(t.ZEROS);
  }
};

using IntFace = ScalarFace<ScalarKeys<TABLEINT32_T, std::int32_t>>;
using RealFace = ScalarFace<ScalarKeys<TABLEREAL32_T, float>>;
using ArrIntFace = VectorFace<VectorKeys<TABLE_ARRINT32_T, std::int32_t>>;
using ArrRealFace = VectorFace<VectorKeys<TABLE_ARRREAL32_T, float>>;

}  // namespace

// ---- General real form ------------------------------------------------------------------------

// The value is rounded once to 7 significant digits (nearest, ties to even on the exact value);
// the decimal exponent of the rounded value chooses the notation.
std::string general_real(float v) {
  // NaN and infinity leave first, because the slicing below relies on a digit, a point and six
  // more digits.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  char buf[32];
  // Widening a float to double is exact, so this is the one rounding. The text takes 12
  // characters, well within the buffer. The sign is left out here to keep the digit positions
  // fixed.
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(v)),
                               std::chars_format::scientific, 6);
  // buf holds d.dddddde+XX.
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  // Drops the point: 12.5 is written 1.250000e+01 and gives "1250000" with x = 1.
  const std::string digits = std::string(1, s[0]) + std::string(s.substr(2, 6));
  int x = 0;
  const std::string_view exponent = s.substr(s.find('e') + 1);
  // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
  std::from_chars(exponent.data() + (exponent[0] == '+' ? 1 : 0), exponent.data() + exponent.size(),
                  x);
  // signbit also sees the sign of negative zero, which comes out as "-0.000000".
  std::string out = std::signbit(v) ? "-" : "";
  // Plain notation covers rounded values from 0.1 up to below 10000000: 0.5 gives "0.5000000" and
  // 12.5 gives "12.50000".
  if (v == 0.0f || (x >= -1 && x <= 6)) {
    if (x < 0) {
      out += "0." + digits;
    } else {
      // With x = 6 all seven digits stand before the point and nothing follows it: 1234567 gives
      // "1234567.".
      out += digits.substr(0, static_cast<std::size_t>(x) + 1) + "." +
             digits.substr(static_cast<std::size_t>(x) + 1);
    }
  } else {
    // Moving the point in front of the first digit raises the exponent by one: 0.05 has x = -2 and
    // gives "0.5000000E-01", and 10000000 has x = 7 and gives "0.1000000E+08".
    const int e = x + 1;
    out += "0." + digits + "E" + (e < 0 ? "-" : "+");
    const int a = std::abs(e);
    // Two digits are enough, since the smallest float, near 1.4E-45, gives e = -44 and the largest
    // gives 39.
    out += static_cast<char>('0' + a / 10);
    out += static_cast<char>('0' + a % 10);
  }
  return out;
}

// ---- Integer keys -----------------------------------------------------------------------------

void TABLEINT32_T::destroy() {
  DESTROY_TABLEINT32_T(*this);
}
void TABLEINT32_T::writetable(std::string_view FILENAME) const {
  WRITETABLE_TABLEINT32_T(*this, FILENAME);
}
TABLEINT32_T CONSTRUCTOR_TABLEINT32_T(std::optional<std::int32_t> INITSIZE) {
  return IntFace::construct(INITSIZE);
}
void ADD_TABLEINT32_T(TABLEINT32_T& THIS, std::int32_t key, std::int32_t* KEYINDEX, bool* ISNEW) {
  // The address of the by-value parameter serves as a key of width 1; it is valid for the length
  // of the call.
  IntFace::Engine::add(THIS, &key, KEYINDEX, ISNEW);
}
std::int32_t GETINDEX_TABLEINT32_T(const TABLEINT32_T& THIS, std::int32_t key) {
  // Gives the engine's codes unchanged: -2 when the walk met an empty slot, -1 when the probes ran
  // out.
  return IntFace::Engine::getindex(THIS, &key);
}
std::int32_t GET_TABLEINT32_T(const TABLEINT32_T& THIS, std::int32_t e) {
  return IntFace::get(THIS, e);
}
void WRITETABLE_TABLEINT32_T(const TABLEINT32_T& THIS, std::string_view FILENAME) {
  // Listing reads each key through the public getter, so the file shows what a caller of that
  // getter would see.
  IntFace::list(THIS, FILENAME, GET_TABLEINT32_T);
}
void DESTROY_TABLEINT32_T(TABLEINT32_T& THIS) {
  IntFace::destroy(THIS);
}
void DESTROY_TABLEINT32_T_SCAL(TABLEINT32_T& THIS) {
  DESTROY_TABLEINT32_T(THIS);
}
void DESTROY_TABLEINT32_T_ARRAY1(std::span<TABLEINT32_T> THIS) {
  for (TABLEINT32_T& t : THIS) DESTROY_TABLEINT32_T(t);
}

// ---- Real keys --------------------------------------------------------------------------------

void TABLEREAL32_T::destroy() {
  DESTROY_TABLEREAL32_T(*this);
}
void TABLEREAL32_T::writetable(std::string_view FILENAME) const {
  WRITETABLE_TABLEREAL32_T(*this, FILENAME);
}
TABLEREAL32_T CONSTRUCTOR_TABLEREAL32_T(std::optional<std::int32_t> INITSIZE) {
  return RealFace::construct(INITSIZE);
}
void ADD_TABLEREAL32_T(TABLEREAL32_T& THIS, float key, std::int32_t* KEYINDEX, bool* ISNEW) {
  // +0.0 and -0.0 hash differently and so start separate walks. They share an entry when the
  // second walk meets the first key, and otherwise get one each.
  RealFace::Engine::add(THIS, &key, KEYINDEX, ISNEW);
}
std::int32_t GETINDEX_TABLEREAL32_T(const TABLEREAL32_T& THIS, float key) {
  return RealFace::Engine::getindex(THIS, &key);
}
float GET_TABLEREAL32_T(const TABLEREAL32_T& THIS, std::int32_t e) {
  return RealFace::get(THIS, e);
}
void WRITETABLE_TABLEREAL32_T(const TABLEREAL32_T& THIS, std::string_view FILENAME) {
  RealFace::list(THIS, FILENAME, GET_TABLEREAL32_T);
}
void DESTROY_TABLEREAL32_T(TABLEREAL32_T& THIS) {
  RealFace::destroy(THIS);
}
void DESTROY_TABLEREAL32_T_SCAL(TABLEREAL32_T& THIS) {
  DESTROY_TABLEREAL32_T(THIS);
}
void DESTROY_TABLEREAL32_T_ARRAY1(std::span<TABLEREAL32_T> THIS) {
  for (TABLEREAL32_T& t : THIS) DESTROY_TABLEREAL32_T(t);
}

// ---- Integer vectors --------------------------------------------------------------------------

void TABLE_ARRINT32_T::destroy() {
  DESTROY_TABLE_ARRINT32_T(*this);
}
void TABLE_ARRINT32_T::writetable(std::string_view FILENAME) const {
  WRITETABLE_TABLE_ARRINT32_T(*this, FILENAME);
}
TABLE_ARRINT32_T CONSTRUCTOR_TABLE_ARRINT32_T(std::int32_t NCOL,
                                              std::optional<std::int32_t> INITSIZE) {
  return ArrIntFace::construct(NCOL, INITSIZE);
}
void ADD_TABLE_ARRINT32_T(TABLE_ARRINT32_T& THIS, KeyVector<std::int32_t> C, std::int32_t* KEYINDEX,
                          bool* ISNEW) {
  // Unlike the scalar add, this can decline a key, so a caller should look at KEYINDEX for -1 when
  // lengths may differ.
  ArrIntFace::add(THIS, C, KEYINDEX, ISNEW);
}
std::int32_t GETINDEX_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, KeyVector<std::int32_t> C) {
  return ArrIntFace::getindex(THIS, C);
}
std::span<const std::int32_t> GET_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, std::int32_t e) {
  return ArrIntFace::get(THIS, e);
}
void WRITETABLE_TABLE_ARRINT32_T(const TABLE_ARRINT32_T& THIS, std::string_view FILENAME) {
  ArrIntFace::list(THIS, FILENAME, GET_TABLE_ARRINT32_T);
}
void DESTROY_TABLE_ARRINT32_T(TABLE_ARRINT32_T& THIS) {
  ArrIntFace::destroy(THIS);
}
void DESTROY_TABLE_ARRINT32_T_SCAL(TABLE_ARRINT32_T& THIS) {
  DESTROY_TABLE_ARRINT32_T(THIS);
}
void DESTROY_TABLE_ARRINT32_T_ARRAY1(std::span<TABLE_ARRINT32_T> THIS) {
  for (TABLE_ARRINT32_T& t : THIS) DESTROY_TABLE_ARRINT32_T(t);
}

// ---- Real vectors -----------------------------------------------------------------------------

void TABLE_ARRREAL32_T::destroy() {
  DESTROY_TABLE_ARRREAL32_T(*this);
}
void TABLE_ARRREAL32_T::writetable(std::string_view FILENAME) const {
  WRITETABLE_TABLE_ARRREAL32_T(*this, FILENAME);
}
TABLE_ARRREAL32_T CONSTRUCTOR_TABLE_ARRREAL32_T(std::int32_t NCOL,
                                                std::optional<std::int32_t> INITSIZE) {
  return ArrRealFace::construct(NCOL, INITSIZE);
}
void ADD_TABLE_ARRREAL32_T(TABLE_ARRREAL32_T& THIS, KeyVector<float> C, std::int32_t* KEYINDEX,
                           bool* ISNEW) {
  ArrRealFace::add(THIS, C, KEYINDEX, ISNEW);
}
std::int32_t GETINDEX_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, KeyVector<float> C) {
  return ArrRealFace::getindex(THIS, C);
}
std::span<const float> GET_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, std::int32_t e) {
  return ArrRealFace::get(THIS, e);
}
void WRITETABLE_TABLE_ARRREAL32_T(const TABLE_ARRREAL32_T& THIS, std::string_view FILENAME) {
  ArrRealFace::list(THIS, FILENAME, GET_TABLE_ARRREAL32_T);
}
void DESTROY_TABLE_ARRREAL32_T(TABLE_ARRREAL32_T& THIS) {
  ArrRealFace::destroy(THIS);
}
void DESTROY_TABLE_ARRREAL32_T_SCAL(TABLE_ARRREAL32_T& THIS) {
  DESTROY_TABLE_ARRREAL32_T(THIS);
}
void DESTROY_TABLE_ARRREAL32_T_ARRAY1(std::span<TABLE_ARRREAL32_T> THIS) {
  for (TABLE_ARRREAL32_T& t : THIS) DESTROY_TABLE_ARRREAL32_T(t);
}
