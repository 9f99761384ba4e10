// Fuzz target: free-format reads of arbitrary bytes into mixed item lists.
//
// Input: byte 0 gives the number of items (1 to 8), the next bytes one item each (kind and, for
// a text, its length 1 to 30); the rest is the text read. It is read from a text variable and
// from a file, record after record, with whole-line reads in between. Every text item must
// keep its length, and when the text is a single record (no line feed, and no carriage return
// at its end, which the file reader takes as a line end) the file read and the text-variable
// read must end alike with the same item values. The file is also read keeping two of `count`
// values only, which must take the same records with the same status and leave the two values
// as a read of `count` text items does.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"

namespace {

// The item list of one read and the variables it fills.
struct Items {
  std::vector<rec::Item::Kind> kinds;
  std::vector<std::size_t> lens;
  std::vector<std::string> texts;
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  std::vector<rec::Item> list;

  // Sets every variable to its start value and builds the list pointing at them.
  void reset() {
    texts.assign(kinds.size(), "");
    ints.assign(kinds.size(), -7);
    reals.assign(kinds.size(), -7.5);
    list.clear();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      switch (kinds[k]) {
        case rec::Item::Text:
          texts[k].assign(lens[k], '?');
          list.push_back(rec::Item::text(texts[k], lens[k]));
          break;
        case rec::Item::Int:
          list.push_back(rec::Item::integer(ints[k]));
          break;
        case rec::Item::Real:
          list.push_back(rec::Item::real(reals[k]));
          break;
      }
    }
  }

  // Every text item still has the length it was given.
  void check_lengths() const {
    for (std::size_t k = 0; k < kinds.size(); ++k)
      if (kinds[k] == rec::Item::Text && texts[k].size() != lens[k]) __builtin_trap();
  }

  bool same_values(const Items& o) const {
    return texts == o.texts && ints == o.ints &&
           std::memcmp(reals.data(), o.reals.data(), reals.size() * sizeof(double)) == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Items items;
  const std::size_t count = 1 + data[0] % 8;
  std::size_t pos = 1;
  for (; pos < size && items.kinds.size() < count; ++pos) {
    items.kinds.push_back(static_cast<rec::Item::Kind>(data[pos] % 3));
    items.lens.push_back(1 + (data[pos] / 3) % 30);
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + pos, size - pos);

  // From a text variable: one record.
  items.reset();
  const rec::ReadResult from_text = rec::read_free(text, items.list);
  items.check_lengths();

  const bool one_record =
      text.find('\n') == std::string_view::npos && !(!text.empty() && text.back() == '\r');

  // From a file: reads until the records run out, a whole-line read after every second one.
  const auto name = cdhfuzz::scratch_dir() / "freeformat.txt";
  cdhfuzz::write_file(name, data + pos, size - pos);
  rec::InStream in;
  if (!in.try_open_read(name.string())) __builtin_trap();
  Items from_file = items;
  from_file.reset();
  std::string line;
  for (int k = 0; k < 64; ++k) {
    const rec::ReadResult r = rec::read_free(in, from_file.list);
    from_file.check_lengths();
    if (k == 0 && one_record && (r.status != from_text.status || !from_file.same_values(items)))
      __builtin_trap();
    if (!r.ok()) break;
    if (k % 2 == 1 && !rec::read_line(in, line, 1 + k)) break;
    if (k % 2 == 1 && line.size() != std::size_t(1 + k)) __builtin_trap();
  }
  in.close();

  // Keeping two values, positions from byte 1: against the read of every value as a text.
  const std::size_t first = 1 + data[1] % count, second = count;
  rec::InStream whole, some;
  if (!whole.try_open_read(name.string()) || !some.try_open_read(name.string())) __builtin_trap();
  std::vector<std::string> all(count, std::string(30, '?'));
  std::vector<rec::Item> all_items;
  for (std::string& t : all) all_items.push_back(rec::Item::text(t, 30));
  std::string a(30, '?'), b(30, '?');
  const rec::KeptItem kept[] = {{first, rec::Item::text(a, 30)}, {second, rec::Item::text(b, 30)}};
  for (int k = 0; k < 64; ++k) {
    const rec::ReadResult w = rec::read_free(whole, all_items);
    const rec::ReadResult s = rec::read_free_keeping(some, count, kept);
    if (w.status != s.status || w.detail != s.detail || a != all[first - 1] ||
        b != all[second - 1] || whole.records_read() != some.records_read())
      __builtin_trap();
    if (!w.ok()) break;
  }
  return 0;
}
