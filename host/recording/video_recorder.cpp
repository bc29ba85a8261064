/*
 * Turns a sequence of timed pictures and sound samples into the two byte streams an ffmpeg child
 * process reads. Show first repeats the previous picture for the output frames that begin before
 * the new one, then stores the new one scaled; Emit queues one stored frame and, unless sound may
 * trail, tops the audio up with silence. Each stream has a Pipe with its own writer thread and a
 * bounded queue, so a slow ffmpeg holds the caller back instead of filling memory. Audio counters
 * are shared between threads under audio_mutex_. At the end both pipes must be closed before
 * ffmpeg is waited for, since end of input is what makes it finish.
 */
#include "host/recording/video_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>

extern char** environ;

namespace tidemark::platform::host {
namespace {

constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 200;

enum class Container { kNone, kMatroska, kMp4 };

// Matches the ending without regard to ASCII case, so "A.MKV" is Matroska. A name that is nothing
// but the suffix, such as ".mkv", counts as no container.
Container ContainerOf(const std::string& path) {
  const auto ends = [&](std::string_view suffix) {
    if (path.size() <= suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
      const char c = path[path.size() - suffix.size() + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != suffix[i]) return false;
    }
    return true;
  };
  if (ends(".mkv")) return Container::kMatroska;
  if (ends(".mp4")) return Container::kMp4;
  return Container::kNone;
}

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry means the current directory, so "/bin::/opt" tries /bin, "." and /opt.
    if (dir.empty()) dir = ".";
    std::string candidate;
    candidate.reserve(dir.size() + 8);
    candidate.append(dir).append("/ffmpeg");
    struct stat st {};
    // The regular-file test matters because a directory called ffmpeg can pass the X_OK check too.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// A descriptor number of 10 or more, close-on-exec, so the child's 0 to 3 are free to set.
int Lift(int fd) {
  const int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return lifted;
}

// On failure one end may already be open and the other negative; the caller closes whatever is not
// negative.
bool MakePipe(int& read_end, int& write_end) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  read_end = Lift(fds[0]);
  write_end = Lift(fds[1]);
  return read_end >= 0 && write_end >= 0;
}

std::int64_t Gcd(std::int64_t a, std::int64_t b) { return std::gcd(a, b); }

}  // namespace

// Rounds down to the refresh under way. At 60 a second, with about 70.09 refreshes a second, frame
// 5 gives 5.84 and so refresh 5, frame 6 gives 7.01 and so refresh 7: refresh 6 is never shown.
// The product is taken in 128 bits so that a long recording cannot overflow it.
std::int64_t FrameClock::RefreshOf(std::int64_t frame) const {
  if (fps_ == 0) return frame;
  // The refresh that the time frame / fps falls in.
  return static_cast<std::int64_t>(static_cast<__int128>(frame) * kPitHz *
                                   Vga::kFrameDenominator /
                                   (static_cast<__int128>(fps_) * Vga::kFrameNumerator));
}

// Numerator and denominator are reduced by the same divisor, so the two methods must change
// together to stay one fraction.
std::int64_t FrameClock::rateNumerator() const {
  if (fps_ != 0) return fps_;
  const std::int64_t n = kPitHz * Vga::kFrameDenominator;
  return n / Gcd(n, Vga::kFrameNumerator);
}

std::int64_t FrameClock::rateDenominator() const {
  if (fps_ != 0) return 1;
  const std::int64_t n = kPitHz * Vga::kFrameDenominator;
  return Vga::kFrameNumerator / Gcd(n, Vga::kFrameNumerator);
}

// Computed from the total each time rather than added up per frame, so rounding never accumulates.
// At 60 a second a frame is exactly 735 audio frames; at the display's rate it is about 629.22, so
// the first gives 629.
std::int64_t FrameClock::AudioFramesIn(std::int64_t frames) const {
  return static_cast<std::int64_t>(static_cast<__int128>(frames) * VideoRecorder::kAudioRate *
                                   rateDenominator() / rateNumerator());
}

void ScalePicture(const RgbImage& in, int scale, std::vector<std::uint8_t>& out) {
  const int width = kBaseWidth * scale;
  const int height = kBaseHeight * scale;
  out.resize(static_cast<std::size_t>(width) * height * 3);
  // An empty picture has no pixels to sample and would leave nothing to copy from, so it becomes a
  // black frame of the full size.
  if (in.width <= 0 || in.height <= 0) {
    std::fill(out.begin(), out.end(), 0);
    return;
  }
  std::vector<int> columns(static_cast<std::size_t>(width));
  // Byte offsets into a source row, worked out once for all rows. The division must come before
  // the times 3, or an offset could fall inside a pixel. For 720 columns shown as 960, x = 0, 1,
  // 2, 3 take source columns 0, 0, 1, 2.
  for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = x * in.width / width * 3;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = in.rgb.data() + static_cast<std::size_t>(y * in.height / height) *
                                                  static_cast<std::size_t>(in.width) * 3;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, row + columns[x], 3);
  }
}

void CheckRecordSettings(const RecordSettings& settings) {
  if (ContainerOf(settings.path) == Container::kNone) {
    throw std::invalid_argument("--record: '" + settings.path +
                                "': the name must end in .mkv (lossless) or .mp4");
  }
  if (settings.scale < 1 || settings.scale > 16) {
    throw std::invalid_argument("--record-scale must be 1 to 16");
  }
  if (FindFfmpeg().empty()) {
    throw RecordingUnavailable(
        "--record needs the ffmpeg program, and there is none on PATH (Debian package "
        "ffmpeg)");
  }
}

// thread_ is the last member declared, so the mutex, queue and flags exist before Run starts using
// them.
VideoRecorder::Pipe::Pipe(int fd, std::size_t max_chunks)
    : fd_(fd), max_chunks_(max_chunks), thread_([this] { Run(); }) {}

VideoRecorder::Pipe::~Pipe() { Close(); }

// The chunk being written has already left the queue, so up to max_chunks_ + 1 chunks are held at
// once. A failure also ends the wait, otherwise a caller blocked on a full queue would never
// return.
bool VideoRecorder::Pipe::Put(std::vector<std::uint8_t> bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return failed_ || queue_.size() < max_chunks_; });
  if (failed_) return false;
  queue_.push_back(std::move(bytes));
  changed_.notify_all();
  return true;
}

// Does not discard anything: it returns once Run has written the queue out or failed. A second
// call finds the thread joined and does nothing, so the destructor may follow an explicit Close.
void VideoRecorder::Pipe::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

bool VideoRecorder::Pipe::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void VideoRecorder::Pipe::Run() {
  for (;;) {
    std::vector<std::uint8_t> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      // Reached with an empty queue only when closing, so chunks queued before Close are still
      // written.
      if (queue_.empty()) break;
      chunk = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
    }
    std::size_t done = 0;
    while (done < chunk.size()) {
      // Written without the lock, so Put can go on queueing while ffmpeg is slow. A pipe may take
      // only part of a chunk, hence the loop.
      const ssize_t n = write(fd_, chunk.data() + done, chunk.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done < chunk.size()) {
      // ffmpeg has stopped reading: what is queued can never be written.
      std::lock_guard lock(mutex_);
      failed_ = true;
      queue_.clear();
      changed_.notify_all();
      break;
    }
  }
  // Closing the write end is ffmpeg's end of input for this stream.
  close(fd_);
}

VideoRecorder::VideoRecorder(const RecordSettings& settings)
    : settings_(settings),
      clock_(settings.fps),
      width_(kBaseWidth * settings.scale),
      height_(kBaseHeight * settings.scale) {
  CheckRecordSettings(settings);
  // Black until the first Show, which is what frames emitted before it contain.
  current_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
  // A write to a pipe ffmpeg has closed fails with EPIPE and is reported, instead of the
  // signal ending the program before it can say so.
  signal(SIGPIPE, SIG_IGN);

  const Container container = ContainerOf(settings.path);
  const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
  const std::string rate =
      std::to_string(clock_.rateNumerator()) + "/" + std::to_string(clock_.rateDenominator());
  std::vector<std::string> args = {
      "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // Both inputs are described in full, so ffmpeg need not read ahead in one to learn
      // about it (which would wait for the other), and queues deep enough that neither
      // stream's reader waits for the other.
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", rate,
      "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:0",
      "-f", "s16le", "-ar", "44100", "-ac", "2", "-probesize", "32", "-analyzeduration", "0",
      "-thread_queue_size", "4096", "-i", "pipe:3",
      "-map", "0:v", "-map", "1:a", "-fps_mode", "passthrough", "-aspect", "4:3",
      // No version strings, dates or random identifiers: the same input, the same file.
      "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
      "-map_metadata", "-1", "-threads", "4"};
  if (container == Container::kMatroska) {
    args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4",
                             "-slicecrc", "1", "-pix_fmt", "bgr0", "-c:a", "flac", "-f",
                             "matroska"});
  } else {
    // yuv420p needs even dimensions, which 320 and 200 times any whole scale give.
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-x264-params", "sliced-threads=1", "-pix_fmt", "yuv420p",
                 "-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709",
                 "-color_primaries", "bt709", "-color_trc", "bt709", "-c:a", "aac", "-b:a",
                 "192k", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-f",
                 "mp4"});
  }
  // "file:" so that a name starting with '-' or holding ':' stays a file name.
  args.push_back("file:" + settings.path);

  // All start at -1 so that the cleanup below closes only what was opened.
  int video_read = -1, video_write = -1, audio_read = -1, audio_write = -1, err_read = -1,
      err_write = -1;
  if (!MakePipe(video_read, video_write) || !MakePipe(audio_read, audio_write) ||
      !MakePipe(err_read, err_write)) {
    for (int fd : {video_read, video_write, audio_read, audio_write, err_read, err_write}) {
      if (fd >= 0) close(fd);
    }
    throw std::runtime_error(std::string("--record: no pipe for ffmpeg: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open in ffmpeg, while the originals are close-on-exec. Were a
  // write end to leak into ffmpeg, it would never see the end of its own input.
  posix_spawn_file_actions_adddup2(&actions, video_read, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_write, 2);
  posix_spawn_file_actions_adddup2(&actions, audio_read, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  // Ignored signals stay ignored across exec, so the SIGPIPE setting made above would otherwise
  // pass to ffmpeg.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A group of its own: a terminal's Ctrl-C goes to tidemark, which then closes the pipes
  // and ffmpeg finishes the file.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string program = FindFfmpeg();
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends must go from this process: a kept err_write would leave the stderr thread
  // waiting for ever, and a kept read end would turn the EPIPE after ffmpeg's death into a blocked
  // write.
  close(video_read);
  close(audio_read);
  close(err_write);
  if (spawned != 0) {
    // The destructor does not run when a constructor throws, so the remaining ends are closed by
    // hand.
    close(video_write);
    close(audio_write);
    close(err_read);
    pid_ = 0;
    throw std::runtime_error("--record: cannot start ffmpeg: " + std::string(std::strerror(spawned)));
  }
  stderr_fd_ = err_read;
  // Reads all the time so that ffmpeg cannot block on a full stderr pipe, and keeps only the last
  // 4096 bytes for FailureText.
  stderr_thread_ = std::thread([this] {
    char buffer[1024];
    for (;;) {
      const ssize_t n = read(stderr_fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::lock_guard lock(stderr_mutex_);
      stderr_tail_.append(buffer, static_cast<std::size_t>(n));
      if (stderr_tail_.size() > 4096) stderr_tail_.erase(0, stderr_tail_.size() - 4096);
    }
    close(stderr_fd_);
  });
  video_ = std::make_unique<Pipe>(video_write, kQueuedFrames);
  // Audio comes in small pieces; about 10 s of them may wait.
  audio_ = std::make_unique<Pipe>(audio_write, 4096);
}

VideoRecorder::~VideoRecorder() {
  if (!finished_) Stop();
}

// Ends the recording without padding the sound or judging ffmpeg's status. Takes audio_mutex_, so
// the caller must not hold it.
void VideoRecorder::Stop() {
  {
    std::lock_guard lock(audio_mutex_);
    audio_closed_ = true;
  }
  if (video_) video_->Close();
  if (audio_) audio_->Close();
  WaitForFfmpeg();
  finished_ = true;
}

// Clearing pid_ makes later calls return the stored status instead of waiting for a process
// already reaped. Joining the stderr thread ensures FailureText sees the complete output.
int VideoRecorder::WaitForFfmpeg() {
  int status = status_;
  if (pid_ > 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    status_ = status;
  }
  if (stderr_thread_.joinable()) stderr_thread_.join();
  return status_;
}

// Picks the last line of ffmpeg's output, so "a\nb\n" gives "b", and falls back on the wait
// status. Call it after WaitForFfmpeg, which sets that status.
std::string VideoRecorder::FailureText() {
  std::lock_guard lock(stderr_mutex_);
  std::string text = stderr_tail_;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t line = text.rfind('\n');
  if (line != std::string::npos) text.erase(0, line + 1);
  if (!text.empty()) return text;
  if (WIFSIGNALED(status_)) return std::string("ended by a signal: ") + strsignal(WTERMSIG(status_));
  if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
  return "ffmpeg gave no reason";
}

void VideoRecorder::Emit() {
  if (!video_->Put(current_)) {
    Stop();
    throw std::runtime_error("--record: ffmpeg stopped writing '" + settings_.path +
                             "': " + FailureText());
  }
  ++frames_;
  if (sound_may_trail_) return;
  // The sound may not trail the picture by more than kMaxAudioLag.
  std::lock_guard lock(audio_mutex_);
  const std::int64_t due = clock_.AudioFramesIn(frames_) - kMaxAudioLag;
  if (audio_frames_ < due) {
    // The debt is noted before PadAudioTo raises audio_frames_. At 60 a second, 31 frames with no
    // sound yet give due = 22785 - 22050 = 735: that much silence goes out and the next 735 card
    // frames are dropped.
    audio_skip_ += due - audio_frames_;
    PadAudioTo(due);
  }
}

void VideoRecorder::StartAt(Clocks t) {
  if (frames_ == 0) first_refresh_ = Vga::FrameAt(t);
}

void VideoRecorder::SkipSound(std::int64_t frames) {
  std::lock_guard lock(audio_mutex_);
  audio_skip_ += std::max<std::int64_t>(frames, 0);
}

// Strictly before `t`: a frame whose refresh starts exactly at `t` is left for the next picture.
void VideoRecorder::EmitUntil(Clocks t) {
  while (Vga::FrameStart(first_refresh_ + clock_.RefreshOf(frames_)) < t) Emit();
}

// The old picture's frames must go out before current_ is overwritten. The new one is only stored;
// a later Show or Finish emits it.
void VideoRecorder::Show(const RgbImage& picture, Clocks t) {
  if (finished_) return;
  EmitUntil(t);
  ScalePicture(picture, settings_.scale, current_);
}

void VideoRecorder::PutAudio(std::span<const std::int16_t> samples) {
  if (samples.empty() || audio_closed_) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  audio_->Put(std::vector<std::uint8_t>(bytes, bytes + samples.size_bytes()));
  audio_frames_ += static_cast<std::int64_t>(samples.size()) / kAudioChannels;
}

void VideoRecorder::PadAudioTo(std::int64_t frames) {
  if (audio_frames_ >= frames) return;
  const std::vector<std::int16_t> silence(
      static_cast<std::size_t>(std::min<std::int64_t>(frames - audio_frames_, kAudioRate)) *
          kAudioChannels,
      0);
  // The audio_closed_ test is needed to end the loop, since PutAudio then takes nothing and
  // audio_frames_ stops growing.
  while (audio_frames_ < frames && !audio_closed_) {
    const auto n = std::min<std::int64_t>(frames - audio_frames_, kAudioRate);
    PutAudio(std::span(silence).first(static_cast<std::size_t>(n) * kAudioChannels));
  }
}

void VideoRecorder::AddAudio(std::span<const std::int16_t> samples) {
  std::lock_guard lock(audio_mutex_);
  const auto frames = static_cast<std::int64_t>(samples.size()) / kAudioChannels;
  // The debt may span several calls: with 735 to skip and pieces of 512, the first is dropped
  // whole, and the second loses 223 and passes on 289.
  const std::int64_t skip = std::min(audio_skip_, frames);
  audio_skip_ -= skip;
  PutAudio(samples.subspan(static_cast<std::size_t>(skip) * kAudioChannels));
}

void VideoRecorder::Finish(Clocks t) {
  if (finished_) return;
  EmitUntil(t);
  Emit();  // the picture on display at the end gets its refresh
  {
    std::lock_guard lock(audio_mutex_);
    // Must come before audio_closed_ is set, or the silence would be refused. Sound already longer
    // than the video is not cut.
    PadAudioTo(clock_.AudioFramesIn(frames_));
    audio_closed_ = true;
  }
  video_->Close();
  audio_->Close();
  // Asked only after both Close calls, when the writer threads have ended and the answer can no
  // longer change.
  const bool lost = video_->failed() || audio_->failed();
  const int status = WaitForFfmpeg();
  // Set before the throw, so the destructor does not stop the recording again.
  finished_ = true;
  if (lost || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("--record: ffmpeg could not finish '" + settings_.path +
                             "': " + FailureText());
  }
}

}  // namespace tidemark::platform::host
