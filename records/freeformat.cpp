// Free-format reads and writes.
#include "records/freeformat.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "records/error.hpp"
#include "records/text.hpp"

namespace rec {

namespace {

// ---- character classes ----------------------------------------------------------------------

constexpr unsigned char kBlank = 1;      // blank or tab
constexpr unsigned char kEndsValue = 2;  // blank, tab, comma, slash: ends a plain value
constexpr unsigned char kSpecial = 4;    // comma, slash, quote, digit: not a plain value's start

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> c{};
  c[' '] = c['\t'] = kBlank | kEndsValue;
  c[','] = c['/'] = kEndsValue | kSpecial;
  c['\''] = c['"'] = kSpecial;
  for (int d = '0'; d <= '9'; ++d) c[d] = kSpecial;
  return c;
}
constexpr std::array<unsigned char, 256> kClass = make_classes();

inline bool is_blank(char c) {
  return kClass[static_cast<unsigned char>(c)] & kBlank;
}
inline bool ends_value(char c) {
  return kClass[static_cast<unsigned char>(c)] & kEndsValue;
}
inline bool starts_special(char c) {
  return kClass[static_cast<unsigned char>(c)] & kSpecial;
}
inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_quote(char c) {
  return c == '\'' || c == '"';
}

// Bytes of `w` equal to a blank, tab, comma or slash, as the high bit of each byte; the lowest
// set bit is exact (the borrow can only flag bytes above a true match).
inline std::uint64_t value_end_bytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return zero(w ^ (kOnes * ' ')) | zero(w ^ (kOnes * '\t')) | zero(w ^ (kOnes * ',')) |
         zero(w ^ (kOnes * '/'));
}

// The position of the first blank, tab, comma or slash at or after `pos`, or the record end;
// eight bytes at a time where the byte order allows it.
inline std::size_t value_end(std::string_view rec, std::size_t pos) {
  const char* p = rec.data();
  const std::size_t n = rec.size();
  if constexpr (std::endian::native == std::endian::little) {
    for (; pos + 8 <= n; pos += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + pos, 8);
      if (const std::uint64_t m = value_end_bytes(w))
        return pos + static_cast<std::size_t>(std::countr_zero(m) >> 3);
    }
  }
  while (pos < n && !ends_value(p[pos])) ++pos;
  return pos;
}

// The value as shown in an error report.
std::string quoted(std::string_view s) {
  std::string r;
  r.reserve(s.size() + 2);
  r.push_back('"');
  r.append(s);
  r.push_back('"');
  return r;
}

// ---- conversions of values to items ---------------------------------------------------------

enum class RealForm { Ok, Bad, TooLarge };

bool equals_ignoring_case(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Converts a value of real form to the nearest 64-bit value.
// Accepts: [sign] digits [. digits] | [sign] . digits, then optionally an exponent given by a
// letter E, D or Q (either case) with an optionally signed integer (no digits: exponent 0), or by
// a sign directly followed by digits; with `words`, also NaN and [sign] Inf / Infinity.
// Leaves `out` untouched unless the result is Ok; a value below the smallest one becomes 0.
RealForm parse_real(std::string_view s, bool words, double& out) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (words) {
    const std::string_view rest = s.substr(i);
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
      out = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
      return RealForm::Ok;
    }
    if (i == 0 && equals_ignoring_case(rest, "nan")) {
      out = std::numeric_limits<double>::quiet_NaN();
      return RealForm::Ok;
    }
  }
  const std::size_t int_begin = i;
  while (i < n && is_digit(s[i])) ++i;
  const std::string_view int_digits = s.substr(int_begin, i - int_begin);
  std::string_view frac_digits;
  if (i < n && s[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < n && is_digit(s[i])) ++i;
    frac_digits = s.substr(frac_begin, i - frac_begin);
  }
  if (int_digits.empty() && frac_digits.empty()) return RealForm::Bad;

  // Exponent, saturated far beyond any finite double so that it cannot overflow.
  constexpr long kExpCap = 1000000;
  long exponent = 0;
  if (i < n) {
    const char c = s[i];
    bool need_digit = false;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      ++i;
      if (i < n && (s[i] == '+' || s[i] == '-')) need_digit = true;
    } else if (c == '+' || c == '-') {
      need_digit = true;
    } else {
      return RealForm::Bad;
    }
    bool exp_negative = false;
    if (need_digit) exp_negative = s[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < n && is_digit(s[i])) {
      if (exponent < kExpCap) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (i != n || (need_digit && i == exp_begin)) return RealForm::Bad;
    if (exp_negative) exponent = -exponent;
  }

  // Normalised form for from_chars: [-]int.frac e exp (from_chars rounds correctly).
  std::array<char, 256> small;
  std::string big;
  const std::size_t need = int_digits.size() + frac_digits.size() + 16;
  char* buf = small.data();
  if (need > small.size()) {
    big.resize(need);
    buf = big.data();
  }
  char* p = buf;
  if (negative) *p++ = '-';
  if (int_digits.empty()) *p++ = '0';
  p = std::copy(int_digits.begin(), int_digits.end(), p);
  *p++ = '.';
  p = std::copy(frac_digits.begin(), frac_digits.end(), p);
  *p++ = 'e';
  p = std::to_chars(p, buf + need, exponent).ptr;

  double v = 0;
  const auto r = std::from_chars(buf, p, v, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small: decide by the decimal exponent of the first significant digit.
    long first = 0;  // position of the first non-zero digit, counted from the point
    bool found = false;
    for (std::size_t k = 0; k < int_digits.size() && !found; ++k)
      if (int_digits[k] != '0') first = static_cast<long>(int_digits.size() - k), found = true;
    for (std::size_t k = 0; k < frac_digits.size() && !found; ++k)
      if (frac_digits[k] != '0') first = -static_cast<long>(k), found = true;
    if (found && exponent + first > 0) return RealForm::TooLarge;
    out = negative ? -0.0 : 0.0;
    return RealForm::Ok;
  }
  if (r.ec != std::errc() || r.ptr != p) return RealForm::Bad;
  out = v;
  return RealForm::Ok;
}

// Converts an integer value: [sign] digits, or a real form cut toward zero.
bool parse_int(std::string_view s, std::int32_t& out, std::string& detail) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t begin = i;
  std::int64_t v = 0;
  constexpr std::int64_t kCap = std::int64_t{1} << 32;
  while (i < s.size() && is_digit(s[i])) {
    if (v < kCap) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == s.size() && i > begin) {
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
      detail = "integer value " + quoted(s) + " is outside the 32-bit range";
      return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
  }
  double d = 0;
  const RealForm form = parse_real(s, false, d);
  if (form == RealForm::Bad) {
    detail = quoted(s) + " is not an integer";
    return false;
  }
  if (form == RealForm::TooLarge || !(std::trunc(d) >= -2147483648.0) ||
      !(std::trunc(d) <= 2147483647.0)) {
    detail = "integer value " + quoted(s) + " is outside the 32-bit range";
    return false;
  }
  out = static_cast<std::int32_t>(std::trunc(d));
  return true;
}

// Places `v` into `dst` as a text of `n` characters: cut, or padded with blanks.
inline void put_text(std::string& dst, std::string_view v, std::size_t n) {
  if (dst.size() != n) dst.resize(n);
  char* d = dst.data();
  const char* src = v.data();
  const std::size_t k = v.size() < n ? v.size() : n;
  // Eight bytes at a time, the last block overlapping: IDs are short, and library calls for a
  // dozen bytes cost more than the copy.
  if (k >= 8) {
    std::size_t i = 0;
    for (; i + 8 < k; i += 8) std::memcpy(d + i, src + i, 8);
    std::memcpy(d + k - 8, src + k - 8, 8);
  } else {
    for (std::size_t i = 0; i < k; ++i) d[i] = src[i];
  }
  constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t i = k;
  for (; i + 8 <= n; i += 8) std::memcpy(d + i, kBlanks, 8);
  if (i < n && n >= 8 && n - 8 >= k) {
    std::memcpy(d + n - 8, kBlanks, 8);
  } else {
    for (; i < n; ++i) d[i] = ' ';
  }
}

// Places the value `v` into `item`; false with `detail` set when it cannot be converted.
bool assign(const Item& item, std::string_view v, bool was_quoted, std::string& detail) {
  switch (item.kind) {
    case Item::Text:
      put_text(*static_cast<std::string*>(item.target), v, item.len);
      return true;
    case Item::Int:
      if (was_quoted) {
        detail = "quoted value " + quoted(v) + " where an integer is expected";
        return false;
      }
      return parse_int(v, *static_cast<std::int32_t*>(item.target), detail);
    case Item::Real: {
      if (was_quoted) {
        detail = "quoted value " + quoted(v) + " where a real number is expected";
        return false;
      }
      const RealForm form = parse_real(v, true, *static_cast<double*>(item.target));
      if (form == RealForm::Bad) detail = quoted(v) + " is not a real number";
      if (form == RealForm::TooLarge) detail = "real value " + quoted(v) + " is too large";
      return form == RealForm::Ok;
    }
  }
  return false;
}

// ---- the scan over records ------------------------------------------------------------------

// Records of one read: those of a stream, or a text variable as the only record.
struct Source {
  InStream* in;
  std::string_view rec;
  std::size_t pos = 0;

  // Moves to the next record; false when there is none.
  bool next() {
    if (!in || !in->next_record(rec)) return false;
    pos = 0;
    return true;
  }
};

ReadResult error(std::string detail) {
  return {ReadStatus::Error, std::move(detail)};
}

// The status of a read that ran out of records.
ReadResult out_of_records(const Source& src) {
  if (src.in && src.in->read_error()) return error("read error");
  return {ReadStatus::End, {}};
}

// Reads a quoted value whose opening mark is at src.pos; leaves src.pos after the closing mark.
// `value` views the record where possible, else `scratch` (doubled marks, continued records).
bool read_quoted(Source& src, std::string& scratch, std::string_view& value) {
  const char mark = src.rec[src.pos++];
  bool in_scratch = false;
  scratch.clear();
  for (;;) {
    const std::size_t e = src.rec.find(mark, src.pos);
    if (e == std::string_view::npos) {
      // Not closed in this record: goes on in the next one, the record end adding nothing.
      scratch.append(src.rec.substr(src.pos));
      in_scratch = true;
      if (!src.next()) return false;
      continue;
    }
    if (e + 1 < src.rec.size() && src.rec[e + 1] == mark) {
      scratch.append(src.rec.substr(src.pos, e + 1 - src.pos));
      in_scratch = true;
      src.pos = e + 2;
      continue;
    }
    if (in_scratch) {
      scratch.append(src.rec.substr(src.pos, e - src.pos));
      value = scratch;
    } else {
      value = src.rec.substr(src.pos, e - src.pos);
    }
    src.pos = e + 1;
    return true;
  }
}

// Every item of a read, filled in order.
struct AllItems {
  std::span<const Item> items;

  std::size_t size() const { return items.size(); }
  // Fills item k with a plain value.
  bool plain(std::size_t k, std::string_view v, std::string& detail) const {
    const Item& item = items[k];
    if (item.kind == Item::Text) {
      put_text(*static_cast<std::string*>(item.target), v, item.len);
      return true;
    }
    return assign(item, v, false, detail);
  }
  // Fills items k to k + n - 1 with one value.
  bool repeated(std::size_t k, std::size_t n, std::string_view v, bool was_quoted,
                std::string& detail) const {
    for (std::size_t r = 0; r < n; ++r)
      if (!assign(items[k + r], v, was_quoted, detail)) return false;
    return true;
  }
};

// The values of a read of `count` items of which only some are kept: value k (from 0) fills
// the kept items of position k + 1 and is otherwise passed over, neither stored nor converted.
struct KeptItems {
  std::size_t count;
  std::span<const KeptItem> kept;  // positions ascending
  std::size_t next = 0;            // the first kept item not yet reached

  std::size_t size() const { return count; }
  bool plain(std::size_t k, std::string_view v, std::string& detail) {
    return repeated(k, 1, v, false, detail);
  }
  bool repeated(std::size_t k, std::size_t n, std::string_view v, bool was_quoted,
                std::string& detail) {
    // Kept items behind k were passed by null values.
    while (next < kept.size() && kept[next].position <= k) ++next;
    for (; next < kept.size() && kept[next].position <= k + n; ++next)
      if (!assign(kept[next].item, v, was_quoted, detail)) return false;
    return true;
  }
};

// Contract: `src` is at the start of the read's first record (or of the text variable); items
// are filled in order; null values, a slash and items not reached leave items unchanged; the
// read stops at the position after the value that filled the last item. The common value, a
// plain one that does not start with a digit, takes the short path at the top of the loop.
// `Items` is AllItems or KeptItems: how many values the read takes and where each one goes.
template <class Items>
ReadResult scan(Source& src, Items& items) {
  std::string scratch;  // only used by quoted values that need copying
  std::string detail;
  std::size_t k = 0;
  bool comma_ends_value = false;  // a comma now ends the value before it rather than being null
  const std::size_t count = items.size();
  std::string_view rec = src.rec;
  std::size_t pos = src.pos;
  while (k < count) {
    while (pos < rec.size() && is_blank(rec[pos])) ++pos;
    if (pos == rec.size()) {
      if (!src.next()) return out_of_records(src);
      rec = src.rec;
      pos = 0;
      continue;
    }
    const char c = rec[pos];
    if (!starts_special(c)) {
      const std::size_t e = value_end(rec, pos);
      if (!items.plain(k++, rec.substr(pos, e - pos), detail)) return error(std::move(detail));
      pos = e;
      comma_ends_value = true;
      continue;
    }
    if (c == ',') {
      ++pos;
      if (comma_ends_value)
        comma_ends_value = false;
      else
        ++k;  // null value
      continue;
    }
    if (c == '/') return {};

    // A plain value runs to the next blank, tab, comma, slash or record end; r*v repeats v,
    // and r* directly followed by a separator stands for r null values.
    std::size_t start = pos;
    std::size_t repeat = 1;
    std::size_t e = pos;
    if (!is_quote(c)) {
      e = value_end(rec, pos);
      if (const void* star = std::memchr(rec.data() + pos, '*', e - pos)) {
        const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(star) - rec.data());
        std::size_t i = pos;
        std::uint64_t r = 0;
        for (; i < j && is_digit(rec[i]); ++i)
          if (r < count) r = r * 10 + static_cast<unsigned>(rec[i] - '0');
        if (i == j) {
          if (r == 0) return error("repeat count of 0 in " + quoted(rec.substr(pos, e - pos)));
          repeat = r < count ? static_cast<std::size_t>(r) : count;
          start = j + 1;
          if (start == e) {
            k += repeat < count - k ? repeat : count - k;
            pos = e;
            comma_ends_value = true;
            continue;
          }
        }
      }
    }

    std::string_view value;
    bool was_quoted = false;
    if (is_quote(rec[start])) {
      src.pos = start;
      if (!read_quoted(src, scratch, value)) return error("quoted value not closed");
      rec = src.rec;
      pos = src.pos;
      if (pos < rec.size() && !ends_value(rec[pos])) {
        const std::size_t after = value_end(rec, pos);
        return error("characters " + quoted(rec.substr(pos, after - pos)) +
                     " after a quoted value");
      }
      was_quoted = true;
    } else {
      value = rec.substr(start, e - start);
      pos = e;
    }
    const std::size_t n = repeat < count - k ? repeat : count - k;
    if (!items.repeated(k, n, value, was_quoted, detail)) return error(std::move(detail));
    k += n;
    comma_ends_value = true;
  }
  return {};
}

// A read from the next records of `in`.
template <class Items>
ReadResult read_records(InStream& in, Items& items) {
  Source src{&in, {}};
  if (!src.next()) return out_of_records(src);
  return scan(src, items);
}

}  // namespace

ReadResult read_free(InStream& in, std::span<const Item> items) {
  AllItems all{items};
  return read_records(in, all);
}

ReadResult read_free(std::string_view text, std::span<const Item> items) {
  Source src{nullptr, text};
  AllItems all{items};
  return scan(src, all);
}

ReadResult read_free_keeping(InStream& in, std::size_t count, std::span<const KeptItem> kept) {
  KeptItems some{count, kept};
  return read_records(in, some);
}

void read_free_checked(InStream& in, std::span<const Item> items, int fail_status) {
  const ReadResult r = read_free(in, items);
  if (r.ok()) return;
  if (r.status == ReadStatus::End)
    fail(fail_status,
         in.name() + ": unexpected end of file after line " + std::to_string(in.records_read()));
  fail(fail_status, in.name() + ": line " + std::to_string(in.records_read()) + ": " + r.detail);
}

bool read_line(InStream& in, std::string& out, std::size_t n) {
  std::string_view r;
  if (!in.next_record(r)) return false;
  assign_fit(out, r, n);
  return true;
}

// ---- free-format write ----------------------------------------------------------------------

namespace {

constexpr std::size_t kRecordWidth = 80;
constexpr std::size_t kIntWidth = 12;

// Contract: cuts the items of one write into records of at most 80 characters and hands each
// to `emit` as a string_view valid for the call only.
template <class Emit>
void free_records(std::span<const FreeItem> items, Emit&& emit) {
  std::string cur = " ";
  bool has_item = false;
  const auto end_record = [&] {
    emit(std::string_view(cur));
    cur.assign(1, ' ');
    has_item = false;
  };
  for (const FreeItem& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item.v)) {
      std::string_view t = *text;
      if (t.empty()) continue;
      if (cur.size() + t.size() > kRecordWidth) {
        if (has_item) end_record();
        // A text too long for a record of its own goes in pieces of 79 after a blank each.
        while (cur.size() + t.size() > kRecordWidth) {
          const std::size_t take = kRecordWidth - cur.size();
          cur.append(t.substr(0, take));
          t.remove_prefix(take);
          end_record();
        }
      }
      cur.append(t);
      has_item = true;
    } else {
      char num[kIntWidth + 1];
      const auto r = std::to_chars(num, num + sizeof num, std::get<std::int32_t>(item.v));
      const std::size_t len = static_cast<std::size_t>(r.ptr - num);
      if (has_item && cur.size() + kIntWidth > kRecordWidth) end_record();
      // An integer that starts a record stands at its first column.
      if (!has_item) cur.clear();
      cur.append(kIntWidth - len, ' ');
      cur.append(num, len);
      has_item = true;
    }
  }
  emit(std::string_view(cur));
}

}  // namespace

std::vector<std::string> format_free(std::span<const FreeItem> items) {
  std::vector<std::string> out;
  free_records(items, [&](std::string_view r) { out.emplace_back(r); });
  return out;
}

void write_free(OutStream& out, std::span<const FreeItem> items) {
  free_records(items, [&](std::string_view r) { out.write_record(r); });
}

}  // namespace rec
