// The sound cards' output on the host: each card plays into its own source at its own
// rate; libsoxr converts each source to 44,100 Hz stereo (in double precision, so its
// vector and plain engines agree), the sources are summed and rounded to 16 bits by our
// own arithmetic, the same on every processor. A card that changes its rate has the old
// conversion drained first, so nothing it played is lost and no time is lost either: the
// frames a card plays in machine time T come out as T x 44,100 frames.
//
// Hosts run the sound side ahead of what they pull (LeadFrames), which covers the
// converter's own lag and the cards' fetch groups. The window's device pulls in real time
// and gets silence for what a source lacks (an underrun, counted; the source then skips
// as many frames, so it stays in step with the picture). In virtual time CatchUp never
// pulls past what every source delivered, and Finish ends a recording at exactly the
// machine time asked for.
//
// What is pulled also goes to the sinks: the WAV file (RecordTo) and any AudioSink
// attached. With WavRate::kCard the WAV file instead takes one card's own stream, with no
// conversion at all (see RecordTo).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <span>
#include <thread>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/audio_sink.h"
#include "host/wav_file.h"
#include "platform/machine/machine_lock.h"
#include "platform/machine/sound_output.h"
#include "platform/machine/types.h"

namespace tidemark::platform::host {

enum class WavRate {
  kConverted,  // 44,100 Hz 16-bit stereo, what the device gets
  kCard,       // the card's own stream
};

class CardAudio {
 public:
  static constexpr int kRate = 44'100;
  static constexpr int kChannels = 2;
  // The least lead: the converter holds back at most about 1,900 output frames of a card
  // near 22 kHz (its blocks), a card's fetch group is 64 bytes.
  static constexpr int kLeadFrames = 2'048;

  CardAudio();
  ~CardAudio();
  CardAudio(const CardAudio&) = delete;
  CardAudio& operator=(const CardAudio&) = delete;

  // A new card output (any thread). `shared`: whether the card may play on another thread
  // than the one that takes its frames (CatchUp, Finish, the pulls); false where they
  // are one (the host's SoundOnOwnThread() is false), so playing takes no lock.
  SoundOutput* AddSource(bool shared = true);
  // Writes what is pulled from now on to a WAV file; throws std::runtime_error naming the
  // file when it cannot be created. With WavRate::kCard the file holds the stream of the
  // first card that plays a sound, from that sound on (from the piece the card handed
  // over that holds it: 64 bytes of the DSP, 256 frames of the GF1), as the card plays it: the
  // Sound Blaster DSP's 8-bit unsigned bytes (mono or stereo), other cards' 16-bit
  // stereo frames, at the card's rate (rounded to whole Hz in the header). A card that
  // then plays sound at another rate or in another form ends the recording with an error
  // (CheckSinks); silence it plays in another form (a reset at the end) is left out.
  void RecordTo(const std::string& path, WavRate rate = WavRate::kConverted);
  // Closes the WAV file; a failure is kept for CheckSinks.
  void StopRecording();
  // Every frame pulled from now on also goes to `sink` (not owned) until RemoveSink.
  void AddSink(AudioSink* sink);
  void RemoveSink(AudioSink* sink);
  // Also hands everything pulled from now on to `tap` (a sink as a function, called on
  // the pulling thread: a worker started is stopped first); an empty function stops it.
  void SetTap(std::function<void(std::span<const std::int16_t>)> tap);
  // Throws std::runtime_error with the first failure of a sink or of the WAV file (a
  // write error, a card-rate recording that had to stop).
  void CheckSinks();
  // The audio device listens: convert even when no sink does.
  void EnableConversion() { converting_.store(true, std::memory_order_relaxed); }

  // The next `frames` frames of every source, summed, into `out` (and the sinks); what a
  // source lacks is silence and counts as an underrun.
  void Pull(std::int16_t* out, int frames);
  // The same for a device in real time: `device_time` is the machine time of the first
  // frame asked for, `sound_time` the sound side's. A source's stream starts in step with
  // the device: what it played before its first frames came out is dropped.
  void Pull(std::int16_t* out, int frames, Clocks device_time, Clocks sound_time);
  // Real time: the device missed `frames` frames of time (it stalled); every source that
  // plays drops as many, so it stays in step with the clock.
  void Skip(std::int64_t frames);
  // Virtual time: pulls what is due at machine time `t` since `start` (LeadFrames()
  // behind it), but no more than every source holds.
  void CatchUp(Clocks start, Clocks t);
  // Virtual time, at the end: with the sound side run FinishLead() past `t`, pulls
  // everything up to exactly `t` since `start` and closes the WAV file; throws as
  // CheckSinks does.
  void Finish(Clocks start, Clocks t);
  static constexpr Clocks FinishLead() { return kPitHz / 10; }
  // Virtual time: what every source played before machine time `t` (the cards exist from
  // machine time 0) is dropped, so the pulls from CatchUp(t, ...) start at `t`.
  void SkipUntil(Clocks t);
  // Frames the sound side must run ahead of the pulls, for the sources' rates now.
  int LeadFrames();
  // Virtual time only: from now on CatchUp and Finish hand the conversion, the sum and
  // the sinks to a thread of their own, in order, so the machine goes on meanwhile; the
  // bytes are the same as without it. A sink's failure then shows a little later.
  void StartWorker();
  // Pulls that found a source short.
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Frames CatchUp has pulled so far.
  std::int64_t caught_up() const { return pulled_; }

 private:
  class Source;
  class CardRecording;
  struct Segment {  // frames a card played at one rate
    double rate = 0;
    std::vector<std::int16_t> frames;
  };
  // What a card played since the last hand-over: the first `used` segments. The rest are
  // spare, their buffers kept, so that nothing is allocated once warmed up (a card's own
  // buffers stay with it; each job in the pool keeps its copies').
  struct Played {
    std::vector<Segment> segments;
    std::size_t used = 0;
    std::span<const Segment> view() const { return {segments.data(), used}; }
  };
  struct Job {
    Clocks start = 0;
    Clocks t = 0;
    bool finish = false;
    // What each source had played when the job was posted, and so how many sources
    // there were: the job sees exactly what the call would have seen without a worker.
    std::vector<Played> input;
    std::vector<Source*> from;  // those sources
    // The conversion's result, for the pulls: each source's new frames and rate after.
    std::vector<std::array<std::vector<float>, 2>> converted;  // per channel
    std::vector<double> rates;
  };
  static constexpr std::size_t kMaxJobs = 256;
  // Jobs handed to the worker at once: one lock for this many frames of the show (the
  // worker looks for them by itself, every kWorkerPoll).
  static constexpr std::size_t kBatch = 32;

  void Fail(const std::string& what);
  int LeadFramesLocked() const;
  void ConvertPendingLocked();
  void PullLocked(std::int16_t* out, int frames, bool pad_silently);
  void PullDueLocked(std::int64_t due);
  // `sources`: the first so many sources take part.
  void CatchUpLocked(Clocks start, Clocks t, std::size_t sources);
  void FinishLocked(Clocks start, Clocks t, std::size_t sources);
  void WriteSinks(std::span<const std::int16_t> frames);
  // The caller's thread (the one that calls CatchUp): queues a job, handing the queue to
  // the worker when it holds a batch or the job finishes.
  void PostJob(Clocks start, Clocks t, bool finish);
  void HandOver();
  void WorkerLoop();
  void PullerLoop();
  void HelperLoop();
  // Converts channel `channel` of every job in `batch`.
  static void ConvertChannel(std::vector<Job>& batch, int channel);
  // On the caller's thread: what it queued is handed over first.
  void StopWorker();
  bool worker_running() const { return workerOn_.load(std::memory_order_relaxed); }

  // The conversion side: sources' converters, the WAV file, the sinks, the pulls.
  std::mutex mutex_;
  std::mutex sourcesMutex_;  // sources_ grows under both locks; either one reads it
  std::vector<std::unique_ptr<Source>> sources_;
  std::optional<WavFile> wav_;  // the converted stream's file
  std::vector<AudioSink*> sinks_;
  std::unique_ptr<AudioSink> tap_;  // SetTap's, also in sinks_
  std::atomic<bool> converting_{false};
  std::atomic<std::uint64_t> underruns_{0};
  std::int64_t pulled_ = 0;  // frames pulled by CatchUp and Finish
  // Buffers kept between pulls, so the audio callback allocates nothing once warmed up.
  std::vector<float> sum_;
  std::vector<std::int16_t> block_;

  // The card-rate file, written as the card plays.
  std::mutex recordingMutex_;
  std::atomic<bool> recordingCard_{false};
  std::unique_ptr<CardRecording> card_wav_;

  // The first failure of a sink or file.
  std::mutex errorMutex_;
  std::atomic<bool> failed_{false};
  std::string error_;

  // The worker (StartWorker): CatchUp and Finish become jobs, done in order.
  std::atomic<bool> workerOn_{false};
  std::vector<Job> outbox_;  // the caller's, not yet handed over
  std::vector<Job> stash_;   // the caller's, emptied jobs to fill
  Played taken_;             // the caller's, what a source played, before it is copied
  std::vector<Source*> callerSources_;  // the caller's copy of sources_
  std::atomic<std::size_t> sourceCount_{0};  // sources_.size(), read without the lock
  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::condition_variable jobsDone_;
  std::vector<Job> jobs_;
  bool stopping_ = false;
  bool producerWaiting_ = false;
  bool workerWaiting_ = false;
  static constexpr std::chrono::milliseconds kWorkerPoll{2};
  std::thread worker_;
  // Its second half: the worker converts, this thread joins the frames to the streams,
  // pulls and writes, job by job in the same order, so the two overlap.
  std::mutex pullsMutex_;
  std::condition_variable pullsReady_;
  std::condition_variable pullsDone_;
  std::vector<Job> pulls_;
  bool pullsEnd_ = false;
  std::thread puller_;
  // Jobs done, their buffers kept, back to the caller (who takes them all at once).
  std::mutex poolMutex_;
  std::vector<Job> freeJobs_;
  // The worker's helper: converts the second channel of each batch as the worker converts
  // the first.
  std::mutex helperMutex_;
  std::condition_variable helperWake_;
  std::condition_variable helperDone_;
  std::vector<Job>* helperBatch_ = nullptr;  // the batch to do, null when done
  bool helperEnd_ = false;
  std::thread helper_;
};

// Rounds a converted sample to 16 bits: clamped, to 1/256 by an exact scaling and
// truncation, then half up. Plain integer and exact float steps, so every processor and
// compiler (vector units, x87, WebAssembly) gives the same bytes.
inline std::int16_t RoundSample(float x) {
  const float c = x < -32768.0f ? -32768.0f : (x > 32767.0f ? 32767.0f : x);
  const int q = static_cast<int>(c * 256.0f);
  return static_cast<std::int16_t>((q + 128) >> 8);
}

}  // namespace tidemark::platform::host
