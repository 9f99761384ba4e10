// Hash functions: the known values, the departures from lookup3 among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tables/modhashfun.hpp"

namespace {

// Pins the hash functions to fixed 32-bit results, then checks the bit operations ROT, MIX and
// FINAL and the rounding to powers of two separately. The hashes return signed integers, so they
// pass through bits to be compared with unsigned hexadecimal values. Each known value is held as a
// label, a call and a result, and one loop runs them and names the call that fails.
std::uint32_t bits(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}

struct HashCase {
  const char* call;
  std::function<std::int32_t()> hash;
  std::uint32_t expected;
};

TEST(Hash, KnownValues) {
  // Some expected values repeat on purpose. Empty and blank texts hash like no words at all, and
  // trailing blanks do not count, while a leading blank does. The real +0.0 hashes like a vector
  // holding the integer 0, but -0.0 differs because its sign bit is set. For the long inputs, 200
  // times x (0x78) is 50 words of 0x78787878, and 1.0 has the bits 0x3F800000.
  const std::vector<HashCase> cases = {
      {"HASHINT32 of no words", [] { return HASHINT32({}); }, 0xD5B336FF},
      {"HASHINT32 of 0", [] { return HASHINT32(std::vector<std::int32_t>{0}); }, 0x0AF43FBC},
      {"HASHINT32 of 1,2,3",
       [] {
         return HASHINT32(std::vector<std::int32_t>{1, 2, 3});
       },
       0x976C1AD9},
      {"HASHINT32 of 1,2,3,4",
       [] {
         return HASHINT32(std::vector<std::int32_t>{1, 2, 3, 4});
       },
       0xD6E00E9F},
      {"HASHINT32 of 1..5 seed 7",
       [] {
         return HASHINT32(std::vector<std::int32_t>{1, 2, 3, 4, 5}, 7);
       },
       0xFA9C9F38},
      {"HASHINT32_SCAL of 42", [] { return HASHINT32_SCAL(42); }, 0xF4031247},
      {"HASHINT32_SCAL of 42 seed 99", [] { return HASHINT32_SCAL(42, 99); }, 0x83CAC09F},
      {"HASHINT32_SCAL of 0", [] { return HASHINT32_SCAL(0); }, 0xAA6684A9},
      {"HASHREAL32_SCAL of 1.0", [] { return HASHREAL32_SCAL(1.0f); }, 0x0C0C1C39},
      {"HASHREAL32_SCAL of +0.0", [] { return HASHREAL32_SCAL(0.0f); }, 0x0AF43FBC},
      {"HASHREAL32_SCAL of -0.0", [] { return HASHREAL32_SCAL(-0.0f); }, 0x05B06D9F},
      {"HASHREAL32 of 1.0,2.0",
       [] {
         return HASHREAL32(std::vector<float>{1.0f, 2.0f});
       },
       0xC3426968},
      {"HASHCHAR abc", [] { return HASHCHAR("abc"); }, 0xE4A23475},
      {"HASHCHAR abc+3 blanks", [] { return HASHCHAR("abc   "); }, 0xE4A23475},
      {"HASHCHAR blank+abc", [] { return HASHCHAR(" abc"); }, 0xB56267E0},
      {"HASHCHAR ABC", [] { return HASHCHAR("ABC"); }, 0xDAD342CE},
      {"HASHCHAR abcd", [] { return HASHCHAR("abcd"); }, 0x83B294EA},
      {"HASHCHAR abcde", [] { return HASHCHAR("abcde"); }, 0x6C8BCE09},
      {"HASHCHAR abc seed 7", [] { return HASHCHAR("abc", 7); }, 0x8EB74F4C},
      {"HASHCHAR empty", [] { return HASHCHAR(""); }, 0xD5B336FF},
      {"HASHCHAR blanks", [] { return HASHCHAR("    "); }, 0xD5B336FF},
      // A long text goes through the heap buffer and must hash as its words do.
      {"HASHCHAR long", [] { return HASHCHAR(std::string(200, 'x') + "  "); },
       bits(HASHINT32(std::vector<std::int32_t>(50, 0x78787878)))},
      {"HASHREAL32 long", [] { return HASHREAL32(std::vector<float>(40, 1.0f)); },
       bits(HASHINT32(std::vector<std::int32_t>(40, 0x3F800000)))},
  };
  for (const HashCase& c : cases) EXPECT_EQ(bits(c.hash()), c.expected) << c.call;
}

TEST(Hash, RotMixFinal) {
  // The bits pushed out on the left come back on the right: the leading F moves to the lowest four
  // bits and the 1 moves up beside it, giving 0x1F.
  EXPECT_EQ(ROT(0xF0000001u, 4), 0x0000001Fu);
  EXPECT_EQ(ROT(0xABCDEF01u, 4), 0xBCDEF01Au);
  EXPECT_EQ(ROT(0xABCDEF01u, 31), 0xD5E6F780u);
  // A rotation by 0 needs checking because a plain shift by the remaining 32 bits would be
  // undefined.
  EXPECT_EQ(ROT(0xABCDEF01u, 0), 0xABCDEF01u);

  std::uint32_t a = 1, b = 2, c = 3;
  MIX(a, b, c);
  EXPECT_EQ(a, 0x877D02A0u);
  EXPECT_EQ(b, 0xCD175A8Du);
  EXPECT_EQ(c, 0xE3FC5C22u);
  // MIX changed the three variables in place, so FINAL needs the starting values again.
  a = 1, b = 2, c = 3;
  FINAL(a, b, c);
  EXPECT_EQ(a, 0xC0BBAC72u);
  EXPECT_EQ(b, 0xD6302D23u);
  EXPECT_EQ(c, 0x36FF91DBu);
}

TEST(Hash, RoundingUpPower2) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {-5, 0},
      {0, 0},
      {1, 1},
      {3, 4},
      {4, 4},
      {5, 8},
      {5000, 8192},
      {8192, 8192},
      {12288, 16384},
      {536870912, 1073741824},  // 2^29: the logarithm's quotient is just above 29
      {1073741823, 1073741824},
      {1073741824, 1073741824},
      {1073741825, INT32_MIN},
      {INT32_MAX, INT32_MIN},
  };
  // Zero and negative numbers give 0. Above 2^30 the next power, 2^31, does not fit a signed
  // 32-bit integer, and INT32_MIN is expected.
  for (const auto& [n, expected] : cases) EXPECT_EQ(ROUNDINGUPPOWER2(n), expected) << n;
  // Each power must stay as it is and its successor must double: for k = 3, 8 gives 8 and 9 gives
  // 16. The loop ends at 28 because 2^29 gives 2^30, as listed above.
  for (int k = 1; k <= 28; ++k) {
    const std::int32_t n = std::int32_t{1} << k;
    EXPECT_EQ(ROUNDINGUPPOWER2(n), n) << k;
    EXPECT_EQ(ROUNDINGUPPOWER2(n + 1), 2 * n) << k;
  }
}

}  // namespace
