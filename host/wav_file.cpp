#include "host/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tidemark::platform::host {
namespace {

constexpr std::uint64_t kMaxData = 0xFFFFFFFFu - 36;

void Put16(std::array<std::uint8_t, 44>& h, int at, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
}
void Put32(std::array<std::uint8_t, 44>& h, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
}

// All of `n` bytes at `offset` (or where a pipe is, when offset < 0), through short
// writes and interrupted calls.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t w = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    if (offset >= 0) offset += w;
  }
  return true;
}

}  // namespace

WavFile::WavFile(const std::string& path, WavFormat format) : path_(path), format_(format) {
  // Not truncated here: cutting a long file that is already there (the last run's) takes
  // the kernel milliseconds, so the writer thread does it once the new header is written.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw std::runtime_error("--wav: cannot create '" + path + "': " + std::strerror(errno));
  }
  // A pipe gets the header once, with the sizes a stream leaves open.
  seekable_ = ::lseek(fd_, 0, SEEK_CUR) == 0;
  struct stat st {};
  const bool stale = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 44;
  SetFormat(format);  // closes the file if the header cannot be written
  if (stale) {
    // The header's sizes say no data until the first block is written, so a file cut
    // short before then holds nothing of the old one that a player reads.
    std::lock_guard lock(mutex_);
    truncate_ = true;
    busy_ = true;
    stop_ = false;
    writer_ = std::thread([this] { WriterLoop(); });
  }
}

WavFile::~WavFile() {
  try {
    Close();
  } catch (const std::runtime_error&) {
    // Nobody to tell; Close() was the place to hear it.
  }
}

void WavFile::SetFormat(WavFormat format) {
  WaitIdle();
  format_ = format;
  if (fd_ >= 0 && written_ == 0 && seekable_) WriteHeader();
  block_ = static_cast<std::size_t>(format_.rate) * static_cast<std::size_t>(format_.frameBytes());
  buffer_.reserve(block_ + 65'536);
}

std::string WavFile::Describe(const char* what, int error) const {
  return std::string("--wav: ") + what + " '" + path_ + "': " + std::strerror(error);
}

// Waits for the block in flight; a failure it met is this call's failure.
void WavFile::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_; });
  if (writeError_.empty()) return;
  const std::string e = writeError_;
  lock.unlock();
  StopWriter();
  ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  throw std::runtime_error(e);
}

void WavFile::StopWriter() {
  {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) return;
    stop_ = true;
    work_.notify_one();
  }
  writer_.join();
}

void WavFile::WriterLoop() {
  for (;;) {
    std::unique_lock lock(mutex_);
    work_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    lock.unlock();
    std::string error;
    if (truncate_) {
      // The file's old bytes after the new header go.
      truncate_ = false;
      if (::ftruncate(fd_, 44) != 0) error = Describe("cannot truncate", errno);
      lock.lock();
      writeError_ = error;
      busy_ = false;
      idle_.notify_all();
      continue;
    }
    if (!seekable_ && written_ == 0) error = WriteHeaderFor();
    if (error.empty() && !WriteAll(fd_, inflight_.data(), inflight_.size(),
                                   seekable_ ? static_cast<off_t>(44 + written_) : -1)) {
      error = Describe("cannot write", errno);
    }
    if (error.empty()) {
      written_ += inflight_.size();
      if (seekable_) error = WriteHeaderFor();
    }
    inflight_.clear();
    lock.lock();
    writeError_ = error;
    busy_ = false;
    idle_.notify_all();
  }
}

void WavFile::WriteHeader() {
  const std::string error = WriteHeaderFor();
  if (!error.empty()) {
    StopWriter();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    throw std::runtime_error(error);
  }
}

std::string WavFile::WriteHeaderFor() {
  std::array<std::uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                 'f', 'm', 't', ' '};
  // A file past 4 GiB keeps the largest sizes the header can hold.
  const auto data = static_cast<std::uint32_t>(seekable_ ? std::min(written_, kMaxData) : kMaxData);
  const auto frame = static_cast<std::uint32_t>(format_.frameBytes());
  Put32(h, 4, 36 + data);
  Put32(h, 16, 16);  // fmt chunk size
  Put16(h, 20, 1);   // PCM
  Put16(h, 22, static_cast<std::uint32_t>(format_.channels));
  Put32(h, 24, static_cast<std::uint32_t>(format_.rate));
  Put32(h, 28, static_cast<std::uint32_t>(format_.rate) * frame);
  Put16(h, 32, frame);
  Put16(h, 34, static_cast<std::uint32_t>(format_.bits));
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  Put32(h, 40, data);
  if (!WriteAll(fd_, h.data(), h.size(), seekable_ ? 0 : -1)) return Describe("cannot write", errno);
  return {};
}

// Hands the block to the writer thread (the kernel's copy into the page cache costs as
// much as making the sound), after the previous one is done.
void WavFile::Flush() {
  if (buffer_.empty()) return;
  WaitIdle();
  std::lock_guard lock(mutex_);
  inflight_.swap(buffer_);
  queued_ += inflight_.size();
  busy_ = true;
  if (!writer_.joinable()) {
    stop_ = false;
    writer_ = std::thread([this] { WriterLoop(); });
  }
  work_.notify_one();
}

void WavFile::Write(std::span<const std::int16_t> samples) {
  // The host is little-endian, as the file is.
  WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()));
}

void WavFile::WriteBytes(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (buffer_.size() >= block_) Flush();
}

void WavFile::Close() {
  if (fd_ < 0) return;
  Flush();
  WaitIdle();
  StopWriter();
  if (!seekable_ && written_ == 0) WriteHeader();
  // close() can report what the writes could not (an NFS server's full disk).
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    throw std::runtime_error("--wav: cannot write '" + path_ + "': " + std::strerror(errno));
  }
}

}  // namespace tidemark::platform::host
