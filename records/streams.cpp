// Text streams over the C standard library's files.
#include "records/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <system_error>

#include "records/error.hpp"
#include "records/text.hpp"

namespace rec {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kWriteChunk = 1 << 16;

std::string reason() {
  return errno ? std::string(": ") + std::strerror(errno) : std::string();
}

namespace fs = std::filesystem;

// True when `name` is a directory (a file of that name cannot be read or written as records).
bool is_directory(const std::string& name) {
  std::error_code ec;
  return fs::is_directory(name, ec);
}

// What a file that is neither regular nor a directory is, for the error report.
const char* kind_of(fs::file_type t) {
  switch (t) {
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// Attempts at a temporary file name before giving up (each one is new; an attempt fails only
// when another process created that very name first).
constexpr int kTempAttempts = 64;

// A name for a temporary file beside `target`: the target's name, a random 64-bit number in hex
// and ".tmp". The number comes from std::random_device mixed with the clock and the attempt, so
// that runs started at the same moment draw different names even where random_device repeats.
std::string temp_name(const std::string& target, int attempt) {
  std::uint64_t r = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    r ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No random device: the clock and the attempt still vary, and the exclusive create decides.
  }
  r ^= static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ull;
  char hex[17];
  for (int i = 15; i >= 0; --i, r >>= 4) hex[i] = "0123456789abcdef"[r & 15];
  hex[16] = '\0';
  return target + "." + hex + ".tmp";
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

void InStream::open_read_regular(std::string_view name, int fail_status) {
  const std::string shown(trim(name));
  std::error_code ec;
  const fs::file_status st = fs::status(shown, ec);
  if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st)) {
    fail(fail_status, shown + ": cannot open input file: it is " + kind_of(st.type()) +
                          ", not a regular file, and it is read more than once");
  }
  open_read(name, fail_status);
}

void InStream::record_too_long() const {
  fail(EXIT_INPUT_CONTENT, name_ + ": record " + std::to_string(records_ + 1) +
                               ": longer than 64 MiB (" + std::to_string(MAX_RECORD_BYTES) +
                               " bytes), the most a record may hold");
}

// Moves the unread bytes to the front and reads more; false when nothing more could be read.
// The buffer grows while a record does not fit, up to the longest record allowed and its CR LF.
bool InStream::fill() {
  if (eof_ || error_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(std::min(buf_.size() * 2, MAX_RECORD_BYTES + 2));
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
      if (len > MAX_RECORD_BYTES) record_too_long();
      record = std::string_view(base + begin_, len);
      begin_ = pos + 1;
      ++records_;
      return true;
    }
    scanned = end_ - begin_;  // offset of the unscanned part after fill() moves data to 0
    // No line end yet: the record is longer than this (a CR may still end it).
    if (scanned > MAX_RECORD_BYTES + 1) record_too_long();
    if (!fill()) {
      if (error_ || end_ == begin_) return false;
      // The last line of the file without a line end.
      std::size_t len = end_ - begin_;
      if (len > 0 && buf_[begin_ + len - 1] == '\r') --len;
      if (len > MAX_RECORD_BYTES) record_too_long();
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

// Opens `name` for writing in place with the C mode `mode`, checking the name first.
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

// Creates a new temporary file beside `target` (exclusively: never one that exists), which
// close() renames over `target`. An existing target must be writable, as it would have to be
// to be replaced in place, and lends its permissions to the temporary file.
void OutStream::open_temporary(const std::string& target) {
  std::error_code ec;
  const fs::file_status old = fs::status(target, ec);
  if (fs::is_regular_file(old)) {
    errno = 0;
    std::FILE* probe = std::fopen(target.c_str(), "r+b");
    if (!probe) fail(EXIT_OUTPUT, name_ + ": cannot create output file" + reason());
    std::fclose(probe);
  }
  for (int attempt = 0; attempt < kTempAttempts && !file_; ++attempt) {
    temp_ = temp_name(target, attempt);
    errno = 0;
    file_ = std::fopen(temp_.c_str(), "wbx");
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    temp_.clear();
    fail(EXIT_OUTPUT, name_ + ": cannot create output file" + reason());
  }
  target_ = target;
  if (fs::is_regular_file(old)) fs::permissions(temp_, old.permissions(), ec);
}

void OutStream::open_replace(std::string_view name) {
  close();
  const std::string trimmed(trim(name));
  std::error_code ec;
  const fs::file_status st = fs::status(trimmed, ec);
  const bool link = fs::is_symlink(fs::symlink_status(trimmed, ec));
  if (trimmed.empty() ||
      !(fs::is_regular_file(st) || (st.type() == fs::file_type::not_found && !link))) {
    // A device, a pipe, a link to nowhere, a directory or a blank name: in place, as opened.
    open_as(name, "wb");
    return;
  }
  name_ = trimmed;
  std::string target = name_;
  if (link) {
    const fs::path resolved = fs::canonical(trimmed, ec);
    if (!ec) target = resolved.string();
  }
  open_temporary(target);
  is_stdout_ = false;
  discard_at_first_record_ = false;
  buf_.clear();
  buf_.reserve(kWriteChunk);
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

// Closes the file and removes its temporary file, if any; what was written is dropped.
void OutStream::abandon() noexcept {
  if (file_ && !is_stdout_) std::fclose(file_);
  file_ = nullptr;
  buf_.clear();
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
}

// Ends the run on a failed write or close (errno set by it); a replacing file is abandoned
// first, so that no temporary file stays behind.
void OutStream::write_failed(const char* what) {
  const std::string message = name_ + what + reason();
  if (!temp_.empty()) abandon();
  fail(EXIT_OUTPUT, message);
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
    if (n != want) write_failed(": write failed");
  }
  errno = 0;
  if (std::fflush(file_) != 0) write_failed(": write failed");
}

void OutStream::close() {
  if (!file_) return;
  try {
    flush();
  } catch (...) {
    if (!is_stdout_ && file_) std::fclose(file_);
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
  if (rc != 0) write_failed(": closing the file failed");
  if (temp_.empty()) return;
  // Complete and closed: the temporary file takes the name.
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    abandon();
    fail(EXIT_OUTPUT, name_ + ": cannot replace output file: " + ec.message());
  }
  temp_.clear();
}

bool OutStream::close_quietly() noexcept {
  if (!temp_.empty()) {
    abandon();
    return true;
  }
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

// The one state of the program outside the run state: the open streams, addressed by number as
// the steps address their files (the truncation writes to the log as stream 31 without the run
// state), and reached by main after the run state is gone, to end the log of a failed run with
// its error and to flush and close every output. Used by the run's one thread of control only.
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
