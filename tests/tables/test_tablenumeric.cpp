// Integer, real and vector-key tables: what differs from the text-key table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "tables/modhashfun.hpp"
#include "tables/modtable.hpp"
#include "tables/table_helpers.hpp"

namespace {

using support::read_file;
using support::TempDir;

using Ints = std::vector<std::int32_t>;
using Reals = std::vector<float>;

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(TableInt, KeysSlotsAndMisses) {
  TABLEINT32_T t = CONSTRUCTOR_TABLEINT32_T();
  EXPECT_EQ(t.TABLESIZE, 8192);
  EXPECT_EQ(GET_TABLEINT32_T(t, 1), 0);
  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLEINT32_T(t, 42, &index, &isnew);
  EXPECT_EQ(t.ID[4680], 1);  // the low bits of HASHINT32_SCAL(42), plus 1
  for (const std::int32_t key : {0, INT32_MIN, -7}) {
    ADD_TABLEINT32_T(t, key, &index, &isnew);
    EXPECT_TRUE(isnew) << key;
    ADD_TABLEINT32_T(t, key, &index, &isnew);
    EXPECT_FALSE(isnew) << key;
    EXPECT_EQ(GET_TABLEINT32_T(t, index), key);
    EXPECT_EQ(GETINDEX_TABLEINT32_T(t, key), index);
  }
  EXPECT_EQ(t.FILLED, 4);
  EXPECT_EQ(GET_TABLEINT32_T(t, 5), 0);
  EXPECT_EQ(GETINDEX_TABLEINT32_T(t, 43), -2);
}

TEST(TableReal, SignedZerosAndNaN) {
  TABLEREAL32_T t = CONSTRUCTOR_TABLEREAL32_T();
  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLEREAL32_T(t, 0.0f, &index, &isnew);
  EXPECT_EQ(t.ID[8125], 1);
  // -0.0 hashes apart: its first slot is empty, so it is a new entry and keeps its sign.
  ADD_TABLEREAL32_T(t, -0.0f, &index, &isnew);
  EXPECT_EQ(t.ID[3488], 2);
  EXPECT_TRUE(isnew);
  EXPECT_EQ(bits(GET_TABLEREAL32_T(t, 2)), bits(-0.0f));
  EXPECT_EQ(GETINDEX_TABLEREAL32_T(t, -0.0f), 2);
  EXPECT_EQ(GETINDEX_TABLEREAL32_T(t, 0.0f), 1);

  // With +0.0 sitting on the walk of -0.0, the two are one key.
  TABLEREAL32_T u = CONSTRUCTOR_TABLEREAL32_T();
  ADD_TABLEREAL32_T(u, 0.0f);
  move_entry(u, 1, 3488);
  EXPECT_EQ(GETINDEX_TABLEREAL32_T(u, -0.0f), 1);
  ADD_TABLEREAL32_T(u, -0.0f, &index, &isnew);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(isnew);

  // A NaN equals nothing: every ADD makes an entry, and no lookup finds one.
  for (const std::int32_t expected : {3, 4}) {
    ADD_TABLEREAL32_T(t, kNaN, &index, &isnew);
    EXPECT_EQ(index, expected);
    EXPECT_TRUE(isnew);
  }
  EXPECT_EQ(GETINDEX_TABLEREAL32_T(t, kNaN), -2);
  EXPECT_TRUE(std::isnan(GET_TABLEREAL32_T(t, 4)));
  EXPECT_EQ(bits(GET_TABLEREAL32_T(t, 5)), bits(0.0f));
}

TEST(TableReal, GrowthKeepsEveryEntryAndItsBits) {
  TABLEREAL32_T t = CONSTRUCTOR_TABLEREAL32_T();
  const float payload_nan = std::bit_cast<float>(0x7FC01234u);
  Reals keys = {0.0f, -0.0f, kNaN, payload_nan, kNaN, -kInf};
  for (int i = 1; static_cast<int>(keys.size()) < 6554; ++i) keys.push_back(0.5f * i);
  for (const float k : keys) ADD_TABLEREAL32_T(t, k);
  ASSERT_EQ(t.FILLED, 6554);
  ASSERT_EQ(t.TABLESIZE, 8192);
  ADD_TABLEREAL32_T(t, 1.0f);  // present already: grows all the same
  EXPECT_EQ(t.TABLESIZE, 16384);
  EXPECT_EQ(t.FILLED, 6554);
  for (std::int32_t e = 1; e <= t.FILLED; ++e) {
    ASSERT_EQ(bits(GET_TABLEREAL32_T(t, e)), bits(keys[e - 1])) << e;
  }
  for (std::int32_t e = 7; e <= t.FILLED; ++e) {
    ASSERT_EQ(GETINDEX_TABLEREAL32_T(t, keys[e - 1]), e);
  }
}

TEST(TableVector, LengthTestAndKeys) {
  TABLE_ARRINT32_T t = CONSTRUCTOR_TABLE_ARRINT32_T(3);
  EXPECT_EQ(t.TABLESIZE, 8192);
  EXPECT_EQ(Ints(GET_TABLE_ARRINT32_T(t, 1).begin(), GET_TABLE_ARRINT32_T(t, 1).end()),
            Ints({0, 0, 0}));
  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLE_ARRINT32_T(t, Ints{1, 2, 3}, &index, &isnew);
  EXPECT_EQ(t.ID[6874], 1);
  ADD_TABLE_ARRINT32_T(t, Ints{3, 2, 1}, &index, &isnew);
  EXPECT_EQ(index, 2);
  // A key given with a stride is its elements alone.
  const Ints spread = {1, 9, 2, 9, 3, 9};
  ADD_TABLE_ARRINT32_T(t, KeyVector<std::int32_t>(spread.data(), 3, 2), &index, &isnew);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(isnew);
  EXPECT_EQ(GETINDEX_TABLE_ARRINT32_T(t, Ints{3, 2, 1}), 2);
  EXPECT_EQ(GETINDEX_TABLE_ARRINT32_T(t, Ints{3, 2, 2}), -1);  // never -2

  // Fill to the load limit: a vector of the wrong length is refused before the load test.
  for (std::int32_t i = 3; i <= 6554; ++i) ADD_TABLE_ARRINT32_T(t, Ints{i, -i, i});
  ASSERT_EQ(t.FILLED, 6554);
  index = 0;
  isnew = true;
  ADD_TABLE_ARRINT32_T(t, Ints{1, 2}, &index, &isnew);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(isnew);
  EXPECT_EQ(t.TABLESIZE, 8192);
  EXPECT_EQ(GETINDEX_TABLE_ARRINT32_T(t, Ints{1, 2}), -1);
  ADD_TABLE_ARRINT32_T(t, Ints{1, 2, 3}, &index, &isnew);
  EXPECT_EQ(t.TABLESIZE, 16384);
  EXPECT_EQ(index, 1);
  for (std::int32_t i = 3; i <= 6554; ++i) {
    ASSERT_EQ(GETINDEX_TABLE_ARRINT32_T(t, Ints{i, -i, i}), i);
  }
  const auto past = GET_TABLE_ARRINT32_T(t, 6555);
  EXPECT_EQ(Ints(past.begin(), past.end()), Ints({0, 0, 0}));

  // NCOL 0 (or negative) takes the empty vector only, as one entry.
  for (const std::int32_t ncol : {0, -2}) {
    TABLE_ARRINT32_T none = CONSTRUCTOR_TABLE_ARRINT32_T(ncol);
    ADD_TABLE_ARRINT32_T(none, Ints{}, &index, &isnew);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(isnew);
    ADD_TABLE_ARRINT32_T(none, Ints{}, &index, &isnew);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(isnew);
    ADD_TABLE_ARRINT32_T(none, Ints{5}, &index, &isnew);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(none.FILLED, 1);
  }
}

TEST(TableVector, RealElements) {
  TABLE_ARRREAL32_T t = CONSTRUCTOR_TABLE_ARRREAL32_T(2);
  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLE_ARRREAL32_T(t, Reals{1.0f, 2.0f}, &index, &isnew);
  EXPECT_EQ(t.ID[2409], 1);
  for (const std::int32_t expected : {2, 3}) {
    ADD_TABLE_ARRREAL32_T(t, Reals{kNaN, 1.0f}, &index, &isnew);
    EXPECT_EQ(index, expected);
    EXPECT_TRUE(isnew);
  }
  EXPECT_EQ(GETINDEX_TABLE_ARRREAL32_T(t, Reals{kNaN, 1.0f}), -1);

  // (0.0, 1.0) and (-0.0, 1.0) compare equal but hash apart.
  ADD_TABLE_ARRREAL32_T(t, Reals{0.0f, 1.0f}, &index, &isnew);
  EXPECT_EQ(index, 4);
  ADD_TABLE_ARRREAL32_T(t, Reals{-0.0f, 1.0f}, &index, &isnew);
  EXPECT_EQ(index, 5);
  EXPECT_TRUE(isnew);
  EXPECT_EQ(bits(GET_TABLE_ARRREAL32_T(t, 5)[0]), bits(-0.0f));
  // Put (0.0, 1.0) on the first slot of (-0.0, 1.0): then they are one key.
  TABLE_ARRREAL32_T u = CONSTRUCTOR_TABLE_ARRREAL32_T(2);
  ADD_TABLE_ARRREAL32_T(u, Reals{-0.0f, 1.0f});
  const std::int32_t minus_slot = slot_of(u, 1);
  DESTROY_TABLE_ARRREAL32_T_SCAL(u);
  u = CONSTRUCTOR_TABLE_ARRREAL32_T(2);
  ADD_TABLE_ARRREAL32_T(u, Reals{0.0f, 1.0f});
  move_entry(u, 1, minus_slot);
  ADD_TABLE_ARRREAL32_T(u, Reals{-0.0f, 1.0f}, &index, &isnew);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(isnew);
}

TEST(TableKinds, TinyTablesStop) {
  TABLEINT32_T ti = CONSTRUCTOR_TABLEINT32_T(1);
  TABLEREAL32_T tr = CONSTRUCTOR_TABLEREAL32_T(0);
  TABLE_ARRINT32_T tv = CONSTRUCTOR_TABLE_ARRINT32_T(2, 1);
  TABLE_ARRREAL32_T tw = CONSTRUCTOR_TABLE_ARRREAL32_T(1, -1);
  EXPECT_EQ(GETINDEX_TABLEINT32_T(ti, 5), -1);
  EXPECT_EQ(GETINDEX_TABLEREAL32_T(tr, 5.0f), -1);
  EXPECT_EQ(GETINDEX_TABLE_ARRINT32_T(tv, Ints{1, 2}), -1);
  expect_collision_stop([&] { ADD_TABLEINT32_T(ti, 5); }, "int");
  expect_collision_stop([&] { ADD_TABLEREAL32_T(tr, 5.0f); }, "real");
  expect_collision_stop([&] { ADD_TABLE_ARRREAL32_T(tw, Reals{5.0f}); }, "real vector");
  // A vector of the wrong length is refused before any walk, so it does not stop the run.
  std::int32_t index = 0;
  ADD_TABLE_ARRINT32_T(tv, Ints{1}, &index);
  EXPECT_EQ(index, -1);
  expect_collision_stop([&] { ADD_TABLE_ARRINT32_T(tv, Ints{1, 2}); }, "int vector");
}

TEST(TableKinds, GeneralRealForm) {
  const std::vector<std::pair<float, const char*>> cases = {
      {0.0f, "0.000000"},
      {-0.0f, "-0.000000"},
      {1.0f, "1.000000"},
      {-2.5f, "-2.500000"},
      {1234.5f, "1234.500"},
      {0.1f, "0.1000000"},
      {0.05f, "0.5000000E-01"},
      {9999999.0f, "9999999."},
      {1234567.5f, "1234568."},  // a tie, to the even digit
      {1234566.5f, "1234566."},
      {1.0e7f, "0.1000000E+08"},
      {1.0e10f, "0.1000000E+11"},
      {std::numeric_limits<float>::max(), "0.3402823E+39"},
      {std::numeric_limits<float>::denorm_min(), "0.1401298E-44"},
      {kNaN, "NaN"},
      {kInf, "Inf"},
      {-kInf, "-Inf"},
  };
  for (const auto& [v, expected] : cases) EXPECT_EQ(general_real(v), expected) << v;
}

TEST(TableKinds, Listings) {
  const TempDir dir("cdh_test_tablenumeric");
  TABLEINT32_T ti = CONSTRUCTOR_TABLEINT32_T();
  for (const std::int32_t k : {-7, 0, 123}) ADD_TABLEINT32_T(ti, k);
  WRITETABLE_TABLEINT32_T(ti, dir.file("int.txt"));
  EXPECT_EQ(read_file(dir.file("int.txt")),
            "         1 -7\r\n"
            "         2 0\r\n"
            "         3 123\r\n");

  TABLEREAL32_T tr = CONSTRUCTOR_TABLEREAL32_T();
  for (const float k : {1.0f, -0.0f, kNaN, 1.0e10f}) ADD_TABLEREAL32_T(tr, k);
  tr.writetable(dir.file("real.txt"));
  EXPECT_EQ(read_file(dir.file("real.txt")),
            "         1 1.000000\r\n"
            "         2 -0.000000\r\n"
            "         3 NaN\r\n"
            "         4 0.1000000E+11\r\n");

  TABLE_ARRINT32_T tv = CONSTRUCTOR_TABLE_ARRINT32_T(2);
  ADD_TABLE_ARRINT32_T(tv, Ints{4, -5});
  WRITETABLE_TABLE_ARRINT32_T(tv, dir.file("vec.txt"));
  EXPECT_EQ(read_file(dir.file("vec.txt")), "         1 4 -5\r\n");

  TABLE_ARRREAL32_T tw = CONSTRUCTOR_TABLE_ARRREAL32_T(2);
  ADD_TABLE_ARRREAL32_T(tw, Reals{0.25f, -kInf});
  WRITETABLE_TABLE_ARRREAL32_T(tw, dir.file("vreal.txt"));
  EXPECT_EQ(read_file(dir.file("vreal.txt")), "         1 0.2500000 -Inf\r\n");

  TABLE_ARRINT32_T t0 = CONSTRUCTOR_TABLE_ARRINT32_T(0);
  ADD_TABLE_ARRINT32_T(t0, Ints{});
  static_cast<TABLEABSTRAT_T&>(t0).writetable(dir.file("none.txt"));
  EXPECT_EQ(read_file(dir.file("none.txt")), "         1\r\n");
}

// A listing file that cannot be created (its folder is missing) ends the run with status 6 and
// an error naming the file, for every kind of table.
TEST(TableKinds, ListingThatCannotBeCreatedEndsTheRun) {
  const TempDir dir("cdh_test_listing");
  const std::string name = dir.file("missing/list.txt");
  TABLECHAR_T tc = CONSTRUCTOR_TABLECHAR_T(5);
  ADD_TABLECHAR_T(tc, "x");
  TABLEINT32_T ti = CONSTRUCTOR_TABLEINT32_T();
  ADD_TABLEINT32_T(ti, 7);
  TABLEREAL32_T tr = CONSTRUCTOR_TABLEREAL32_T();
  ADD_TABLEREAL32_T(tr, 0.5f);
  TABLE_ARRINT32_T tv = CONSTRUCTOR_TABLE_ARRINT32_T(2);
  ADD_TABLE_ARRINT32_T(tv, Ints{4, -5});
  TABLE_ARRREAL32_T tw = CONSTRUCTOR_TABLE_ARRREAL32_T(2);
  ADD_TABLE_ARRREAL32_T(tw, Reals{0.25f, 1.0f});
  const TABLEABSTRAT_T* tables[] = {&tc, &ti, &tr, &tv, &tw};
  for (const TABLEABSTRAT_T* t : tables) {
    try {
      t->writetable(name);
      ADD_FAILURE() << "the listing was written";
    } catch (const rec::RunError& e) {
      EXPECT_EQ(e.status(), rec::EXIT_OUTPUT);
      EXPECT_EQ(std::string(e.what()).rfind(name + ": cannot create output file", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace

namespace {

// The probe slots of an integer key in a table of `size` slots, found by the documented probe
// formula; used only to pick keys whose walks collide.
std::vector<std::int32_t> int_probes(std::int32_t key, std::int32_t size) {
  std::vector<std::int32_t> slots;
  std::uint32_t h = 305419895u;
  for (std::int32_t i = 1; i <= std::min(size, 5000) - 1; ++i) {
    h = (static_cast<std::uint32_t>(HASHINT32_SCAL(key, static_cast<std::int32_t>(h + i))) &
         static_cast<std::uint32_t>(size - 1)) +
        1u;
    slots.push_back(static_cast<std::int32_t>(h));
  }
  return slots;
}

// True when every probe of `key` in a table of `size` slots lands in `slot`.
bool all_probes_in(std::int32_t key, std::int32_t size, std::int32_t slot) {
  for (const std::int32_t s : int_probes(key, size)) {
    if (s != slot) return false;
  }
  return true;
}

// The first key from 2 on that `pick` accepts.
template <class Pick>
std::int32_t first_key(Pick pick) {
  for (std::int32_t k = 2;; ++k) {
    if (pick(k)) return k;
  }
}

TEST(TableKinds, FailedWalksGrowThenStop) {
  const std::int32_t a = 1;
  const std::int32_t a2 = int_probes(a, 2)[0], a4 = int_probes(a, 4)[0];

  // A key whose one probe meets a: the table grows to 4 slots and the second walk places it.
  const std::int32_t b = first_key(
      [&](std::int32_t k) { return int_probes(k, 2)[0] == a2 && !all_probes_in(k, 4, a4); });
  TABLEINT32_T t = CONSTRUCTOR_TABLEINT32_T(2);
  ADD_TABLEINT32_T(t, a);
  std::int32_t index = 0;
  bool isnew = false;
  ADD_TABLEINT32_T(t, b, &index, &isnew);
  EXPECT_EQ(t.TABLESIZE, 4);
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(isnew);

  // Its second walk meets a at every probe as well: the run stops.
  const std::int32_t c = first_key(
      [&](std::int32_t k) { return int_probes(k, 2)[0] == a2 && all_probes_in(k, 4, a4); });
  TABLEINT32_T u = CONSTRUCTOR_TABLEINT32_T(2);
  ADD_TABLEINT32_T(u, a);
  expect_collision_stop([&] { ADD_TABLEINT32_T(u, c); }, "second walk");
}

// The integer table as the rules state it, growth re-adding every key through ADD.
struct ModelTable {
  std::int32_t size = 0;
  std::vector<std::int32_t> id;      // 1..size
  std::vector<std::int32_t> stored;  // key of entry e at e - 1
  int* nested_growths = nullptr;     // counts growths started while a growth re-adds its keys
  bool growing = false;
};

ModelTable model_new(std::int32_t initsize, int* nested) {
  ModelTable m;
  m.size = ROUNDINGUPPOWER2(initsize);
  m.id.assign(static_cast<std::size_t>(std::max(m.size, 0)) + 1, 0);
  m.nested_growths = nested;
  return m;
}

std::pair<std::int32_t, bool> model_add(ModelTable& m, std::int32_t key);

void model_grow(ModelTable& m) {
  if (m.growing) ++*m.nested_growths;
  ModelTable bigger =
      model_new(static_cast<std::int32_t>(1.5f * static_cast<float>(m.size)), m.nested_growths);
  bigger.growing = true;
  for (const std::int32_t k : m.stored) model_add(bigger, k);
  bigger.growing = m.growing;
  m = std::move(bigger);
}

std::pair<std::int32_t, bool> model_add(ModelTable& m, std::int32_t key) {
  const auto filled = static_cast<std::int32_t>(m.stored.size());
  if (static_cast<float>(filled) > 0.8f * static_cast<float>(m.size)) model_grow(m);
  for (int walk = 1; walk <= 2; ++walk) {
    if (walk == 2) model_grow(m);
    for (const std::int32_t s : int_probes(key, m.size)) {
      if (m.id[s] == 0) {
        m.stored.push_back(key);
        m.id[s] = static_cast<std::int32_t>(m.stored.size());
        return {m.id[s], true};
      }
      if (m.stored[m.id[s] - 1] == key) return {m.id[s], false};
    }
  }
  throw std::runtime_error("too many collisions");
}

// Random small tables against the model: every result, every slot, every stop.
TEST(TableKinds, SmallTablesFollowTheRules) {
  int nested = 0, stops = 0;
  std::uint32_t x = 12345;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::int32_t initsize = trial % 3 == 0 ? 2 : 4;
    TABLEINT32_T t = CONSTRUCTOR_TABLEINT32_T(initsize);
    ModelTable m = model_new(initsize, &nested);
    for (int step = 0; step < 40; ++step) {
      x = x * 1664525u + 1013904223u;
      const auto key = static_cast<std::int32_t>(x >> 20);
      std::pair<std::int32_t, bool> expected;
      try {
        expected = model_add(m, key);
      } catch (const std::runtime_error&) {
        ++stops;
        expect_collision_stop([&] { ADD_TABLEINT32_T(t, key); }, "model stopped");
        break;
      }
      std::int32_t index = 0;
      bool isnew = false;
      ADD_TABLEINT32_T(t, key, &index, &isnew);
      ASSERT_EQ(index, expected.first) << trial << ' ' << step;
      ASSERT_EQ(isnew, expected.second);
      ASSERT_EQ(t.TABLESIZE, m.size);
      ASSERT_EQ(t.ID, m.id);
    }
  }
  // The run covered growths within growths and stops.
  EXPECT_GT(nested, 0);
  EXPECT_GT(stops, 0);
}

}  // namespace
