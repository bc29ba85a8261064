// A WAV file of 16-bit stereo frames at 44,100 Hz, written as frames arrive; the header's
// sizes are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

namespace tidemark::platform::host {

class WavFile {
 public:
  static constexpr int kRate = 44'100;

  // Throws std::runtime_error naming the file when it cannot be created.
  explicit WavFile(const std::string& path);
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Interleaved left, right.
  void Write(std::span<const std::int16_t> frames);
  void Close();
  std::uint64_t frames() const { return frames_; }

 private:
  void WriteHeader();

  std::string path_;
  std::ofstream out_;
  std::uint64_t frames_ = 0;
};

}  // namespace tidemark::platform::host
