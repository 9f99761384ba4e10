// Hash functions of the keyed tables: the mix and final steps of lookup3 over 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The seed used when a hash is given none (hexadecimal 12345678).
constexpr std::int32_t DEFAULT_HASH_SEED = 305419896;

// x rotated left by k bits (a shift by 32 or more gives 0 for that half).
std::uint32_t ROT(std::uint32_t x, std::int32_t k);
// lookup3's mix step on the state words, in place.
void MIX(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c);
// lookup3's final step on the state words, in place.
void FINAL(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c);
// Hash of a sequence of 32-bit words.
std::int32_t HASHINT32(std::span<const std::int32_t> K, std::int32_t INITVAL = DEFAULT_HASH_SEED);
// Hash of the bit patterns of single-precision reals.
std::int32_t HASHREAL32(std::span<const float> K, std::int32_t INITVAL = DEFAULT_HASH_SEED);
// Hash of one integer (the three words v, 11, 305419896).
std::int32_t HASHINT32_SCAL(std::int32_t v, std::int32_t INITVAL = DEFAULT_HASH_SEED);
// Hash of one real (its bit pattern as one word).
std::int32_t HASHREAL32_SCAL(float v, std::int32_t INITVAL = DEFAULT_HASH_SEED);
// Hash of a text without its trailing blanks, packed little-endian into words.
std::int32_t HASHCHAR(std::string_view K, std::int32_t INITVAL = DEFAULT_HASH_SEED);
// The power-of-two table size for a requested size n.
std::int32_t ROUNDINGUPPOWER2(std::int32_t n);

// Number of words that text_words fills for `text` (its trailing blanks not counted).
inline std::size_t text_word_count(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return (n + 3) / 4;
}
// Packs `text` without its trailing blanks into text_word_count(text) words at `words`, four
// characters per word from the lowest byte up, the last word completed with blanks: the words
// that HASHCHAR hashes.
void text_words(std::string_view text, std::int32_t* words);
