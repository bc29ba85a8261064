// --record: what the display shows and what the cards play, as a video file made by the
// ffmpeg program (a child process fed through two pipes: raw RGB frames on its standard
// input, 44,100 Hz 16-bit stereo on descriptor 3). The file name's ending chooses the
// codecs: ".mkv" FFV1 and FLAC (lossless: every frame's pixels are the display's), ".mp4"
// H.264 and AAC in fragments, so a file cut short still plays up to its last fragment.
//
// Frames follow machine time: output frame j stands at j / rate seconds after the
// recording's first refresh and shows the picture the display had at the start of the
// refresh that time falls in (at the display's own rate, 125,875 / 1,796 Hz, frame j is
// the j-th refresh; at 60 a second, some refreshes are left out and none are blended). Pictures are scaled to 320 x 200 times the
// scale with nearest neighbour and marked to be shown at 4:3, as a monitor stretched both
// text and graphics modes.
//
// Where one thread makes both the pictures and the sound (the headless host), the audio
// never trails the video by more than kMaxAudioLag: if the cards fall that far behind,
// silence stands in for the missing part and as much of their later output is dropped, so
// ffmpeg never waits on one pipe while that thread waits on the other. A window's sound
// comes from the audio device's thread, which never waits for the pictures: there it is
// taken as it comes (LetSoundTrail), so the recording's sound is the WAV's. With the same
// inputs, the same calls give the same file.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/vga.h"
#include "platform/machine/types.h"

namespace tidemark::platform::host {

// The ffmpeg program is not there: the message says so and where to get it.
class RecordingUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecordSettings {
  std::string path;
  int scale = 3;  // 960 x 600 pixels
  int fps = 0;    // 0: the display's own rate
};

// Which display refresh output frame j shows, counted from the recording's first.
class FrameClock {
 public:
  // `fps` 0 is the display's own rate.
  explicit FrameClock(int fps) : fps_(fps) {}
  std::int64_t RefreshOf(std::int64_t frame) const;
  // The rate as a fraction, for ffmpeg.
  std::int64_t rateNumerator() const;
  std::int64_t rateDenominator() const;
  // Audio frames at 44,100 Hz in the first `frames` output frames (rounded down).
  std::int64_t AudioFramesIn(std::int64_t frames) const;

 private:
  int fps_;
};

// `in` (320 x 200 graphics or 720 x 400 text) to 320*scale x 200*scale pixels, each taken
// from the nearest source pixel at or before it.
void ScalePicture(const RgbImage& in, int scale, std::vector<std::uint8_t>& out);

// Checks the settings and that ffmpeg is on PATH; throws std::invalid_argument for a name
// that is neither .mkv nor .mp4 and RecordingUnavailable without ffmpeg.
void CheckRecordSettings(const RecordSettings& settings);

class VideoRecorder {
 public:
  static constexpr int kAudioRate = 44'100;
  static constexpr int kAudioChannels = 2;
  static constexpr std::int64_t kMaxAudioLag = kAudioRate / 2;
  static constexpr std::size_t kQueuedFrames = 16;

  // Starts ffmpeg writing `settings.path`; throws as CheckRecordSettings does, or
  // std::runtime_error when ffmpeg cannot be started.
  explicit VideoRecorder(const RecordSettings& settings);
  // Closes what is open: ffmpeg then finishes the file with what it got.
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // The recording starts with the refresh under way at machine time `t` (before any
  // Show; 0 unless called): its first frame and its first sound.
  void StartAt(Clocks t);
  // The next `frames` audio frames handed in come before the start and are left out.
  void SkipSound(std::int64_t frames);
  // The sound comes from a thread that never waits for the pictures: no silence stands in
  // when it trails.
  void LetSoundTrail() { sound_may_trail_ = true; }
  // `picture` is on display from machine time `t` on (t never goes back). Throws
  // std::runtime_error once ffmpeg has failed.
  void Show(const RgbImage& picture, Clocks t);
  // The cards' sound, in order, from the start of the recording (any thread).
  void AddAudio(std::span<const std::int16_t> samples);
  // Ends the recording at machine time `t`: the last picture's frames, the sound made as
  // long as the video, and ffmpeg's file closed. Throws std::runtime_error with ffmpeg's
  // reason when the file could not be completed. Later calls do nothing.
  void Finish(Clocks t);

  std::int64_t frames_written() const { return frames_; }
  const std::string& path() const { return settings_.path; }

 private:
  // One pipe to ffmpeg and the thread that writes it, so neither stream holds up the other.
  class Pipe {
   public:
    Pipe(int fd, std::size_t max_chunks);
    ~Pipe();
    // Queues `bytes`; waits while max_chunks are queued. False once writing failed.
    bool Put(std::vector<std::uint8_t> bytes);
    // Writes what is queued and closes the descriptor.
    void Close();
    bool failed() const;

   private:
    void Run();
    int fd_;
    std::size_t max_chunks_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool closing_ = false;
    bool failed_ = false;
    std::thread thread_;
  };

  void EmitUntil(Clocks t);
  void Emit();
  void PutAudio(std::span<const std::int16_t> samples);  // audio_mutex_ held
  void PadAudioTo(std::int64_t frames);                  // audio_mutex_ held
  std::string FailureText();
  void Stop();
  int WaitForFfmpeg();

  RecordSettings settings_;
  FrameClock clock_;
  int width_;
  int height_;
  std::vector<std::uint8_t> current_;
  std::int64_t frames_ = 0;
  std::int64_t first_refresh_ = 0;
  bool sound_may_trail_ = false;
  pid_t pid_ = 0;
  int status_ = 0;  // ffmpeg's wait status once it ended
  std::unique_ptr<Pipe> video_;
  std::mutex audio_mutex_;
  std::unique_ptr<Pipe> audio_;
  std::int64_t audio_frames_ = 0;  // written to the pipe, silence included
  std::int64_t audio_skip_ = 0;    // card frames to drop for silence that stood in
  bool audio_closed_ = false;
  int stderr_fd_ = -1;
  std::thread stderr_thread_;
  std::mutex stderr_mutex_;
  std::string stderr_tail_;
  bool finished_ = false;
};

}  // namespace tidemark::platform::host
