// Key storage of a keyed table: the keys of entries 1, 2, 3, ... as runs of a fixed number of
// elements, in chunks, so that it grows with the entries actually stored and never copies them
// all at once.
#pragma once

#include <cstdint>
#include <vector>

// The keys of entries 1 to size(), each `width` elements; a key stays where it is until the
// store is cleared (only the chunk being filled may move while it grows).
template <class E>
class EntryStore {
 public:
  EntryStore() = default;
  explicit EntryStore(std::int32_t width) : width_(width > 0 ? width : 0) {}

  // Elements per key.
  std::int32_t width() const { return width_; }
  // Number of keys stored.
  std::int32_t size() const { return size_; }
  // The key of entry e, 1 <= e <= size() (nullptr when the width is 0).
  const E* entry(std::int32_t e) const {
    if (width_ == 0) return nullptr;
    const auto i = static_cast<std::uint32_t>(e - 1);
    return chunks_[i >> kChunkBits].data() +
           static_cast<std::size_t>(i & (kChunkEntries - 1)) * static_cast<std::size_t>(width_);
  }
  // Appends a key of width() elements as entry size() + 1.
  void append(const E* key) {
    if (size_ % kChunkEntries == 0) chunks_.emplace_back();
    if (width_ > 0) chunks_.back().insert(chunks_.back().end(), key, key + width_);
    ++size_;
  }
  // Releases every key; the width stays.
  void clear() {
    std::vector<std::vector<E>>().swap(chunks_);
    size_ = 0;
  }

 private:
  static constexpr int kChunkBits = 16;
  static constexpr std::int32_t kChunkEntries = std::int32_t{1} << kChunkBits;
  std::int32_t width_ = 0;
  std::int32_t size_ = 0;
  std::vector<std::vector<E>> chunks_;
};
