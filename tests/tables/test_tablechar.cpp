// Text-key table: probe slots, growth points, lookups, the stop, the listing.
#include <gtest/gtest.h>

#include <string>

#include "support/files.hpp"
#include "tables/modhashfun.hpp"
#include "tables/modtable.hpp"
#include "tables/table_helpers.hpp"

namespace {

using support::read_file;
using support::TempDir;

// Drives the text-key table through its public functions and also looks into its slots, where
// entry numbers are stored. Adding a key hashes it, probes for a slot and returns the entry
// number, new or already present; lookups repeat the same walk without adding. Entry numbers
// follow the order of insertion and must survive growth, while slots may change. The numbered keys
// made here stay below 25 characters, so none is cut.
std::string key_of(int i) {
  return std::string("ID") + std::to_string(i) + std::string(10, 'x');
}

TEST(TableChar, NewTableAndProbeSlots) {
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(25);
  EXPECT_EQ(GETSIZE_TABLEABSTRACT_T(t), 8192);
  EXPECT_EQ(GETFILLED_TABLEABSTRACT_T(t), 0);
  // Entry 1 does not exist yet, and asking for it gives blanks.
  EXPECT_EQ(GET_TABLECHAR_T(t, 1), std::string(25, ' '));

  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLECHAR_T(t, "abc", &index, &isnew);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(isnew);
  // The first probe comes from the low bits of the hash: abc hashes to 0xE4A23475, its low 13 bits
  // are 5237, and slots count from 1.
  EXPECT_EQ(t.ID[5238], 1);

  // With its first slot taken by another key, abc goes to its second probe, then its third.
  TABLECHAR_T u = CONSTRUCTOR_TABLECHAR_T(25);
  ADD_TABLECHAR_T(u, "first");
  ADD_TABLECHAR_T(u, "second");
  move_entry(u, 1, 5238);
  move_entry(u, 2, 3226);
  ADD_TABLECHAR_T(u, "abc", &index, &isnew);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(u.ID[7733], 3);
  EXPECT_EQ(GETINDEX_TABLECHAR_T(u, "abc"), 3);
}

TEST(TableChar, SameAndDifferentKeys) {
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(25);
  ADD_TABLECHAR_T(t, "abc");
  std::int32_t index = 0;
  bool isnew = true;
  for (const std::string& key :
       {std::string("abc"), std::string("abc      "), "abc" + std::string(40, ' ')}) {
    ADD_TABLECHAR_T(t, key, &index, &isnew);
    EXPECT_EQ(index, 1) << '"' << key << '"';
    EXPECT_FALSE(isnew);
  }
  EXPECT_EQ(t.FILLED, 1);
  // A leading blank is part of the key, unlike the trailing ones above.
  ADD_TABLECHAR_T(t, " abc", &index, &isnew);
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(isnew);
  ADD_TABLECHAR_T(t, "ABC", &index);
  EXPECT_EQ(index, 3);

  // Characters beyond LENKEY are dropped: the key is found again as its first 25.
  const std::string id25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  ADD_TABLECHAR_T(t, id25 + "Z", &index, &isnew);
  EXPECT_EQ(index, 4);
  EXPECT_TRUE(isnew);
  EXPECT_EQ(GETINDEX_TABLECHAR_T(t, id25 + "Z"), 4);
  EXPECT_EQ(GETINDEX_TABLECHAR_T(t, id25), 4);
  // Cut to 25 characters this is the key stored above, so no entry is added.
  ADD_TABLECHAR_T(t, id25 + "QQ", &index, &isnew);
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(isnew);
  EXPECT_EQ(GET_TABLECHAR_T(t, 4), id25);

  EXPECT_EQ(GET_TABLECHAR_T(t, 1), "abc" + std::string(22, ' '));
  // Entry 5 is just past the four stored, and 100000 is beyond the number of slots; both give
  // blanks.
  EXPECT_EQ(GET_TABLECHAR_T(t, 5), std::string(25, ' '));
  EXPECT_EQ(GET_TABLECHAR_T(t, 100000), std::string(25, ' '));
}

TEST(TableChar, GrowthKeepsEntries) {
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(25);
  std::int32_t index = 0;
  bool isnew = false;
  // 6554 of 8192 slots is just over 80 percent, but the table has not grown: the load is tested
  // before an entry is added, and it was 6553 then.
  for (int i = 1; i <= 6554; ++i) ADD_TABLECHAR_T(t, key_of(i));
  EXPECT_EQ(t.TABLESIZE, 8192);
  // The load test comes first, also when the key is present.
  ADD_TABLECHAR_T(t, key_of(17), &index, &isnew);
  EXPECT_EQ(t.TABLESIZE, 16384);
  EXPECT_EQ(index, 17);
  EXPECT_FALSE(isnew);
  for (int i = 6555; i <= 13108; ++i) ADD_TABLECHAR_T(t, key_of(i));
  EXPECT_EQ(t.TABLESIZE, 16384);
  // Now 13108 of 16384 slots are filled, again just over 80 percent, so this call doubles the
  // table before adding its key.
  ADD_TABLECHAR_T(t, "new", &index, &isnew);
  EXPECT_EQ(t.TABLESIZE, 32768);
  EXPECT_EQ(index, 13109);
  EXPECT_TRUE(isnew);
  // After two doublings each key must still lead to its old number, and each number to its key
  // padded to 25 characters.
  for (int i = 1; i <= 13108; ++i) {
    ASSERT_EQ(GETINDEX_TABLECHAR_T(t, key_of(i)), i);
    ASSERT_EQ(GET_TABLECHAR_T(t, i), key_of(i) + std::string(25 - key_of(i).size(), ' '));
  }
}

TEST(TableChar, MissesAndTinyTables) {
  // Two slots, one probe per walk: a key sharing the stored key's slot runs out of probes.
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(8, 2);
  ASSERT_EQ(t.TABLESIZE, 2);
  ADD_TABLECHAR_T(t, "k0");
  const std::int32_t used = slot_of(t, 1);
  bool saw_empty = false, saw_used_up = false;
  for (int i = 1; i < 40; ++i) {
    const std::string key = std::string("k") + std::to_string(i);
    const std::int32_t r = GETINDEX_TABLECHAR_T(t, key);
    // With two slots the lowest hash bit picks the slot. A walk that meets the stored key's slot
    // uses up its single probe and gives -1; one that meets the empty slot gives -2.
    const bool same_slot = (HASHCHAR(key) & 1) + 1 == used;
    EXPECT_EQ(r, same_slot ? -1 : -2) << key;
    (same_slot ? saw_used_up : saw_empty) = true;
  }
  // Makes sure that the 39 keys covered both outcomes.
  EXPECT_TRUE(saw_empty && saw_used_up);
  EXPECT_EQ(t.FILLED, 1);

  // A request above 2^30 slots gives no slots at all, and stops the same way.
  for (const std::int32_t size : {1, 0, -3, 1073741825}) {
    TABLECHAR_T tiny = CONSTRUCTOR_TABLECHAR_T(25, size);
    // The answer is -1 even for a request of one slot, where an empty slot would give -2: no probe
    // is made.
    EXPECT_EQ(GETINDEX_TABLECHAR_T(tiny, "abc"), -1);
    expect_collision_stop([&] { ADD_TABLECHAR_T(tiny, "abc"); }, std::to_string(size));
  }
}

TEST(TableChar, ListingAndDestroy) {
  const TempDir dir("cdh_test_tablechar");
  TABLECHAR_T t = CONSTRUCTOR_TABLECHAR_T(5);
  WRITETABLE_TABLECHAR_T(t, dir.file("empty.txt"));
  EXPECT_EQ(read_file(dir.file("empty.txt")), "");

  for (const char* key : {"x", " y", "ab", "toolong"}) ADD_TABLECHAR_T(t, key);
  t.writetable(dir.file("list.txt"));
  // The entry number is right-aligned in ten columns, then come a blank and the key at its full
  // five characters, with toolong cut to toolo.
  EXPECT_EQ(read_file(dir.file("list.txt")),
            "         1 x    \r\n"
            "         2  y   \r\n"
            "         3 ab   \r\n"
            "         4 toolo\r\n");

  t.destroy();
  EXPECT_EQ(t.FILLED, 0);
  EXPECT_EQ(t.TABLESIZE, 0);
  EXPECT_TRUE(t.ID.empty());
}

}  // namespace
