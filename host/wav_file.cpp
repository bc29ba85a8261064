#include "host/wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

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
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw std::runtime_error("--wav: cannot create '" + path + "': " + std::strerror(errno));
  }
  // A pipe gets the header once, with the sizes a stream leaves open.
  seekable_ = ::lseek(fd_, 0, SEEK_CUR) == 0;
  SetFormat(format);  // Fail() closes the file if the header cannot be written
}

WavFile::~WavFile() {
  try {
    Close();
  } catch (const std::runtime_error&) {
    // Nobody to tell; Close() was the place to hear it.
  }
}

void WavFile::SetFormat(WavFormat format) {
  format_ = format;
  if (fd_ >= 0 && written_ == 0 && seekable_) WriteHeader();
  block_ = static_cast<std::size_t>(format_.rate) * static_cast<std::size_t>(format_.frameBytes());
  buffer_.reserve(block_ + 65'536);
}

void WavFile::Fail(const char* what) {
  const int e = errno;
  ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  throw std::runtime_error(std::string("--wav: ") + what + " '" + path_ + "': " + std::strerror(e));
}

void WavFile::WriteHeader() {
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
  if (!WriteAll(fd_, h.data(), h.size(), seekable_ ? 0 : -1)) Fail("cannot write");
}

void WavFile::Flush() {
  if (buffer_.empty()) return;
  if (!seekable_ && written_ == 0) WriteHeader();
  if (!WriteAll(fd_, buffer_.data(), buffer_.size(),
                seekable_ ? static_cast<off_t>(44 + written_) : -1)) {
    Fail("cannot write");
  }
  written_ += buffer_.size();
  buffer_.clear();
  if (seekable_) WriteHeader();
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
  if (!seekable_ && written_ == 0) WriteHeader();
  // close() can report what the writes could not (an NFS server's full disk).
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    throw std::runtime_error("--wav: cannot write '" + path_ + "': " + std::strerror(errno));
  }
}

}  // namespace tidemark::platform::host
