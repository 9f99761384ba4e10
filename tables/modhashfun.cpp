// Hash functions of the keyed tables.
#include "tables/modhashfun.hpp"

#include <bit>
#include <cmath>
#include <vector>

namespace {

// x shifted left by n positions (right for a negative n); 0 once the shift reaches 32.
std::uint32_t shift_left(std::uint32_t x, std::int32_t n) {
  if (n >= 32 || n <= -32) return 0;
  return n >= 0 ? x << n : x >> -n;
}

// A text packed into words on the stack, or on the heap when it is long.
class TextWords {
 public:
  explicit TextWords(std::string_view text) : n_(text_word_count(text)) {
    std::int32_t* p = buf_;
    if (n_ > kInline) {
      heap_.resize(n_);
      p = heap_.data();
    }
    text_words(text, p);
    words_ = std::span<const std::int32_t>(p, n_);
  }
  std::span<const std::int32_t> words() const { return words_; }

 private:
  static constexpr std::size_t kInline = 32;
  std::size_t n_;
  std::int32_t buf_[kInline];
  std::vector<std::int32_t> heap_;
  std::span<const std::int32_t> words_;
};

}  // namespace

std::uint32_t ROT(std::uint32_t x, std::int32_t k) {
  return shift_left(x, k) | shift_left(x, -(32 - k));
}

void MIX(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  a -= c;
  a ^= ROT(c, 4);
  c += b;
  b -= a;
  b ^= ROT(a, 6);
  a += c;
  c -= b;
  c ^= ROT(b, 8);
  b += a;
  a -= c;
  a ^= ROT(c, 16);
  c += b;
  b -= a;
  b ^= ROT(a, 19);
  a += c;
  c -= b;
  c ^= ROT(b, 4);
  b += a;
}

void FINAL(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  c ^= b;
  c -= ROT(b, 14);
  a ^= c;
  a -= ROT(c, 11);
  b ^= a;
  b -= ROT(a, 25);
  c ^= b;
  c -= ROT(b, 16);
  a ^= c;
  a -= ROT(c, 4);
  b ^= a;
  b -= ROT(a, 14);
  c ^= b;
  c -= ROT(b, 24);
}

// Word-sequence hash: lookup3's hashword without its start constant, with FINAL also for an
// empty sequence, the result read as signed.
std::int32_t HASHINT32(std::span<const std::int32_t> K, std::int32_t INITVAL) {
  std::size_t n = K.size();
  std::uint32_t a = static_cast<std::uint32_t>(INITVAL) + 4u * static_cast<std::uint32_t>(n);
  std::uint32_t b = a, c = a;
  const std::int32_t* k = K.data();
  while (n > 3) {
    a += static_cast<std::uint32_t>(k[0]);
    b += static_cast<std::uint32_t>(k[1]);
    c += static_cast<std::uint32_t>(k[2]);
    MIX(a, b, c);
    n -= 3;
    k += 3;
  }
  switch (n) {
    case 3:
      c += static_cast<std::uint32_t>(k[2]);
      [[fallthrough]];
    case 2:
      b += static_cast<std::uint32_t>(k[1]);
      [[fallthrough]];
    case 1:
      a += static_cast<std::uint32_t>(k[0]);
      break;
    default:
      break;
  }
  FINAL(a, b, c);
  return static_cast<std::int32_t>(c);
}

std::int32_t HASHREAL32(std::span<const float> K, std::int32_t INITVAL) {
  constexpr std::size_t kInline = 32;
  std::int32_t buf[kInline];
  std::vector<std::int32_t> heap;
  std::int32_t* p = buf;
  if (K.size() > kInline) {
    heap.resize(K.size());
    p = heap.data();
  }
  for (std::size_t i = 0; i < K.size(); ++i) p[i] = std::bit_cast<std::int32_t>(K[i]);
  return HASHINT32(std::span<const std::int32_t>(p, K.size()), INITVAL);
}

std::int32_t HASHINT32_SCAL(std::int32_t v, std::int32_t INITVAL) {
  const std::int32_t words[3] = {v, 11, DEFAULT_HASH_SEED};
  return HASHINT32(words, INITVAL);
}

std::int32_t HASHREAL32_SCAL(float v, std::int32_t INITVAL) {
  const std::int32_t KINT32[1] = {std::bit_cast<std::int32_t>(v)};
  return HASHINT32(KINT32, INITVAL);
}

void text_words(std::string_view text, std::int32_t* words) {
  const std::size_t nwords = text_word_count(text);
  for (std::size_t j = 0; j < nwords; ++j) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t i = 4 * j + b;
      const unsigned char ch = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
      w |= static_cast<std::uint32_t>(ch) << (8 * b);
    }
    words[j] = static_cast<std::int32_t>(w);
  }
}

std::int32_t HASHCHAR(std::string_view K, std::int32_t INITVAL) {
  return HASHINT32(TextWords(K).words(), INITVAL);
}

// Power of two from the double-precision logarithm: ceil(ln n / ln 2), so that 2^29 comes out
// as 2^30; a count that is not finite or does not fit a 32-bit integer gives the size 0.
std::int32_t ROUNDINGUPPOWER2(std::int32_t n) {
  const double x = std::log(static_cast<double>(n)) / 0.6931471805599453;
  const double up = std::ceil(x);
  std::int32_t k = INT32_MIN;
  if (std::isfinite(up) && up >= -2147483648.0 && up <= 2147483647.0) {
    k = static_cast<std::int32_t>(up);
  }
  if (k < 0 || k > 31) return 0;
  return static_cast<std::int32_t>(std::uint32_t{1} << k);
}
