// Free-format records: list-directed reads of texts, integers and reals, and list-directed writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/streams.hpp"

namespace rec {

// One item of a free-format read: a text of `len` characters, a 32-bit integer or a 64-bit real.
struct Item {
  enum Kind { Text, Int, Real };
  Kind kind;
  void* target;
  std::size_t len;

  // A text item of `n` characters read into `s` (cut or blank-padded to n).
  static Item text(std::string& s, std::size_t n) { return {Text, &s, n}; }
  // A signed 32-bit integer item.
  static Item integer(std::int32_t& v) { return {Int, &v, 0}; }
  // A 64-bit real item.
  static Item real(double& v) { return {Real, &v, 0}; }
};

// Outcome of a free-format read.
enum class ReadStatus { Ok, End, Error };

// Status of a read and, for an error, what was wrong (for the error report).
struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string detail;
  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the items from the next records of `in`; items not reached keep their values.
ReadResult read_free(InStream& in, std::span<const Item> items);
inline ReadResult read_free(InStream& in, std::initializer_list<Item> items) {
  return read_free(in, std::span<const Item>(items.begin(), items.size()));
}
// Reads the items from a text variable, which is a single record.
ReadResult read_free(std::string_view text, std::span<const Item> items);
inline ReadResult read_free(std::string_view text, std::initializer_list<Item> items) {
  return read_free(text, std::span<const Item>(items.begin(), items.size()));
}

// An item that a read of many values keeps: the one filled by value number `position` (from 1).
struct KeptItem {
  std::size_t position;
  Item item;
};

// Reads `count` values from the next records of `in` as read_free reads `count` text items, the
// same records with the same status, but fills only the kept items (positions ascending, 1 to
// count; two may share one); the other values are stepped over, neither stored nor converted.
ReadResult read_free_keeping(InStream& in, std::size_t count, std::span<const KeptItem> kept);

// Reads the items from the next records of `in`; an end of file or an error in a value throws
// RunError(fail_status, ...) naming the file and the line.
void read_free_checked(InStream& in, std::span<const Item> items, int fail_status);
inline void read_free_checked(InStream& in, std::initializer_list<Item> items, int fail_status) {
  read_free_checked(in, std::span<const Item>(items.begin(), items.size()), fail_status);
}

// Whole-line read: the next record into `out` as a text of `n` characters; false at the end of
// the file or on a read error.
bool read_line(InStream& in, std::string& out, std::size_t n);

// One item of a free-format write: a text, written unchanged, or a 32-bit integer in 12 columns.
struct FreeItem {
  std::variant<std::string_view, std::int32_t> v;
  FreeItem(std::string_view s) : v(s) {}
  FreeItem(const char* s) : v(std::string_view(s)) {}
  FreeItem(const std::string& s) : v(std::string_view(s)) {}
  FreeItem(std::int32_t i) : v(i) {}
};

// The records of one free-format write of `items` (80 characters at most each).
std::vector<std::string> format_free(std::span<const FreeItem> items);
// Writes the records of one free-format write of `items` to `out`.
void write_free(OutStream& out, std::span<const FreeItem> items);
inline void write_free(OutStream& out, std::initializer_list<FreeItem> items) {
  write_free(out, std::span<const FreeItem>(items.begin(), items.size()));
}

}  // namespace rec
