// A WAV file of PCM frames (16-bit signed or 8-bit unsigned, mono or stereo, any rate),
// written in blocks of about one second of audio by a thread of its own, one block at a
// time. After each block reaches the file the header's sizes are brought up to date, so a
// file cut short by a signal or a crash plays as what was written; a write that fails
// throws from the next Write or Close, naming the file and the reason.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tidemark::platform::host {

struct WavFormat {
  int rate = 44'100;
  int channels = 2;
  int bits = 16;  // 16: signed little-endian; 8: unsigned
  int frameBytes() const { return channels * bits / 8; }
  bool operator==(const WavFormat&) const = default;
};

class WavFile {
 public:
  // Creates (or truncates: on the writer thread, after the header) the file; throws
  // std::runtime_error naming it when it cannot.
  explicit WavFile(const std::string& path, WavFormat format = {});
  ~WavFile();  // closes; an error at that point is lost, so callers Close() first
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // The format of a file with no frames yet (the card-rate recording learns it late).
  void SetFormat(WavFormat format);
  const WavFormat& format() const { return format_; }
  // Interleaved 16-bit samples (a 16-bit format).
  void Write(std::span<const std::int16_t> samples);
  // Raw sample bytes in the file's format.
  void WriteBytes(std::span<const std::uint8_t> bytes);
  // Writes what is buffered and the final header, and closes; throws on a write error.
  void Close();
  std::uint64_t frames() const {
    return (queued_ + buffer_.size()) / static_cast<std::uint64_t>(format_.frameBytes());
  }
  const std::string& path() const { return path_; }

 private:
  void Flush();
  void WriteHeader();
  std::string WriteHeaderFor();  // the failure, or empty
  std::string Describe(const char* what, int error) const;
  void WaitIdle();
  void StopWriter();
  void WriterLoop();

  std::string path_;
  WavFormat format_;
  int fd_ = -1;
  bool seekable_ = true;
  std::uint64_t written_ = 0;  // data bytes in the file (the writer's while it is busy)
  std::uint64_t queued_ = 0;   // data bytes handed to the writer
  std::vector<std::uint8_t> buffer_;
  std::size_t block_ = 0;  // bytes a second
  // The writer thread: one block in flight at a time.
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::vector<std::uint8_t> inflight_;
  bool busy_ = false;
  bool truncate_ = false;  // the writer's next task: cut the old file after the header
  bool stop_ = false;
  std::string writeError_;
  std::thread writer_;
};

}  // namespace tidemark::platform::host
