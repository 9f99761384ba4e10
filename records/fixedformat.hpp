// Fixed-format records: fields one after the other, no separators, no blank of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/streams.hpp"

namespace rec {

// `v` rounded to `d` decimals (nearest, ties to even on the exact value), right-aligned in `w`
// columns; w asterisks when it does not fit; NaN, Inf, -Inf for the special values.
std::string fixed_real(double v, int w, int d);
// `v` right-aligned in `w` columns, or w asterisks when it does not fit.
std::string fixed_int(std::int64_t v, int w);

// Builder of one fixed-format record.
class Fixed {
 public:
  // A text field at its full length.
  Fixed& text(std::string_view s);
  // A blank field: one blank, nothing when it is the last field of the record.
  Fixed& blank();
  // An integer in as many characters as it needs.
  Fixed& integer(std::int64_t v);
  // An integer right-aligned in `w` columns.
  Fixed& integer(std::int64_t v, int w);
  // A real of width `w` with `d` decimals.
  Fixed& real(double v, int w, int d);
  // The record as built.
  std::string str() const;
  // Writes the record to `out` and starts a new one, keeping the storage.
  void write(OutStream& out);
  // Starts a new record, keeping the storage.
  void clear();

 private:
  void flush_blanks();
  std::string s_;
  std::size_t pending_blanks_ = 0;  // blank fields not yet followed by another field
};

}  // namespace rec
