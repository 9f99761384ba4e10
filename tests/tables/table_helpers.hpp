// Helpers of the table tests: slot surgery on the public fields and the collision stop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "records/error.hpp"
#include "tables/modtable.hpp"

// The slot that holds entry e, 0 when none does.
inline std::int32_t slot_of(const TABLEABSTRAT_T& t, std::int32_t e) {
  for (std::int32_t s = 1; s <= t.TABLESIZE; ++s) {
    if (t.ID[s] == e) return s;
  }
  return 0;
}

// Moves entry e, with its tag, to slot s, as if another key's walk had put it there.
inline void move_entry(TABLEABSTRAT_T& t, std::int32_t e, std::int32_t s) {
  const std::int32_t from = slot_of(t, e);
  const std::uint32_t tag = t.ID.tag(from);
  t.ID[from] = 0;
  t.ID.tag(from) = 0;
  t.ID[s] = e;
  t.ID.tag(s) = tag;
}

// Expects `add` to stop the run with "too many collisions" and status 128.
template <class Add>
void expect_collision_stop(Add add, const std::string& what) {
  try {
    add();
    ADD_FAILURE() << "no stop: " << what;
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), 128) << what;
    EXPECT_STREQ(e.what(), "too many collisions") << what;
  }
}
