// Fixed-length texts: blank-padded on the right, cut when longer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rec {

// Returns `s` cut to its first `n` characters or padded with blanks to `n`.
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(n, ' ');
  s.copy(r.data(), s.size() < n ? s.size() : n);
  return r;
}

// Assigns `s` to `dst` as a text of `n` characters, reusing `dst`'s storage.
inline void assign_fit(std::string& dst, std::string_view s, std::size_t n) {
  const std::size_t k = s.size() < n ? s.size() : n;
  dst.resize(n);
  if (k) dst.replace(0, k, s.data(), k);
  if (k < n) dst.replace(k, n - k, n - k, ' ');
}

// Returns `s` without its trailing blanks (only the byte 32 counts as a blank).
inline std::string_view trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Returns `s` without its leading and trailing blanks.
inline std::string_view trim(std::string_view s) {
  s = trim_right(s);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

}  // namespace rec
