// Record input: line ends and the last line without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "records/streams.hpp"

namespace {

std::vector<std::string> records_of(const std::string& bytes) {
  const std::string name = testing::TempDir() + "records_of.txt";
  std::ofstream(name, std::ios::binary) << bytes;
  rec::InStream in;
  EXPECT_TRUE(in.try_open_read(name));
  std::vector<std::string> out;
  std::string_view r;
  while (in.next_record(r)) out.emplace_back(r);
  std::remove(name.c_str());
  return out;
}

TEST(InStream, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(records_of("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(records_of("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(records_of("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(records_of(""), V{});
  EXPECT_EQ(records_of("\n\n"), (V{"", ""}));
  EXPECT_EQ(records_of("a\rb\rc"), (V{"a\rb\rc"}));
}

TEST(InStream, LongLineGrowsTheBuffer) {
  const std::string big(3 << 20, 'x');
  const auto r = records_of(big + "\nshort\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], big);
  EXPECT_EQ(r[1], "short");
}

}  // namespace
