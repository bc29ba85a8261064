#include "host/audio/card_audio.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tidemark::platform::host {
namespace {

// The converter's lag, in input frames: it works in blocks, so it holds back up to about
// 1,100 input frames at any of the cards' rates (measured from 5 to 45 kHz, in pieces of
// 32 to 256 frames as the cards deliver them; the card audio test checks it).
constexpr int kConverterLagInput = 1'280;

// 20-bit quality (stopband far below 16-bit noise, passband flat to 0.01 dB), computed in
// double precision: in single precision the vector and plain engines give results that
// round to different 16-bit values about once in a thousand samples.
//
// One at a time: libsoxr keeps tables shared by its converters, and two made at once on two
// threads (a stereo card's two channels, at the worker's first job) now and then lost one
// of them (a leak the address sanitizer reported in about 1 run in 50 with the plain
// engine; none in 280 since).
soxr_t NewConverter(double rate, unsigned channels) {
  static std::mutex making;
  const std::lock_guard lock(making);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_DOUBLE_PRECISION);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t s = soxr_create(rate, CardAudio::kRate, channels, &error, &io, &quality,
                         &runtime);
  return error ? nullptr : s;
}

std::string Hz(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f Hz", rate);
  return text;
}

}  // namespace

// The card-rate WAV file: one card's own stream, untouched.
class CardAudio::CardRecording {
 public:
  CardRecording(CardAudio& owner, const std::string& path) : owner_(owner), wav_(path) {}

  void Offer(const void* who, std::span<const std::uint8_t> bytes, int channels, int bits,
             double rate, bool silent) {
    std::lock_guard lock(mutex_);
    if (!error_.empty() || (source_ && source_ != who)) return;
    if (!source_) {
      if (silent) return;  // the file starts with the first sound
      source_ = who;
      rate_ = rate;
      channels_ = channels;
      bits_ = bits;
      wav_.SetFormat({static_cast<int>(std::lround(rate)), channels, bits});
    }
    if (rate != rate_ || channels != channels_ || bits != bits_) {
      if (silent) return;
      error_ = "--wav-rate card: the card went from " + Hz(rate_) + " " + Form(channels_) +
               " to " + Hz(rate) + " " + Form(channels) + " after " +
               std::to_string(wav_.frames() / static_cast<std::uint64_t>(std::lround(rate_))) +
               " s of its sound; a card-rate file holds one rate and form (the file ends there)";
      CloseLocked();
      owner_.Fail(error_);
      return;
    }
    try {
      wav_.WriteBytes(bytes);
    } catch (const std::runtime_error& e) {
      error_ = e.what();
      owner_.Fail(error_);  // the run ends at its next service point
    }
  }

  // Keeps the first failure.
  std::string Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
    return error_;
  }

 private:
  static std::string Form(int channels) { return channels == 1 ? "mono" : "stereo"; }
  void CloseLocked() {
    try {
      wav_.Close();
    } catch (const std::runtime_error& e) {
      if (error_.empty()) error_ = e.what();
    }
  }

  CardAudio& owner_;
  std::mutex mutex_;
  WavFile wav_;
  const void* source_ = nullptr;
  double rate_ = 0;
  int channels_ = 0;
  int bits_ = 0;
  std::string error_;
};

// A card's stream. Its input side (Play, under its own lock) only queues the frames;
// the conversion side runs under CardAudio's lock, on whichever thread pulls (or the
// worker), so the card's thread never waits for a conversion.
class CardAudio::Source final : public SoundOutput {
 public:
  using Segment = CardAudio::Segment;
  using Played = CardAudio::Played;

  Source(CardAudio& owner, bool shared) : owner_(owner), mutex_(shared) {}
  ~Source() override {
    for (Conversion* c : {&both_, &apart_[0], &apart_[1]}) {
      if (c->converter) soxr_delete(c->converter);
    }
  }

  void Play(std::span<const std::int16_t> frames, double rate) override {
    if (owner_.recordingCard_.load(std::memory_order_relaxed) && !has_bytes_) {
      std::lock_guard lock(owner_.recordingMutex_);
      if (owner_.card_wav_) {
        const bool silent =
            std::all_of(frames.begin(), frames.end(), [](std::int16_t v) { return v == 0; });
        owner_.card_wav_->Offer(
            this,
            std::span(reinterpret_cast<const std::uint8_t*>(frames.data()), frames.size_bytes()),
            2, 16, rate, silent);
      }
    }
    if (!owner_.converting_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    Played& p = pending_;
    if (p.used == 0 || p.segments[p.used - 1].rate != rate) {
      if (p.used == p.segments.size()) p.segments.emplace_back();
      Segment& s = p.segments[p.used++];
      s.rate = rate;
      s.frames.clear();  // a spare segment's buffer, kept
    }
    std::vector<std::int16_t>& to = p.segments[p.used - 1].frames;
    to.insert(to.end(), frames.begin(), frames.end());
  }

  void PlayBytes(std::span<const std::uint8_t> bytes, int channels, double rate) override {
    if (!has_bytes_.load(std::memory_order_relaxed)) has_bytes_.store(true, std::memory_order_relaxed);
    if (!owner_.recordingCard_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(owner_.recordingMutex_);
    if (!owner_.card_wav_) return;
    const bool silent =
        std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0x80; });
    owner_.card_wav_->Offer(this, bytes, channels, 8, rate, silent);
  }

  // The frames played since the last call (input side); `into`'s segments, done with,
  // become the spare ones.
  void TakePending(Played& into) {
    std::lock_guard lock(mutex_);
    std::swap(into, pending_);
    pending_.used = 0;
  }

  // Conversion side, under CardAudio's lock from here on.
  void ConvertPending() {
    TakePending(taken_);
    Convert(taken_.view());
  }

  // Real time: the first time this source's frames are converted with the sound side at
  // machine time `sound_time`, the machine time of its first frame is worked out (its
  // newest frame is about `sound_time`).
  void NoteOrigin(Clocks sound_time, std::size_t new_frames) {
    if (origin_ || new_frames == 0 || both_.rate == 0) return;
    origin_ = sound_time - static_cast<Clocks>(static_cast<double>(new_frames) * kPitHz / both_.rate);
  }
  // When the stream first comes out at the device's machine time `device_time`, what it
  // played before then (its converter's start) is dropped: the stream starts in step.
  void AlignOnce(Clocks device_time) {
    if (aligned_ || !origin_ || !live()) return;
    aligned_ = true;
    if (device_time > *origin_) Owe(static_cast<std::size_t>((device_time - *origin_) * kRate / kPitHz));
  }
  std::size_t pendingFrames() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const Segment& g : pending_.view()) n += g.frames.size() / kChannels;
    return n;
  }

  void Convert(std::span<const Segment> segments) {
    ConvertTo(both_, -1, segments, out_);
    pull_rate_ = both_.rate;
  }

  // The worker's two halves. Conversion, one channel of the stream (each channel has a
  // converter of its own, on a thread of its own; a stereo converter works its channels
  // apart, so the frames are the same): what Convert (and with `flush`, Flush) would add
  // to that channel goes to `into` instead, and the rate after it to `rate_after`.
  void ConvertApart(int channel, std::span<const Segment> segments, bool flush,
                    std::vector<float>& into, double& rate_after) {
    Conversion& c = apart_[channel];
    ConvertTo(c, channel, segments, into);
    if (flush) {
      Drain(c, into);
      c.rate = 0;
    }
    rate_after = c.rate;
  }
  // Pulls: the channels' converted frames join the stream, as Convert (and Flush) would
  // have left it.
  void Join(const std::array<std::vector<float>, kChannels>& converted, bool flush,
            double rate_after) {
    const std::size_t n = std::min(converted[0].size(), converted[1].size());
    const std::size_t at = out_.size();
    out_.resize(at + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      out_[at + 2 * i] = converted[0][i];
      out_[at + 2 * i + 1] = converted[1][i];
    }
    pull_rate_ = rate_after;
    if (flush) live_ = false;
  }

  // Frames ready at 44,100 Hz.
  std::size_t Available() {
    SkipOwed();
    return (out_.size() - head_) / kChannels;
  }

  // Adds up to `frames` frames into `sum` (or copies them when `first`); returns how many.
  std::size_t AddTo(float* sum, std::size_t frames, bool first) {
    SkipOwed();
    const std::size_t got = std::min(frames, (out_.size() - head_) / kChannels);
    const float* from = out_.data() + head_;
    const std::size_t samples = got * kChannels;
    if (first) {
      std::copy(from, from + samples, sum);
      std::fill(sum + samples, sum + frames * kChannels, 0.0f);
    } else {
      for (std::size_t i = 0; i < samples; ++i) sum[i] += from[i];
    }
    head_ += samples;
    if (head_ * 2 > out_.size()) {
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return got;
  }

  void Owe(std::size_t frames) { owed_ += frames; }
  // After an underrun: what the device lacked is skipped when it arrives, so the stream
  // stays in step. Only for a stream that was full the pull before: one short pull after
  // another means it cannot catch up (a machine too slow for a while), and skipping would
  // keep it short for ever; it then plays on a little later instead.
  void Short(std::size_t frames) {
    if (!short_) Owe(frames);
    short_ = true;
  }
  void Full() { short_ = false; }
  // Whether the stream has begun to come out: before that (a card just installed, its
  // converter filling) a pull that finds nothing is no underrun, and owes nothing.
  bool live() {
    if (!live_ && out_.size() > head_) live_ = true;
    return live_;
  }
  // The rate of the frames last joined to the stream.
  double rate() const { return pull_rate_; }

  // The end of the stream: everything the converter holds comes out.
  void Flush() {
    Drain(both_, out_);
    both_.rate = 0;
    pull_rate_ = 0;
    live_ = false;
  }

 private:
  // A converter and its buffers: of both channels, or of one.
  struct Conversion {
    soxr_t converter = nullptr;
    double rate = 0;  // 0: nothing converted since the start or the last flush
    std::size_t channels = kChannels;
    std::vector<float> in;
    std::vector<float> made;  // the converter's output, before it joins the stream
  };

  // `channel`: -1 for both (interleaved), else that channel alone.
  static void ConvertTo(Conversion& c, int channel, std::span<const Segment> segments,
                        std::vector<float>& into) {
    const std::size_t channels = channel < 0 ? kChannels : 1;
    c.channels = channels;
    for (const Segment& seg : segments) {
      if (seg.rate != c.rate) {
        // The old rate's frames still in the converter come out first.
        Drain(c, into);
        c.rate = seg.rate;
        if (seg.rate != kRate) c.converter = NewConverter(seg.rate, static_cast<unsigned>(channels));
      }
      if (seg.rate != kRate && !c.converter) continue;  // no memory for a converter: dropped
      if (channel < 0) {
        c.in.assign(seg.frames.begin(), seg.frames.end());
      } else {
        const std::size_t n = seg.frames.size() / kChannels;
        c.in.resize(n);
        for (std::size_t i = 0; i < n; ++i) c.in[i] = seg.frames[i * kChannels + static_cast<std::size_t>(channel)];
      }
      if (seg.rate == kRate) {
        into.insert(into.end(), c.in.begin(), c.in.end());
        continue;
      }
      Feed(c, channels, c.in.data(), c.in.size() / channels, into);
    }
  }

  static void Feed(Conversion& c, std::size_t channels, const float* in, std::size_t n,
                   std::vector<float>& into) {
    const double ratio = kRate / c.rate;
    for (;;) {
      // Into a buffer of its own: growing the stream by the room would zero it every time.
      const std::size_t room = static_cast<std::size_t>(static_cast<double>(n) * ratio) + 8'192;
      if (c.made.size() < room * channels) c.made.resize(room * channels);
      std::size_t used = 0;
      std::size_t made = 0;
      // A converter that fails, or takes and gives nothing, ends the piece rather than
      // spinning here with the card audio's lock held.
      if (soxr_process(c.converter, in, n, &used, c.made.data(), room, &made) != nullptr) return;
      into.insert(into.end(), c.made.begin(),
                  c.made.begin() + static_cast<std::ptrdiff_t>(made * channels));
      if (!in) {
        if (made == 0) return;
        continue;
      }
      if (used == 0 && made == 0) return;
      in += used * channels;
      n -= used;
      if (n == 0) return;
    }
  }

  static void Drain(Conversion& c, std::vector<float>& into) {
    if (!c.converter) return;
    Feed(c, c.channels, nullptr, 0, into);
    soxr_delete(c.converter);
    c.converter = nullptr;
  }

  void SkipOwed() {
    const std::size_t skip = std::min(owed_, (out_.size() - head_) / kChannels);
    head_ += skip * kChannels;
    owed_ -= skip;
  }

  CardAudio& owner_;
  std::atomic<bool> has_bytes_{false};
  // Input side: a lock only where the card plays on another thread than the one that
  // takes its frames.
  MachineLock mutex_;
  Played pending_;
  // Conversion side.
  Played taken_;
  Conversion both_;                 // with the conversion under CardAudio's lock
  std::array<Conversion, kChannels> apart_;  // the worker's, a channel each
  // Pull side (the worker's second half, or with the conversion under CardAudio's lock).
  double pull_rate_ = 0;
  std::vector<float> out_;   // converted frames, interleaved, from head_ on
  std::size_t head_ = 0;
  std::size_t owed_ = 0;
  bool short_ = false;
  bool live_ = false;
  std::optional<Clocks> origin_;  // the window's pulls: machine time of the first frame
  bool aligned_ = false;
};

CardAudio::CardAudio() = default;

CardAudio::~CardAudio() { StopWorker(); }

SoundOutput* CardAudio::AddSource(bool shared) {
  std::lock_guard lock(mutex_);
  std::lock_guard list(sourcesMutex_);
  sources_.push_back(std::make_unique<Source>(*this, shared));
  sourceCount_.store(sources_.size(), std::memory_order_release);
  return sources_.back().get();
}

void CardAudio::RecordTo(const std::string& path, WavRate rate) {
  if (rate == WavRate::kCard) {
    auto recording = std::make_unique<CardRecording>(*this, path);
    std::lock_guard lock(recordingMutex_);
    card_wav_ = std::move(recording);
    recordingCard_.store(true, std::memory_order_relaxed);
    return;
  }
  std::lock_guard lock(mutex_);
  wav_.emplace(path);
  EnableConversion();
}

void CardAudio::Fail(const std::string& what) {
  std::lock_guard lock(errorMutex_);
  if (error_.empty()) error_ = what;
  failed_.store(true, std::memory_order_release);
}

void CardAudio::StopRecording() {
  StopWorker();
  std::unique_ptr<CardRecording> card;
  {
    std::lock_guard lock(recordingMutex_);
    card = std::move(card_wav_);
    recordingCard_.store(false, std::memory_order_relaxed);
  }
  if (card) {
    const std::string e = card->Close();
    if (!e.empty()) Fail(e);
  }
  std::lock_guard lock(mutex_);
  if (!wav_) return;
  try {
    wav_->Close();
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
  wav_.reset();
}

void CardAudio::AddSink(AudioSink* sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(sink);
  EnableConversion();
}

void CardAudio::RemoveSink(AudioSink* sink) {
  std::lock_guard lock(mutex_);
  std::erase(sinks_, sink);
}

void CardAudio::SetTap(std::function<void(std::span<const std::int16_t>)> tap) {
  struct Tap final : AudioSink {
    explicit Tap(std::function<void(std::span<const std::int16_t>)> f) : f(std::move(f)) {}
    void Write(std::span<const std::int16_t> frames) override { f(frames); }
    std::function<void(std::span<const std::int16_t>)> f;
  };
  // The tap's owner reads what it gets on its own thread.
  StopWorker();
  std::lock_guard lock(mutex_);
  if (tap_) std::erase(sinks_, tap_.get());
  tap_.reset();
  if (!tap) return;
  tap_ = std::make_unique<Tap>(std::move(tap));
  sinks_.push_back(tap_.get());
  EnableConversion();
}

void CardAudio::CheckSinks() {
  if (!failed_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(errorMutex_);
  throw std::runtime_error(error_);
}

int CardAudio::LeadFramesLocked() const {
  double lead = kLeadFrames;
  for (const auto& s : sources_) {
    const double rate = s->rate();
    if (rate > 0) lead = std::max(lead, std::ceil(kConverterLagInput * kRate / rate) + 256);
  }
  return static_cast<int>(lead);
}

int CardAudio::LeadFrames() {
  std::lock_guard lock(mutex_);
  return LeadFramesLocked();
}

void CardAudio::ConvertPendingLocked() {
  for (const auto& s : sources_) s->ConvertPending();
}

void CardAudio::WriteSinks(std::span<const std::int16_t> frames) {
  if (wav_) {
    try {
      wav_->Write(frames);
    } catch (const std::runtime_error& e) {
      Fail(e.what());
      wav_.reset();
    }
  }
  for (std::size_t i = 0; i < sinks_.size();) {
    try {
      sinks_[i]->Write(frames);
      ++i;
    } catch (const std::runtime_error& e) {
      Fail(e.what());
      sinks_.erase(sinks_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void CardAudio::PullLocked(std::int16_t* out, int frames, bool pad_silently) {
  const auto n = static_cast<std::size_t>(frames);
  const std::size_t samples = n * kChannels;
  sum_.resize(samples);
  bool first = true;
  bool short_of_frames = false;
  for (const auto& s : sources_) {
    const bool started = s->live();
    const std::size_t got = s->AddTo(sum_.data(), n, first);
    first = false;
    if (got < n && started && !pad_silently) {
      short_of_frames = true;
      s->Short(n - got);
    } else {
      s->Full();
    }
  }
  if (first) std::fill(sum_.begin(), sum_.end(), 0.0f);
  if (short_of_frames) underruns_.fetch_add(1, std::memory_order_relaxed);
  for (std::size_t i = 0; i < samples; ++i) out[i] = RoundSample(sum_[i]);
  WriteSinks(std::span<const std::int16_t>(out, samples));
}

void CardAudio::Pull(std::int16_t* out, int frames) {
  std::lock_guard lock(mutex_);
  ConvertPendingLocked();
  PullLocked(out, frames, false);
}

void CardAudio::Pull(std::int16_t* out, int frames, Clocks device_time, Clocks sound_time) {
  std::lock_guard lock(mutex_);
  for (const auto& s : sources_) {
    const std::size_t n = s->pendingFrames();
    s->ConvertPending();
    s->NoteOrigin(sound_time, n);
    s->AlignOnce(device_time);
  }
  PullLocked(out, frames, false);
}

void CardAudio::PullDueLocked(std::int64_t due) {
  while (pulled_ < due) {
    const int n = static_cast<int>(std::min<std::int64_t>(due - pulled_, 8'192));
    block_.resize(static_cast<std::size_t>(n) * kChannels);
    PullLocked(block_.data(), n, true);
    pulled_ += n;
  }
}

void CardAudio::CatchUpLocked(Clocks start, Clocks t, std::size_t sources) {
  // Pulled also when nobody listens (the frames dropped), so a sink attached later hears
  // the cards in step with the machine's time.
  std::int64_t due = (t - start) * kRate / kPitHz - LeadFramesLocked();
  // Never ahead of what every card delivered, so the converter's lag cannot leave a gap.
  for (std::size_t i = 0; i < sources; ++i) {
    due = std::min<std::int64_t>(due,
                                 pulled_ + static_cast<std::int64_t>(sources_[i]->Available()));
  }
  PullDueLocked(due);
}

void CardAudio::FinishLocked(Clocks start, Clocks t, std::size_t sources) {
  for (std::size_t i = 0; i < sources; ++i) sources_[i]->Flush();
  // Rounded, so that a whole number of milliseconds (--seconds) is that many frames.
  PullDueLocked(((t - start) * kRate + kPitHz / 2) / kPitHz);
}

void CardAudio::Skip(std::int64_t frames) {
  std::lock_guard lock(mutex_);
  ConvertPendingLocked();
  for (const auto& s : sources_) {
    if (s->live()) s->Owe(static_cast<std::size_t>(frames));
  }
}

void CardAudio::SkipUntil(Clocks t) {
  std::lock_guard lock(mutex_);
  ConvertPendingLocked();
  for (const auto& s : sources_) s->Owe(static_cast<std::size_t>(t * kRate / kPitHz));
}

void CardAudio::StartWorker() {
  std::lock_guard lock(jobsMutex_);
  if (worker_.joinable()) return;
  stopping_ = false;
  {
    std::lock_guard pulls(pullsMutex_);
    pullsEnd_ = false;
  }
  {
    std::lock_guard helper(helperMutex_);
    helperEnd_ = false;
  }
  puller_ = std::thread([this] { PullerLoop(); });
  helper_ = std::thread([this] { HelperLoop(); });
  worker_ = std::thread([this] { WorkerLoop(); });
  workerOn_.store(true, std::memory_order_relaxed);
}

void CardAudio::PostJob(Clocks start, Clocks t, bool finish) {
  // A job done before, its buffers kept: the pool is taken whole, one lock for many jobs.
  if (stash_.empty()) {
    std::lock_guard lock(poolMutex_);
    stash_.swap(freeJobs_);
  }
  if (stash_.empty()) stash_.emplace_back();
  outbox_.push_back(std::move(stash_.back()));
  stash_.pop_back();
  Job& job = outbox_.back();
  job.start = start;
  job.t = t;
  job.finish = finish;
  // The sources, read under their lock only when one was added.
  if (sourceCount_.load(std::memory_order_acquire) != callerSources_.size()) {
    std::lock_guard list(sourcesMutex_);
    callerSources_.clear();
    for (const auto& source : sources_) callerSources_.push_back(source.get());
  }
  job.from.assign(callerSources_.begin(), callerSources_.end());
  job.input.resize(job.from.size());
  for (std::size_t i = 0; i < job.from.size(); ++i) {
    // Copied from buffers that stay on this thread, and outside any lock: handed on, the
    // buffers would come back from the worker's cache and the card's next writes would
    // wait for their lines; the copy's writes to the job's lines (in the worker's cache)
    // complete while the machine goes on, where unlocking a lock would wait for them.
    job.from[i]->TakePending(taken_);
    Played& into = job.input[i];
    if (into.segments.size() < taken_.used) into.segments.resize(taken_.used);
    for (std::size_t k = 0; k < taken_.used; ++k) {
      into.segments[k].rate = taken_.segments[k].rate;
      into.segments[k].frames.assign(taken_.segments[k].frames.begin(),
                                     taken_.segments[k].frames.end());
    }
    into.used = taken_.used;
  }
  if (finish || outbox_.size() >= kBatch) HandOver();
}

void CardAudio::HandOver() {
  bool wake = false;
  {
    std::unique_lock lock(jobsMutex_);
    // A bounded queue: the machine may run ahead of the conversion by this much only.
    if (jobs_.size() >= kMaxJobs) {
      producerWaiting_ = true;
      jobsDone_.wait(lock, [this] { return jobs_.size() < kMaxJobs; });
      producerWaiting_ = false;
    }
    const bool finish = outbox_.back().finish;
    if (jobs_.empty()) {
      jobs_.swap(outbox_);
    } else {
      for (Job& job : outbox_) jobs_.push_back(std::move(job));
      outbox_.clear();
    }
    // The worker looks for jobs every kWorkerPoll by itself: woken only for the end, or
    // when it falls behind. A wake-up costs this thread a system call, and two if the
    // worker then finds the lock still held.
    wake = workerWaiting_ && (finish || stopping_ || jobs_.size() >= kMaxJobs / 2);
  }
  if (wake) jobsReady_.notify_one();
}

// The conversion: touches only the sources' converters, which nothing else uses while the
// worker runs.
void CardAudio::WorkerLoop() {
  std::vector<Job> batch;
  for (;;) {
    bool end = false;
    {
      std::unique_lock lock(jobsMutex_);
      workerWaiting_ = true;
      while (jobs_.empty() && !stopping_) jobsReady_.wait_for(lock, kWorkerPoll);
      workerWaiting_ = false;
      end = jobs_.empty();
      // The whole queue at once: taking one job a wake-up would wake this thread again
      // for every batch the machine's thread hands over meanwhile.
      batch.swap(jobs_);
      const bool producer = producerWaiting_;
      lock.unlock();
      if (producer) jobsDone_.notify_one();
    }
    for (Job& job : batch) {
      job.converted.resize(job.input.size());
      for (auto& channels : job.converted) {
        for (std::vector<float>& c : channels) c.clear();
      }
      job.rates.resize(job.input.size());
    }
    // The two channels at once, the helper taking the second.
    {
      std::lock_guard lock(helperMutex_);
      helperBatch_ = &batch;
      helperWake_.notify_one();
    }
    ConvertChannel(batch, 0);
    {
      std::unique_lock lock(helperMutex_);
      helperDone_.wait(lock, [this] { return helperBatch_ == nullptr; });
    }
    {
      std::unique_lock lock(pullsMutex_);
      pullsDone_.wait(lock, [this] { return pulls_.size() < kMaxJobs; });
      if (pulls_.empty()) {
        pulls_.swap(batch);
      } else {
        for (Job& job : batch) pulls_.push_back(std::move(job));
      }
      if (end) pullsEnd_ = true;
      pullsReady_.notify_one();
    }
    batch.clear();
    if (end) return;
  }
}

void CardAudio::ConvertChannel(std::vector<Job>& batch, int channel) {
  double rate = 0;
  for (Job& job : batch) {
    for (std::size_t i = 0; i < job.input.size(); ++i) {
      // Both channels find the same rate after a job: the first channel's is kept.
      job.from[i]->ConvertApart(channel, job.input[i].view(), job.finish,
                                job.converted[i][static_cast<std::size_t>(channel)],
                                channel == 0 ? job.rates[i] : rate);
    }
  }
}

void CardAudio::HelperLoop() {
  std::unique_lock lock(helperMutex_);
  for (;;) {
    helperWake_.wait(lock, [this] { return helperBatch_ != nullptr || helperEnd_; });
    if (!helperBatch_) return;
    std::vector<Job>* batch = helperBatch_;
    lock.unlock();
    ConvertChannel(*batch, 1);
    lock.lock();
    helperBatch_ = nullptr;
    helperDone_.notify_one();
  }
}

void CardAudio::PullerLoop() {
  std::vector<Job> batch;
  for (;;) {
    bool end = false;
    {
      std::unique_lock lock(pullsMutex_);
      pullsReady_.wait(lock, [this] { return !pulls_.empty() || pullsEnd_; });
      end = pullsEnd_;
      batch.swap(pulls_);
      pullsDone_.notify_one();
    }
    {
      std::lock_guard lock(mutex_);
      for (const Job& job : batch) {
        const std::size_t sources = job.input.size();
        for (std::size_t i = 0; i < sources; ++i) {
          job.from[i]->Join(job.converted[i], job.finish, job.rates[i]);
        }
        if (job.finish) {
          FinishLocked(job.start, job.t, 0);  // the sources' flush came with the frames
        } else {
          CatchUpLocked(job.start, job.t, sources);
        }
      }
    }
    // The jobs go back to the caller with their buffers: freed here, they would be the
    // machine's thread's next allocations, and the threads would contend for the
    // allocator.
    {
      std::lock_guard lock(poolMutex_);
      for (Job& job : batch) freeJobs_.push_back(std::move(job));
    }
    batch.clear();
    if (end) return;
  }
}

void CardAudio::StopWorker() {
  if (!worker_running()) return;
  if (!outbox_.empty()) HandOver();
  {
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
    jobsReady_.notify_one();
  }
  worker_.join();  // after the queued jobs
  puller_.join();  // after their pulls
  {
    std::lock_guard lock(helperMutex_);
    helperEnd_ = true;
    helperWake_.notify_one();
  }
  helper_.join();
  workerOn_.store(false, std::memory_order_relaxed);
}

void CardAudio::CatchUp(Clocks start, Clocks t) {
  if (worker_running()) {
    PostJob(start, t, false);
    return;
  }
  std::lock_guard lock(mutex_);
  ConvertPendingLocked();
  CatchUpLocked(start, t, sources_.size());
}

void CardAudio::Finish(Clocks start, Clocks t) {
  if (worker_running()) {
    PostJob(start, t, true);
    StopWorker();
  } else {
    std::lock_guard lock(mutex_);
    ConvertPendingLocked();
    FinishLocked(start, t, sources_.size());
  }
  StopRecording();
  CheckSinks();
}

}  // namespace tidemark::platform::host
