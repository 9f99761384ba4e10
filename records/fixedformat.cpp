// Fixed-format fields.
#include "records/fixedformat.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace rec {

namespace {

// Appends `s` right-aligned in `w` columns, or w asterisks when it is longer.
void put_right(std::string& out, std::string_view s, int w) {
  const std::size_t width = w > 0 ? static_cast<std::size_t>(w) : 0;
  if (s.size() > width) {
    out.append(width, '*');
    return;
  }
  out.append(width - s.size(), ' ');
  out.append(s);
}

void put_int(std::string& out, std::int64_t v, int w) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  put_right(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), w);
}

// Contract: appends the w.d field of `v`: rounded by to_chars, which works on the exact binary
// value (nearest, ties to even); no minus sign when the rounded digits are all 0; the 0 before
// the point dropped only when the field is one column short for it.
void put_real(std::string& out, double v, int w, int d) {
  if (std::isnan(v)) return put_right(out, "NaN", w);
  if (std::isinf(v)) return put_right(out, v < 0 ? "-Inf" : "Inf", w);
  if (d < 0) d = 0;
  // The widest fixed form of a double: sign, 309 digits, point, d decimals.
  constexpr int kSmallDecimals = 64;
  char small[320 + kSmallDecimals];
  std::string big;
  char* buf = small;
  std::size_t cap = sizeof small;
  if (d > kSmallDecimals) {
    big.resize(320 + static_cast<std::size_t>(d));
    buf = big.data();
    cap = big.size();
  }
  char* end = std::to_chars(buf, buf + cap, v, std::chars_format::fixed, d).ptr;
  if (d == 0) *end++ = '.';
  std::string_view s(buf, static_cast<std::size_t>(end - buf));

  if (s.front() == '-') {
    bool all_zero = true;
    for (char c : s) all_zero = all_zero && (c == '-' || c == '0' || c == '.');
    if (all_zero) s.remove_prefix(1);
  }
  const std::size_t width = w > 0 ? static_cast<std::size_t>(w) : 0;
  if (s.size() > width) {
    // Below 1 in magnitude: "0." or "-0." loses its 0 when that is what makes it fit.
    const std::size_t zero = s.front() == '-' ? 1 : 0;
    if (s.size() - 1 == width && s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') {
      if (zero) out.push_back('-');
      out.append(s.substr(zero + 1));
      return;
    }
  }
  put_right(out, s, w);
}

}  // namespace

std::string fixed_real(double v, int w, int d) {
  std::string s;
  put_real(s, v, w, d);
  return s;
}

std::string fixed_int(std::int64_t v, int w) {
  std::string s;
  put_int(s, v, w);
  return s;
}

// A blank field waits until the next field, so that a last one adds nothing.
Fixed& Fixed::text(std::string_view s) {
  flush_blanks();
  s_.append(s);
  return *this;
}

Fixed& Fixed::blank() {
  ++pending_blanks_;
  return *this;
}

Fixed& Fixed::integer(std::int64_t v) {
  flush_blanks();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s_.append(buf, r.ptr);
  return *this;
}

Fixed& Fixed::integer(std::int64_t v, int w) {
  flush_blanks();
  put_int(s_, v, w);
  return *this;
}

Fixed& Fixed::real(double v, int w, int d) {
  flush_blanks();
  put_real(s_, v, w, d);
  return *this;
}

std::string Fixed::str() const {
  std::string r = s_;
  if (pending_blanks_ > 1) r.append(pending_blanks_ - 1, ' ');
  return r;
}

void Fixed::write(OutStream& out) {
  if (pending_blanks_ > 1) s_.append(pending_blanks_ - 1, ' ');
  pending_blanks_ = 0;
  out.write_record(s_);
  s_.clear();
}

void Fixed::clear() {
  s_.clear();
  pending_blanks_ = 0;
}

void Fixed::flush_blanks() {
  if (pending_blanks_) s_.append(pending_blanks_, ' ');
  pending_blanks_ = 0;
}

}  // namespace rec
