// Keyed tables: the base operations and the text-key kind.
#include "tables/modtable.hpp"

#include <cstring>

#include "tables/tableengine.hpp"

using tables_detail::SmallBuffer;
using tables_detail::TableEngine;
using tables_detail::Words;

// ---- Base -------------------------------------------------------------------------------------

void TABLEABSTRAT_T::destroy_abstract() {
  DESTROY_TABLEABSTRACT_T(*this);
}
std::int32_t TABLEABSTRAT_T::getfilled() const {
  return GETFILLED_TABLEABSTRACT_T(*this);
}
std::int32_t TABLEABSTRAT_T::getsize() const {
  return GETSIZE_TABLEABSTRACT_T(*this);
}

void DESTROY_TABLEABSTRACT_T(TABLEABSTRAT_T& THIS) {
  THIS.FILLED = 0;
  THIS.TABLESIZE = 0;
  // Move-assigning an empty array hands back the slot memory, which resetting the entries to 0
  // would keep allocated.
  THIS.ID = SlotArray();
}

std::int32_t GETFILLED_TABLEABSTRACT_T(const TABLEABSTRAT_T& THIS) {
  return THIS.FILLED;
}
std::int32_t GETSIZE_TABLEABSTRACT_T(const TABLEABSTRAT_T& THIS) {
  return THIS.TABLESIZE;
}

// ---- Text keys --------------------------------------------------------------------------------

namespace {

// Text keys are held blank-padded to LENKEY: equal keys are equal bytes.
struct CharKeys {
  using Table = TABLECHAR_T;
  using Elem = char;
  // Equal text keys are equal bytes and so hash alike, which means two different tags prove two
  // different keys. Reals lack this property: +0.0 and -0.0 compare equal but hash apart.
  static constexpr bool kTagged = true;
  // Hashes only up to the last nonblank character: "AB" padded to 10 characters gives one word,
  // not three, and an all-blank key gives none.
  static void words(const char* key, std::int32_t width, Words& out) {
    const std::string_view text(key, static_cast<std::size_t>(width));
    text_words(text, out.resize(text_word_count(text)));
  }
  // At width 0 all keys are equal, and EntryStore::entry yields nullptr, which memcmp must not be
  // given.
  static bool equal(const char* stored, const char* key, std::int32_t width) {
    return width == 0 || std::memcmp(stored, key, static_cast<std::size_t>(width)) == 0;
  }
};

using CharEngine = TableEngine<CharKeys>;

// The key in its stored form: its first LENKEY characters, blank-padded.
class PaddedKey {
 public:
  // With width 4, "AB" becomes "AB  " and "ABCDE" becomes "ABCD". The width must not be negative,
  // which EntryStore ensures by raising it to 0.
  PaddedKey(std::string_view key, std::int32_t width) {
    const auto n = static_cast<std::size_t>(width);
    char* p = buf_.resize(n);
    const std::size_t k = key.size() < n ? key.size() : n;
    if (k > 0) std::memcpy(p, key.data(), k);
    if (k < n) std::memset(p + k, ' ', n - k);
  }
  const char* data() const { return buf_.data(); }

 private:
  SmallBuffer<char, 64> buf_;
};

}  // namespace

void TABLECHAR_T::destroy() {
  DESTROY_TABLECHAR_T(*this);
}
void TABLECHAR_T::writetable(std::string_view FILENAME) const {
  WRITETABLE_TABLECHAR_T(*this, FILENAME);
}

TABLECHAR_T CONSTRUCTOR_TABLECHAR_T(std::int32_t LENKEY, std::optional<std::int32_t> INITSIZE) {
  TABLECHAR_T t;
  CharEngine::construct(t, LENKEY, INITSIZE);
  // Takes the width from STORED, where a negative LENKEY has become 0; cast directly to size_t it
  // would ask for an enormous string. Hence this comes after construct.
  t.BLANKS.assign(static_cast<std::size_t>(t.STORED.width()), ' ');
  return t;
}

void ADD_TABLECHAR_T(TABLECHAR_T& THIS, std::string_view key, std::int32_t* KEYINDEX, bool* ISNEW) {
  const PaddedKey k(key, THIS.STORED.width());
  CharEngine::add(THIS, k.data(), KEYINDEX, ISNEW);
}

std::int32_t GETINDEX_TABLECHAR_T(const TABLECHAR_T& THIS, std::string_view key) {
  // Same cut and padding as in ADD, so at LENKEY 4 a search for "ABCDE" finds the entry added as
  // "ABCD".
  const PaddedKey k(key, THIS.STORED.width());
  return CharEngine::getindex(THIS, k.data());
}

// `key` must not point into this object's own storage, which is overwritten or resized before the
// key has been read in full.
void PreparedTextKey::assign(std::string_view key, std::int32_t width) {
  width_ = width > 0 ? width : 0;
  const auto n = static_cast<std::size_t>(width_);
  char* stored = short_;
  if (width_ > kShort) {
    long_.resize(n);
    stored = long_.data();
  } else {
    // stored() and words() pick the inline or the heap buffers by long_.empty(), so a longer key
    // left from an earlier use would be returned in place of the short one.
    long_.clear();
  }
  const std::size_t k = key.size() < n ? key.size() : n;
  if (k > 0) std::memcpy(stored, key.data(), k);
  if (k < n) std::memset(stored + k, ' ', n - k);
  const std::string_view text(stored, n);
  nwords_ = static_cast<std::int32_t>(text_word_count(text));
  // The inline array holds 8 words, just enough for the longest inline key: (32 + 3) / 4 = 8.
  std::int32_t* words = short_words_;
  if (width_ > kShort) {
    long_words_.resize(static_cast<std::size_t>(nwords_));
    words = long_words_.data();
  }
  text_words(text, words);
  // Comes last because words() relies on nwords_ and on the buffer filled above.
  first_ = tables_detail::first_hash(this->words());
}

PreparedTextKey& PreparedTextKey::operator=(const PreparedTextKey& other) {
  // The stored form already has exactly width_ characters, so assigning it again cuts and pads
  // nothing and reproduces the same words and hash.
  if (this != &other) assign(other.stored(), other.width_);
  ahead = other.ahead;
  return *this;
}

namespace {

// The probe view of a prepared key; a key prepared for another key length is made ready again.
class ProbeView {
 public:
  // A key "ABCDEF" prepared for width 4 is held as "ABCD"; for a table of width 6 it is made ready
  // as "ABCD  ". key_ may point at own_ inside this object, so a view is used where it was built
  // and not copied.
  ProbeView(const TABLECHAR_T& t, const PreparedTextKey& key) : key_(&key) {
    if (key.stored().size() != static_cast<std::size_t>(t.STORED.width())) {
      own_.assign(key.stored(), t.STORED.width());
      key_ = &own_;
    }
  }
  tables_detail::ProbeKey<char> probe() const {
    return {key_->stored().data(), key_->words(), key_->first_hash()};
  }
  std::uint32_t first_hash() const { return key_->first_hash(); }

 private:
  const PreparedTextKey* key_;
  PreparedTextKey own_;
};

}  // namespace

void ADD_TABLECHAR_T(TABLECHAR_T& THIS, const PreparedTextKey& key, std::int32_t* KEYINDEX,
                     bool* ISNEW) {
  const ProbeView v(THIS, key);
  CharEngine::add(THIS, v.probe(), KEYINDEX, ISNEW);
}

void prefetch_walk(const TABLECHAR_T& THIS, PreparedTextKey& key) {
  // A key of another width is merely not fetched ahead, and `ahead` keeps its value; ADD still
  // accepts the key, since ProbeView prepares it anew.
  if (key.stored().size() != static_cast<std::size_t>(THIS.STORED.width())) return;
  CharEngine::walk_begin(THIS, {key.stored().data(), key.words(), key.first_hash()}, key.ahead);
}

void prefetch_step(const TABLECHAR_T& THIS, PreparedTextKey& key) {
  if (key.stored().size() != static_cast<std::size_t>(THIS.STORED.width())) return;
  CharEngine::walk_step(THIS, {key.stored().data(), key.words(), key.first_hash()}, key.ahead);
}

std::string_view GET_TABLECHAR_T(const TABLECHAR_T& THIS, std::int32_t e) {
  const char* key = CharEngine::stored(THIS, e);
  // At width 0 BLANKS is empty too, so a null key pointer gives the right empty text in that case
  // as well.
  if (key == nullptr) return THIS.BLANKS;
  return std::string_view(key, static_cast<std::size_t>(THIS.STORED.width()));
}

void WRITETABLE_TABLECHAR_T(const TABLECHAR_T& THIS, std::string_view FILENAME) {
  CharEngine::list(THIS, FILENAME, [&](std::string& record, std::int32_t e) {
    record += ' ';
    record += GET_TABLECHAR_T(THIS, e);
  });
}

void DESTROY_TABLECHAR_T(TABLECHAR_T& THIS) {
  THIS.destroy_abstract();
  THIS.STORED.clear();
  // Swapping with a temporary frees the buffer, whereas clear() may keep its capacity.
  std::string().swap(THIS.BLANKS);
}

void DESTROY_TABLECHAR_T_SCAL(TABLECHAR_T& THIS) {
  DESTROY_TABLECHAR_T(THIS);
}

void DESTROY_TABLECHAR_T_ARRAY1(std::span<TABLECHAR_T> THIS) {
  for (TABLECHAR_T& t : THIS) DESTROY_TABLECHAR_T(t);
}
