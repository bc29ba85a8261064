#include "host/wav_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tidemark::platform::host {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;

void Put32(std::array<char, 44>& h, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

WavFile::WavFile(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("--wav: cannot create '" + path + "'");
  WriteHeader();
}

WavFile::~WavFile() { Close(); }

void WavFile::WriteHeader() {
  std::array<char, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // A file past 4 GiB keeps the largest sizes the header can hold.
  const auto data = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(frames_ * kBytesPerFrame, 0xFFFFFFFFu - 36));
  Put32(h, 4, 36 + data);
  Put32(h, 16, 16);                           // fmt chunk size
  Put32(h, 20, 1 | kChannels << 16);          // PCM, two channels
  Put32(h, 24, kRate);
  Put32(h, 28, kRate * kBytesPerFrame);
  Put32(h, 32, kBytesPerFrame | 16 << 16);    // block align, bits per sample
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  Put32(h, 40, data);
  out_.seekp(0);
  out_.write(h.data(), h.size());
  out_.seekp(0, std::ios::end);
}

void WavFile::Write(std::span<const std::int16_t> frames) {
  if (!out_.is_open()) return;
  out_.write(reinterpret_cast<const char*>(frames.data()),
             static_cast<std::streamsize>(frames.size_bytes()));
  frames_ += frames.size() / kChannels;
}

void WavFile::Close() {
  if (!out_.is_open()) return;
  WriteHeader();
  out_.close();
}

}  // namespace tidemark::platform::host
