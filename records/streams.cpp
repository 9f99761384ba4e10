// Text streams over the C standard library's files.
#include "records/streams.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "records/error.hpp"
#include "records/text.hpp"

namespace rec {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kWriteChunk = 1 << 16;

std::string reason() {
  return errno ? std::string(": ") + std::strerror(errno) : std::string();
}

// True when `name` is a directory (a file of that name cannot be read or written as records).
bool is_directory(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

}  // namespace

// ---- InStream -------------------------------------------------------------------------------

InStream::~InStream() {
  close();
}

bool InStream::try_open_read(std::string_view name) {
  close();
  name_ = std::string(trim(name));
  if (name_.empty() || is_directory(name_)) return false;
  errno = 0;
  file_ = std::fopen(name_.c_str(), "rb");
  if (!file_) return false;
  buf_.resize(kReadChunk);
  begin_ = end_ = 0;
  eof_ = error_ = false;
  records_ = 0;
  return true;
}

void InStream::open_read(std::string_view name, int fail_status) {
  if (try_open_read(name)) return;
  const int open_errno = errno;  // the reason the open failed, before anything else sets errno
  const std::string shown = std::string(trim(name));
  if (shown.empty()) fail(fail_status, "cannot open input file: the file name is blank");
  if (is_directory(shown)) fail(fail_status, shown + ": cannot open input file: it is a directory");
  errno = open_errno;
  fail(fail_status, shown + ": cannot open input file" + reason());
}

// Moves the unread bytes to the front and reads more; false when nothing more could be read.
bool InStream::fill() {
  if (eof_ || error_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, file_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(file_))
      error_ = true;
    else
      eof_ = true;
    return false;
  }
  return true;
}

bool InStream::next_record(std::string_view& record) {
  if (!file_) return false;
  std::size_t scanned = begin_;
  for (;;) {
    const char* base = buf_.data();
    const void* nl = std::memchr(base + scanned, '\n', end_ - scanned);
    if (nl) {
      const std::size_t pos = static_cast<const char*>(nl) - base;
      std::size_t len = pos - begin_;
      if (len > 0 && base[begin_ + len - 1] == '\r') --len;
      record = std::string_view(base + begin_, len);
      begin_ = pos + 1;
      ++records_;
      return true;
    }
    scanned = end_ - begin_;  // offset of the unscanned part after fill() moves data to 0
    if (!fill()) {
      if (error_ || end_ == begin_) return false;
      // The last line of the file without a line end.
      std::size_t len = end_ - begin_;
      if (len > 0 && buf_[begin_ + len - 1] == '\r') --len;
      record = std::string_view(buf_.data() + begin_, len);
      begin_ = end_;
      ++records_;
      return true;
    }
    scanned += begin_;
  }
}

void InStream::rewind() {
  if (!file_) return;
  std::rewind(file_);
  begin_ = end_ = 0;
  eof_ = error_ = false;
  records_ = 0;
}

void InStream::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buf_.clear();
  buf_.shrink_to_fit();
  begin_ = end_ = 0;
  eof_ = error_ = false;
  records_ = 0;
}

// ---- OutStream ------------------------------------------------------------------------------

OutStream::~OutStream() {
  close_quietly();
}

// Opens `name` for writing with the C mode `mode`, checking the name first.
void OutStream::open_as(std::string_view name, const char* mode) {
  close();
  name_ = std::string(trim(name));
  if (name_.empty()) fail(EXIT_OUTPUT, "cannot create output file: the file name is blank");
  if (is_directory(name_))
    fail(EXIT_OUTPUT, name_ + ": cannot create output file: it is a directory");
  errno = 0;
  file_ = std::fopen(name_.c_str(), mode);
  if (!file_ && mode[0] == 'r') {
    errno = 0;
    file_ = std::fopen(name_.c_str(), "wb");  // a missing file is created
  }
  if (!file_) fail(EXIT_OUTPUT, name_ + ": cannot create output file" + reason());
  is_stdout_ = false;
  discard_at_first_record_ = mode[0] == 'r';
  buf_.clear();
  buf_.reserve(kWriteChunk);
}

void OutStream::open_replace(std::string_view name) {
  open_as(name, "wb");
}

// An existing file is opened in place and emptied only when the first record is written, so
// that a file that receives no record keeps its old contents.
void OutStream::open_new_or_old(std::string_view name) {
  open_as(name, "r+b");
}

void OutStream::attach_stdout() {
  close_quietly();
  file_ = stdout;
  is_stdout_ = true;
  name_ = "standard output";
  buf_.clear();
}

void OutStream::put(std::string_view bytes) {
  if (!file_)
    fail(EXIT_OUTPUT, (name_.empty() ? std::string("output") : name_) + ": stream is not open");
  if (discard_at_first_record_) {
    discard_at_first_record_ = false;
    errno = 0;
    file_ = std::freopen(name_.c_str(), "wb", file_);
    if (!file_) fail(EXIT_OUTPUT, name_ + ": cannot rewrite output file" + reason());
  }
  buf_.append(bytes);
  if (buf_.size() >= kWriteChunk) flush();
}

void OutStream::write_record(std::string_view content) {
  put(content);
  put("\r\n");
  // The console shows each record as it is written; files are written in blocks.
  if (is_stdout_) flush();
}

void OutStream::flush() {
  if (!file_) return;
  if (!buf_.empty()) {
    errno = 0;
    const std::size_t want = buf_.size();
    const std::size_t n = std::fwrite(buf_.data(), 1, want, file_);
    buf_.clear();
    if (n != want) fail(EXIT_OUTPUT, name_ + ": write failed" + reason());
  }
  errno = 0;
  if (std::fflush(file_) != 0) fail(EXIT_OUTPUT, name_ + ": write failed" + reason());
}

void OutStream::close() {
  if (!file_) return;
  try {
    flush();
  } catch (...) {
    if (!is_stdout_) std::fclose(file_);
    file_ = nullptr;
    throw;
  }
  if (is_stdout_) {
    file_ = nullptr;
    return;
  }
  errno = 0;
  const int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0) fail(EXIT_OUTPUT, name_ + ": closing the file failed" + reason());
}

bool OutStream::close_quietly() noexcept {
  try {
    close();
    return true;
  } catch (...) {
    file_ = nullptr;
    return false;
  }
}

// ---- numbered streams -----------------------------------------------------------------------

namespace {

struct Streams {
  OutStream console;
  std::map<int, std::unique_ptr<InStream>> in;
  std::map<int, std::unique_ptr<OutStream>> out;
  Streams() { console.attach_stdout(); }
};

Streams& streams() {
  static Streams s;
  return s;
}

}  // namespace

OutStream& console() {
  return streams().console;
}

InStream& input_unit(int unit) {
  auto& p = streams().in[unit];
  if (!p) p = std::make_unique<InStream>();
  return *p;
}

OutStream& output_unit(int unit) {
  auto& p = streams().out[unit];
  if (!p) p = std::make_unique<OutStream>();
  return *p;
}

void close_all_outputs() noexcept {
  auto& s = streams();
  for (auto& [unit, p] : s.out) p->close_quietly();
  s.console.close_quietly();
  s.console.attach_stdout();
}

}  // namespace rec
