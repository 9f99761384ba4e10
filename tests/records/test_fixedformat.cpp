// Fixed-format fields: texts, blank fields, integers and rounded reals.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "records/fixedformat.hpp"
#include "support/files.hpp"

namespace {

// A blank shows only once another field follows it, so a final one is dropped, while blanks inside
// a text stay: "x  ", two blanks, -12, 0 and a 7 of width 4 give "x    -120   7".
TEST(Fixed, FieldsFollowOneAnotherAndALastBlankAddsNothing) {
  rec::Fixed f;
  f.text("A1").blank().text("S1").blank().text("0").blank();
  EXPECT_EQ(f.str(), "A1 S1 0");
  f.clear();
  f.text("x  ").blank().blank().integer(-12).integer(0).integer(7, 4);
  EXPECT_EQ(f.str(), "x    -120   7");
  f.clear();
  EXPECT_EQ(f.str(), "");
}

// The second record is "3" alone, so write leaves neither the old fields nor the blank still
// pending after 0.25.
TEST(Fixed, WriteEndsTheRecordAndStartsTheNext) {
  const std::string name = support::temp_path("fixed_write.txt");
  {
    rec::OutStream out;
    out.open_replace(name);
    rec::Fixed f;
    f.text("A1").blank().real(0.25, 5, 1).blank().write(out);
    f.integer(3).write(out);
    out.close();
  }
  EXPECT_EQ(support::read_file(name), "A1   0.2\r\n3\r\n");
  std::remove(name.c_str());
}

// A number that does not fit turns the whole field into stars: -2147483648 needs 11 characters, so
// width 10 fails.
TEST(Fixed, IntegerOfWidth) {
  EXPECT_EQ(rec::fixed_int(5, 3), "  5");
  EXPECT_EQ(rec::fixed_int(-2147483648, 10), "**********");
  EXPECT_EQ(rec::fixed_int(-2147483648, 11), "-2147483648");
  EXPECT_EQ(rec::fixed_int(100, 2), "**");
}

struct RealCase {
  double v;
  int w, d;
  const char* out;
};

TEST(Fixed, RealRoundsToNearestTiesToEvenOnTheExactValue) {
  const double inf = std::numeric_limits<double>::infinity();
  // At 4 decimals 0.03125 is an exact tie and goes to the even 0.0312, while 0.09375 goes to
  // 0.0938. The zero before the point is given up when the width is one short (0.5 in width 5 is
  // ".5000"), a negative value that rounds to zero loses its sign, and the point stays even with
  // no decimals.
  const std::vector<RealCase> cases = {
      {0.03125, 7, 4, " 0.0312"},
      {0.09375, 7, 4, " 0.0938"},
      {1.25, 5, 1, "  1.2"},
      {0.25, 5, 1, "  0.2"},
      {0.75, 5, 1, "  0.8"},
      {1.35, 5, 1, "  1.4"},
      {0.15625, 7, 4, " 0.1562"},
      {9.99996, 7, 4, "10.0000"},
      {0.0, 7, 4, " 0.0000"},
      {1.0, 8, 5, " 1.00000"},
      {2.5, 5, 1, "  2.5"},
      {0.5, 7, 4, " 0.5000"},
      {0.5, 6, 4, "0.5000"},
      {0.5, 5, 4, ".5000"},
      {0.5, 4, 4, "****"},
      {-0.5, 7, 4, "-0.5000"},
      {-0.5, 6, 4, "-.5000"},
      {-0.00001, 7, 4, " 0.0000"},
      {-0.0, 7, 4, " 0.0000"},
      {-0.00001, 5, 4, ".0000"},
      {123.0, 7, 4, "*******"},
      {-9.99995, 7, 4, "*******"},
      {-9.99995, 8, 4, "-10.0000"},
      {-1.5, 7, 4, "-1.5000"},
      {2.5, 3, 0, " 2."},
      {0.3, 2, 0, "0."},
      {0.3, 1, 0, "."},
      {1e20, 24, 2, "100000000000000000000.00"},
      {std::numeric_limits<double>::quiet_NaN(), 7, 4, "    NaN"},
      {inf, 7, 4, "    Inf"},
      {-inf, 7, 4, "   -Inf"},
      {-inf, 3, 1, "***"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(rec::fixed_real(c.v, c.w, c.d), c.out) << c.v;
  EXPECT_EQ(rec::Fixed().real(0.5, 6, 4).blank().real(-1, 4, 1).str(), "0.5000 -1.0");
}

// The largest double has 309 digits before the point, so with ".00" it takes 312 characters and 8
// blanks fill the width of 320. The last digits are checked because a result built from about 17
// significant digits would not end in 368.
TEST(Fixed, LargestValueInFull) {
  const std::string s = rec::fixed_real(std::numeric_limits<double>::max(), 320, 2);
  EXPECT_EQ(s.size(), 320u);
  EXPECT_EQ(s.substr(s.size() - 6), "368.00");
  EXPECT_EQ(rec::fixed_real(1e-300, 8, 100), "********");
}

}  // namespace
