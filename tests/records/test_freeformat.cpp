// Free-format reads (from files and text variables) and free-format writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"
#include "support/files.hpp"

namespace {

using rec::ReadStatus;

// The tag keeps the files of different tests and cases apart. The caller removes the file.
std::string temp_file(const std::string& tag, const std::string& bytes) {
  const std::string name = support::temp_path("ff_" + tag + ".txt");
  support::write_file(name, bytes);
  return name;
}

// Items of a read, described as "t3 i r": a text of 3, an integer, a real. Every item starts
// with a known value (text "old", integer 99, real -1) so that untouched items show.
struct Items {
  // The vectors run in parallel, one element for each item of the spec, and only the one matching
  // the item's kind is used. The entries of items write into texts, ints and reals, so a copy of
  // this struct would still fill the original's values.
  std::vector<std::string> texts;
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  std::vector<char> kind;
  std::vector<rec::Item> items;

  explicit Items(const std::string& spec) {
    std::vector<std::size_t> lens;
    for (std::size_t i = 0; i < spec.size(); ++i) {
      const char c = spec[i];
      if (c == ' ') continue;
      kind.push_back(c);
      std::size_t n = 0;
      // Takes the digits after the letter as the length, so "t25" gives 2 and then 25, and moves i
      // past them. An item without digits gets length 0, which keeps lens in step with kind.
      while (i + 1 < spec.size() && spec[i + 1] >= '0' && spec[i + 1] <= '9')
        n = n * 10 + static_cast<std::size_t>(spec[++i] - '0');
      lens.push_back(n);
    }
    // The value vectors get their full size before an item is made from their elements; growing
    // them later would move the elements away from the items that write to them.
    texts.assign(kind.size(), "old");
    ints.assign(kind.size(), 99);
    reals.assign(kind.size(), -1.0);
    for (std::size_t i = 0; i < kind.size(); ++i) {
      if (kind[i] == 't') items.push_back(rec::Item::text(texts[i], lens[i]));
      if (kind[i] == 'i') items.push_back(rec::Item::integer(ints[i]));
      if (kind[i] == 'r') items.push_back(rec::Item::real(reals[i]));
    }
  }

  // The values as texts: texts exactly, numbers in their shortest round-trip form.
  std::vector<std::string> values() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kind.size(); ++i) {
      if (kind[i] == 't') out.push_back(texts[i]);
      if (kind[i] == 'i') out.push_back(std::to_string(ints[i]));
      if (kind[i] == 'r') {
        char buf[64];
        // to_chars without a precision gives the shortest digits that read back as the same
        // double, so expected values can be compared as texts: 9007199254740993 shows as
        // "9007199254740992", the nearest double. It writes no terminator, hence the string is
        // built up to ptr.
        out.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, reals[i]).ptr);
      }
    }
    return out;
  }
};

struct ReadCase {
  const char* input;  // records separated by \n; one line without \n is also read as a text
  // There may be more items than values: "3*7 2* 5" fills six integers with 7, 7, 7, two nulls
  // that leave 99, and 5.
  const char* items;
  // End still stores what was found: "last1 last2" read into three texts sets two and leaves the
  // third "old".
  ReadStatus status;
  // One entry for each item, as Items::values() gives them. After an error the items before the
  // bad value keep their new values and the rest are untouched: "5 x 6" leaves 5, 99, 99.
  std::vector<std::string> after;
  const char* next = nullptr;  // the record a whole-line read gets after the read (files)
};

const ReadStatus Ok = ReadStatus::Ok, End = ReadStatus::End, Err = ReadStatus::Error;

// Expected results follow from a few rules. A comma with no value before it is a null that leaves
// its item alone, so "a6,,d6" skips the second item, and a slash ends the read with status Ok. A
// quoted text may run over a record end, but quotes around a number are an error. Reals going into
// integer items are cut toward zero (-3.7 gives -3), and an exponent needs no letter: 1.5-2 is
// 0.015.
const std::vector<ReadCase> kReadCases = {
    // Records, separators and null values.
    {"a1 s1\nd3 more\nnext", "t2 t2 t2", Ok, {"a1", "s1", "d3"}, "next"},
    {"a5 / x\nnext", "t2 t2 t2", Ok, {"a5", "old", "old"}, "next"},
    {"a6,,d6", "t2 t2 t2", Ok, {"a6", "old", "d6"}},
    {"\n   \n\t\nx y z\nnext", "t1 t1 t1", Ok, {"x", "y", "z"}, "next"},
    {"last1 last2", "t5 t5 t5", End, {"last1", "last2", "old"}},
    {"", "t1", End, {"old"}},
    {"a\t,  b , ,c", "t1 t1 t1 t1", Ok, {"a", "b", "old", "c"}},
    {",a", "t1 t1", Ok, {"old", "a"}},
    {" ,,a", "t1 t1 t1", Ok, {"old", "old", "a"}},
    {"\n,a", "t1 t1", Ok, {"old", "a"}},
    {"a,\nb", "t1 t1", Ok, {"a", "b"}},
    {"a,\n,b", "t1 t1 t1", Ok, {"a", "old", "b"}},
    {"a\n,b", "t1 t1", Ok, {"a", "b"}},
    {"1\n\n  2 3 4\nnext", "i i i", Ok, {"1", "2", "3"}, "next"},
    {"a\r\nb\r\nnext\r\n", "t1 t1", Ok, {"a", "b"}, "next"},
    {"/ a", "t1", Ok, {"old"}},
    {"a,/", "t1 t1", Ok, {"a", "old"}},
    // Plain and quoted values.
    {"A/1 x\nnext", "t3 t3", Ok, {"A  ", "old"}, "next"},
    {"'A/1'", "t3", Ok, {"A/1"}},
    {"O'Brien x!#;:", "t7 t5", Ok, {"O'Brien", "x!#;:"}},
    {"abcdefghijklmnopqrstuvwxyz0123", "t25", Ok, {"abcdefghijklmnopqrstuvwxy"}},
    {"'it''s' \"say \"\"hi\"\"\"", "t4 t8", Ok, {"it's", "say \"hi\""}},
    {"'a, b/c' \"x'y\"", "t7 t3", Ok, {"a, b/c ", "x'y"}},
    {"'' x", "t2 t1", Ok, {"  ", "x"}},
    {"'abc\ndef' x", "t8 t1", Ok, {"abcdef  ", "x"}},
    {"'ab''\ncd'", "t6", Ok, {"ab'cd "}},
    {"'ab'\n'cd'", "t2 t2", Ok, {"ab", "cd"}},
    {"'ab'/ c", "t2 t2", Ok, {"ab", "old"}},
    {"'abc", "t3", Err, {"old"}},
    {"x 'abc\ndef", "t1 t3", Err, {"x", "old"}},
    {"'ab'cd", "t2", Err, {"old"}},
    // Repeat counts.
    {"2*X", "t1 t1", Ok, {"X", "X"}},
    {"3*7 2* 5", "i i i i i i", Ok, {"7", "7", "7", "99", "99", "5"}},
    {"2*,x", "t1 t1 t1", Ok, {"old", "old", "x"}},
    {"2*\nx", "t1 t1 t1", Ok, {"old", "old", "x"}},
    {"2*/ x", "t1 t1 t1", Ok, {"old", "old", "old"}},
    {"*x a*b 2*", "t2 t3 t1", Ok, {"*x", "a*b", "old"}},
    {"2*'a b' c", "t3 t3 t1", Ok, {"a b", "a b", "c"}},
    {"99999999999999999999*z\nnext", "t1 t1", Ok, {"z", "z"}, "next"},
    {"0*5", "i", Err, {"99"}},
    {"1 00*", "i i", Err, {"1", "99"}},
    // Integer items.
    {"2147483647 -2147483648 007 +12 -0",
     "i i i i i",
     Ok,
     {"2147483647", "-2147483648", "7", "12", "0"}},
    {"3.5 -3.7 3e2 1.5+2 -.5 2147483647.9",
     "i i i i i i",
     Ok,
     {"3", "-3", "300", "150", "0", "2147483647"}},
    {"2147483648", "i", Err, {"99"}},
    {"-2147483649", "i", Err, {"99"}},
    {"1e10", "i", Err, {"99"}},
    {"3!x", "i", Err, {"99"}},
    {"0x10", "i", Err, {"99"}},
    {"12a", "i", Err, {"99"}},
    {"'5'", "i", Err, {"99"}},
    {"-", "i", Err, {"99"}},
    {"inf", "i", Err, {"99"}},
    {"5 x 6", "i i i", Err, {"5", "99", "99"}},
    // Real items.
    {"0,5\nnext", "r", Ok, {"0"}, "next"},
    {".5 5d-1 5. 5 +1.5e+2 2.5D1 1q-1 1.5+2 1.5-2 7e 7E-0",
     "r r r r r r r r r r r",
     Ok,
     {"0.5", "0.5", "5", "5", "150", "25", "0.1", "150", "0.015", "7", "7"}},
    {"NaN inf -Infinity +INF nan", "r r r r r", Ok, {"nan", "inf", "-inf", "inf", "nan"}},
    {"1e-400 -1e-400 4.9e-324 1.7976931348623157e308",
     "r r r r",
     Ok,
     {"0", "-0", "5e-324", "1.7976931348623157e+308"}},
    {"0.1000000000000000055511151231257827021181583404541015625 000.25e0001",
     "r r",
     Ok,
     {"0.1", "2.5"}},
    {"9007199254740993", "r", Ok, {"9007199254740992"}},
    {"1e400", "r", Err, {"-1"}},
    {"abc", "r", Err, {"-1"}},
    {".", "r", Err, {"-1"}},
    {"1.2.3", "r", Err, {"-1"}},
    {"e5", "r", Err, {"-1"}},
    {"1e+", "r", Err, {"-1"}},
    {"1.5+", "r", Err, {"-1"}},
    {"+nan", "r", Err, {"-1"}},
    {"1e5x", "r", Err, {"-1"}},
    {"'1'", "r", Err, {"-1"}},
    // Mixed items.
    {"id1 'x y' 3 2.5", "t3 t3 i r", Ok, {"id1", "x y", "3", "2.5"}},
};

// The running number gives each case a file of its own.
TEST(FreeRead, CasesFromAFile) {
  int n = 0;
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(testing::Message() << "input: " << c.input);
    const std::string name = temp_file("case" + std::to_string(n++), c.input);
    rec::InStream in;
    ASSERT_TRUE(in.try_open_read(name));
    Items items(c.items);
    const rec::ReadResult r = rec::read_free(in, items.items);
    EXPECT_EQ(r.status, c.status) << r.detail;
    EXPECT_EQ(items.values(), c.after);
    if (c.status == Err) {
      EXPECT_FALSE(r.detail.empty());
    }
    // Shows where the read left the file: after "a1 s1", "d3 more" the rest of the second record
    // is dropped, so the next whole line is "next". The line comes back padded to 10, hence the
    // fit.
    if (c.next) {
      std::string line;
      ASSERT_TRUE(rec::read_line(in, line, 10));
      EXPECT_EQ(line, rec::fit(c.next, 10));
    }
    std::remove(name.c_str());
  }
}

TEST(FreeRead, CasesFromATextVariable) {
  for (const ReadCase& c : kReadCases) {
    const std::string_view input(c.input);
    // A text variable stands for a single record, so cases with a line break are left to the file
    // test. The rest must give the same status and values as from a file, End included.
    if (input.find('\n') != std::string_view::npos) continue;
    SCOPED_TRACE(testing::Message() << "input: " << c.input);
    Items items(c.items);
    const rec::ReadResult r = rec::read_free(input, items.items);
    EXPECT_EQ(r.status, c.status) << r.detail;
    EXPECT_EQ(items.values(), c.after);
  }
}

TEST(FreeRead, TextItemsOfEveryLengthAreCutOrPadded) {
  const std::string letters26 = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 0; n <= 26; ++n) {
    for (std::size_t len = 1; len <= 26; ++len) {
      const std::string value = letters26.substr(0, len);
      // Starts out longer than the lengths tried, so a read that overwrote just the front, without
      // cutting or padding to n, would leave old characters behind. With n 0 the item must come
      // back empty.
      std::string item = "previous contents of the item, longer than any";
      ASSERT_TRUE(rec::read_free(value + " x", {rec::Item::text(item, n)}).ok());
      EXPECT_EQ(item, rec::fit(value, n)) << "n " << n << " len " << len;
    }
  }
}

// The detail must quote the rejected text itself, so that a user can find it in the input.
TEST(FreeRead, ErrorDetailShowsTheValue) {
  std::int32_t v = 0;
  double d = 0;
  EXPECT_NE(rec::read_free("3!x", {rec::Item::integer(v)}).detail.find("3!x"), std::string::npos);
  EXPECT_NE(rec::read_free("1.2.3", {rec::Item::real(d)}).detail.find("1.2.3"), std::string::npos);
}

TEST(FreeRead, TheFileGoesOnAtTheNextRecordAfterEachRead) {
  const std::string name = temp_file("seq", "A1 s1 d1 extra\n\nA2 s2\n  d2\nA3 s3");
  rec::InStream in;
  // The name is given with blanks around it and must still open the file.
  in.open_read("  " + name + " ", rec::EXIT_INPUT_OPEN);
  std::string a, s, d;
  // Each item is 3 wide, so a + s + d shows the three values in fixed columns, and a value not
  // replaced shows what the read before left there.
  const auto read = [&] {
    return rec::read_free(in, {rec::Item::text(a, 3), rec::Item::text(s, 3), rec::Item::text(d, 3)})
        .status;
  };
  EXPECT_EQ(read(), Ok);
  EXPECT_EQ(a + s + d, "A1 s1 d1 ");
  // Skips the empty second record, takes A2 and s2 from the third and d2 from the fourth, which
  // makes records_read 4.
  EXPECT_EQ(read(), Ok);
  EXPECT_EQ(a + s + d, "A2 s2 d2 ");
  EXPECT_EQ(in.records_read(), 4);
  // The last record has two values, so d keeps "d2 " from the read before. Another read at the end
  // gives End again, and rewind makes the file readable from its first record.
  EXPECT_EQ(read(), End);
  EXPECT_EQ(a + s + d, "A3 s3 d2 ");
  EXPECT_EQ(read(), End);
  in.rewind();
  EXPECT_EQ(read(), Ok);
  EXPECT_EQ(a + s + d, "A1 s1 d1 ");
  std::remove(name.c_str());
}

// A read that keeps only some values takes the same records with the same status as the read
// of every value into text items, and leaves each kept item as that read leaves its position:
// every case of the table with text items only, keeping each pair of positions (one position
// kept twice included), a read after it going on at the same record.
TEST(FreeRead, KeepingSomeValuesReadsAsTheWholeRead) {
  int n = 0;
  for (const ReadCase& c : kReadCases) {
    const Items all(c.items);
    // Skips cases with a number item, since the comparison is with a read of text items.
    if (std::count(all.kind.begin(), all.kind.end(), 't') != std::ptrdiff_t(all.kind.size()))
      continue;
    SCOPED_TRACE(testing::Message() << "input: " << c.input);
    const std::string name = temp_file("keep" + std::to_string(n++), c.input);
    const std::size_t count = all.items.size();
    for (std::size_t i = 1; i <= count; ++i) {
      // j starts at i, so the positions handed over never fall, and i equal to j gives two entries
      // that write to the same text.
      for (std::size_t j = i; j <= count; ++j) {
        Items whole(c.items), kept(c.items);
        const std::vector<rec::KeptItem> keep = {{i, kept.items[i - 1]}, {j, kept.items[j - 1]}};
        // Two streams on one file let both reads start at the first record and their record counts
        // and following lines be compared.
        rec::InStream a, b;
        ASSERT_TRUE(a.try_open_read(name));
        ASSERT_TRUE(b.try_open_read(name));
        const rec::ReadResult want = rec::read_free(a, whole.items);
        const rec::ReadResult got = rec::read_free_keeping(b, count, keep);
        EXPECT_EQ(got.status, want.status) << i << " " << j;
        EXPECT_EQ(got.detail, want.detail);
        const std::vector<std::string> w = whole.values(), k = kept.values();
        // Only the kept positions are compared; the other items of kept take no part in the read.
        EXPECT_EQ(k[i - 1], w[i - 1]) << i << " " << j;
        EXPECT_EQ(k[j - 1], w[j - 1]) << i << " " << j;
        EXPECT_EQ(b.records_read(), a.records_read());
        std::string la, lb;
        EXPECT_EQ(rec::read_line(b, lb, 10), rec::read_line(a, la, 10));
        EXPECT_EQ(lb, la);
      }
    }
    std::remove(name.c_str());
  }
}

// Values passed over cost nothing however many: a read of 2^31 - 1 values that meets the end
// of the file, and repeat counts and null values that step past billions of positions.
TEST(FreeRead, KeepingSomeOfBillionsOfValues) {
  constexpr std::size_t kMany = 2147483647;
  struct Case {
    const char* input;
    // count is the number of values the read asks for; first and second are the kept positions,
    // counted from 1.
    std::size_t count, first, second;
    ReadStatus status;
    std::string first_value, second_value;
  };
  // In "A1 2147483645*x 0.5" A1 is value 1, the x's are 2 to 2147483646 and 0.5 is value
  // 2147483647, the last one asked for. With "1999999999*,,," the counted nulls reach position
  // 2000000000, the first comma ends them and the next two add one null each; 147483644 x's then
  // lead to 0.5 at the same last position.
  const std::vector<Case> cases = {
      {"A1 0.5\nA2 0.25\n", kMany, 1, kMany, End, "A1", "old"},
      {"0.5 A1\n", kMany, kMany, 2, End, "old", "A1"},
      {"A1 2147483645*x 0.5\nnext", kMany, 1, kMany, Ok, "A1", "0.5"},
      {"A1 2147483645*x 0.5 y\n", kMany, 1, kMany - 1, Ok, "A1", "x"},
      {"A1 2147483645* 0.5\n", kMany, 1, kMany - 1, Ok, "A1", "old"},
      {"A1 1999999999*,,, 147483644*x 0.5\nnext", kMany, 1, kMany, Ok, "A1", "0.5"},
      {"A1,\n3*y\nz", 5, 1, 5, Ok, "A1", "z"},
      {"A1 / x\n3*y\nz", 5, 1, 5, Ok, "A1", "old"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: " << c.input);
    const std::string name = temp_file("many" + std::to_string(n++), c.input);
    rec::InStream in;
    ASSERT_TRUE(in.try_open_read(name));
    // "old" is as long as the item width of 3, so an untouched text equals the padded expected
    // value.
    std::string first = "old", second = "old";
    std::vector<rec::KeptItem> keep = {{c.first, rec::Item::text(first, 3)},
                                       {c.second, rec::Item::text(second, 3)}};
    // Puts the entries in rising order of position for the case that lists the last position
    // first. Position and item move together, so first still receives the value at c.first.
    if (c.second < c.first) std::swap(keep[0], keep[1]);
    EXPECT_EQ(rec::read_free_keeping(in, c.count, keep).status, c.status);
    EXPECT_EQ(first, rec::fit(c.first_value, 3));
    EXPECT_EQ(second, rec::fit(c.second_value, 3));
    std::remove(name.c_str());
  }
}

TEST(FreeRead, CheckedReadReportsFileAndLine) {
  const std::string name = temp_file("checked", "1\nx\n");
  rec::InStream in;
  in.open_read(name, rec::EXIT_INPUT_OPEN);
  std::int32_t v = 0;
  rec::read_free_checked(in, {rec::Item::integer(v)}, rec::EXIT_INPUT_CONTENT);
  EXPECT_EQ(v, 1);
  try {
    // The message must name the file, the line of the bad record and the value, so the whole text
    // is compared.
    rec::read_free_checked(in, {rec::Item::integer(v)}, rec::EXIT_INPUT_CONTENT);
    FAIL() << "no error";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
    EXPECT_EQ(std::string(e.what()), name + ": line 2: \"x\" is not an integer");
  }
  // The file has just two records; a further checked read must throw too, where read_free would
  // return a status.
  EXPECT_THROW(rec::read_free_checked(in, {rec::Item::integer(v)}, rec::EXIT_INPUT_CONTENT),
               rec::RunError);
  std::remove(name.c_str());
}

// ---- free-format write --------------------------------------------------------------------

struct WriteCase {
  // The records are given without their line ends.
  std::vector<rec::FreeItem> items;
  std::vector<std::string> records;
};

// Starts over after 26 letters, so letters(28) ends in "ab"; the changing letters show at which
// character a long text was split.
std::string letters(std::size_t n, char first = 'a') {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i % 26));
  return s;
}

TEST(FreeWrite, Records) {
  const std::string name100 = letters(100);
  const std::string t67 = letters(67), t68 = letters(68), t79 = letters(79), t80 = letters(80);
  const std::string t159 = letters(159);
  // A record starts with a blank and holds at most 80 characters, and an integer takes 12. So 67
  // letters and a number fill it exactly (1 + 67 + 12), while 68 letters push the number to a new
  // record. Texts join without a separator. The 100-letter name does not fit after " pedigree
  // file: ", so it starts a new record and is split there after 79 letters; a text after it joins
  // its last piece.
  const std::vector<WriteCase> cases = {
      {{}, {" "}},
      {{""}, {" "}},
      {{"abc", "", "def"}, {" abcdef"}},
      {{"a ", "b  "}, {" a b  "}},
      {{" pedigree file: ", name100},
       {"  pedigree file: ", " " + name100.substr(0, 79), " " + name100.substr(79)}},
      {{t67, 5}, {" " + t67 + "           5"}},
      {{t68, 5}, {" " + t68, "           5"}},
      {{t79}, {" " + t79}},
      {{t80}, {" " + t79, " " + t80.substr(79)}},
      {{t159}, {" " + t159.substr(0, 79), " " + t159.substr(79, 79), " " + t159.substr(158)}},
      {{"x", INT32_MIN}, {" x -2147483648"}},
      {{42}, {"          42"}},
      {{1, -2}, {"           1          -2"}},
      {{name100, "tail"}, {" " + name100.substr(0, 79), " " + name100.substr(79) + "tail"}},
      {{t68, 1, "z"}, {" " + t68, "           1z"}},
      {{1, 2, 3, 4, 5, 6, 7},
       {"           1           2           3           4           5           6",
        "           7"}},
  };
  for (const WriteCase& c : cases) {
    const auto got = rec::format_free(c.items);
    EXPECT_EQ(got, c.records);
    for (const auto& r : got) EXPECT_LE(r.size(), 80u);
  }
  // The leading blank, "x" and the 12 columns of the integer make 14.
  EXPECT_EQ(rec::format_free(std::vector<rec::FreeItem>{"x", INT32_MIN})[0].size(), 14u);
  EXPECT_EQ(rec::format_free(std::vector<rec::FreeItem>{" pedigree file: ", name100})[1].size(),
            80u);
}

TEST(FreeWrite, ToAStreamWithCrLf) {
  const std::string name = support::temp_path("ff_write.txt");
  {
    rec::OutStream out;
    out.open_replace(name);
    rec::write_free(out, {"a", 1});
    // An empty list still writes a record, holding a single blank.
    rec::write_free(out, {});
    // Closed before the file is read back, so that buffered output is in it.
    out.close();
  }
  EXPECT_EQ(support::read_file(name), " a           1\r\n \r\n");
  std::remove(name.c_str());
}

}  // namespace
