// Keyed tables: open addressing with a bounded probe sequence; each distinct key gets an entry
// number 1, 2, 3, ... in order of first insertion, which never changes.
//
// NOTE: placeholder interface of the text-key kind; the table module replaces this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Fields shared by every table kind.
struct TABLEABSTRAT_T {
  std::int32_t FILLED = 0;        // keys stored, also the highest entry number
  std::int32_t TABLESIZE = 0;     // slots, a power of two
  std::vector<std::int32_t> ID;   // 1..TABLESIZE: entry number in each slot, 0 when empty
};

// Table keyed by texts of LENKEY characters.
struct TABLECHAR_T : TABLEABSTRAT_T {
  std::int32_t LENKEY = 0;
  std::vector<char> STORED;       // key of entry e at (e - 1) * LENKEY
};

// A new text-key table with keys of LENKEY characters and ROUNDINGUPPOWER2(INITSIZE) slots.
TABLECHAR_T CONSTRUCTOR_TABLECHAR_T(std::int32_t LENKEY,
                                    std::optional<std::int32_t> INITSIZE = std::nullopt);
// Adds the key or finds it; KEYINDEX and ISNEW are set only when given.
void ADD_TABLECHAR_T(TABLECHAR_T& THIS, std::string_view key, std::int32_t* KEYINDEX = nullptr,
                     bool* ISNEW = nullptr);
// The entry number of the key; -2 (empty slot met) or -1 (probes used up) when it is absent.
std::int32_t GETINDEX_TABLECHAR_T(const TABLECHAR_T& THIS, std::string_view key);
// The key of entry number e (LENKEY characters); blanks above FILLED.
std::string_view GET_TABLECHAR_T(const TABLECHAR_T& THIS, std::int32_t e);
