// The host's sound path on its own: cards' frames at their own rates in, 44,100 Hz out
// (with the converter's timing, level and the rounding), the card-rate recording, and the
// WAV writer's blocks, header and failures.
#include "host/audio/card_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/wav_file.h"

namespace tidemark::platform::host {
namespace {

// Keeps what it is given.
class Collect final : public AudioSink {
 public:
  void Write(std::span<const std::int16_t> frames) override {
    samples.insert(samples.end(), frames.begin(), frames.end());
  }
  std::size_t frames() const { return samples.size() / 2; }
  std::vector<std::int16_t> samples;
};

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("tidemark_audio_" + std::to_string(::getpid()) + "_" + name);
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// A card playing a sine of `hz` at `level` at `rate` frames a second of machine time, in
// pieces of `piece` frames as the cards deliver them, on a virtual clock.
struct SineCard {
  SoundOutput* out;
  double rate;
  double hz;
  double level;
  int piece;
  std::int64_t played = 0;

  // Plays every frame due by machine time `t`.
  void PlayUntil(Clocks t) {
    const auto due = static_cast<std::int64_t>(static_cast<double>(t) * rate / kPitHz);
    std::vector<std::int16_t> f;
    while (played + piece <= due) {
      f.clear();
      for (int i = 0; i < piece; ++i) {
        const double v = level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(played + i) / rate);
        f.push_back(static_cast<std::int16_t>(std::lround(v)));
        f.push_back(static_cast<std::int16_t>(std::lround(v / 2)));
      }
      out->Play(f, rate);
      played += piece;
    }
  }
};

// The card rates the emulated cards produce: the GF1 with 25 and 32 voices, the SB DSP's
// time constants (mono 22,222 Hz, stereo 21,739.1 frames a second), a slow 8 kHz one.
const struct RateCase {
  double rate;
  int piece;
} kRates[] = {{24'696, 256}, {19'293, 256}, {1e6 / 45, 64}, {1e6 / 46, 32}, {8'000, 64}, {44'100, 256}};

TEST(CardAudio, EveryCardRateComesOutAsExactlyTheMachineTimeAt44100WithNoGapAndItsLevel) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(c.rate);
    CardAudio audio;
    Collect sink;
    audio.AddSink(&sink);
    SineCard card{audio.AddSource(), c.rate, 1'000, 16'000, c.piece};
    // Three seconds a frame of the show at a time, as the headless host pulls.
    const Clocks end = 3 * kPitHz;
    const Clocks step = kPitHz / 70;
    for (Clocks t = step; t < end; t += step) {
      card.PlayUntil(t);
      audio.CatchUp(0, t);
      // The lead covers the converter's lag: the pulls are never held back by it.
      EXPECT_EQ(static_cast<std::int64_t>(sink.frames()),
                std::max<std::int64_t>(0, t * CardAudio::kRate / kPitHz - audio.LeadFrames()))
          << "at " << t;
      if (HasFailure()) break;
    }
    card.PlayUntil(end + CardAudio::FinishLead());
    audio.Finish(0, end);
    ASSERT_EQ(sink.frames(), 3u * 44'100u);
    // The level of a 1 kHz sine is kept (left 16,000, right 8,000), with no silent run.
    double peak_left = 0;
    double peak_right = 0;
    int zeros = 0;
    int longest = 0;
    for (std::size_t i = 4'410; i < sink.frames(); ++i) {
      peak_left = std::max(peak_left, std::abs(static_cast<double>(sink.samples[2 * i])));
      peak_right = std::max(peak_right, std::abs(static_cast<double>(sink.samples[2 * i + 1])));
      zeros = sink.samples[2 * i] == 0 ? zeros + 1 : 0;
      longest = std::max(longest, zeros);
    }
    EXPECT_NEAR(peak_left, 16'000, 60);
    EXPECT_NEAR(peak_right, 8'000, 40);
    EXPECT_LE(longest, 1);
  }
}

// A card that changes its rate: the old conversion drains first, so the sound goes on
// without a gap and the time is kept across the change.
TEST(CardAudio, ARateChangeLosesNeitherSoundNorTime) {
  CardAudio audio;
  Collect sink;
  audio.AddSink(&sink);
  SoundOutput* out = audio.AddSource();
  const double rates[] = {44'100, 24'696, 1e6 / 45};
  for (int part = 0; part < 3; ++part) {  // one second at each rate, a 500 Hz sine throughout
    const double rate = rates[part];
    std::vector<std::int16_t> f;
    for (int i = 0; i < static_cast<int>(rate); ++i) {
      const double seconds = part + i / rate;
      const auto v = static_cast<std::int16_t>(std::lround(10'000 * std::sin(2 * std::numbers::pi * 500 * seconds)));
      f.insert(f.end(), {v, v});
    }
    for (std::size_t at = 0; at < f.size(); at += 512) {
      out->Play(std::span(f).subspan(at, std::min<std::size_t>(512, f.size() - at)), rate);
    }
  }
  audio.Finish(0, 3 * kPitHz);
  ASSERT_EQ(sink.frames(), 3u * 44'100u);
  int zeros = 0;
  int longest = 0;
  for (std::size_t i = 100; i < sink.frames() - 100; ++i) {
    zeros = sink.samples[2 * i] == 0 ? zeros + 1 : 0;
    longest = std::max(longest, zeros);
  }
  EXPECT_LE(longest, 1) << "no gap at the changes";
}

// The worker (virtual time) gives the same bytes as the pulls made on the caller's thread,
// also with a card that appears late and one that changes its rate.
TEST(CardAudio, TheWorkerThreadWritesTheSameFramesAsTheCallersThread) {
  std::vector<std::int16_t> result[2];
  for (int worker = 0; worker < 2; ++worker) {
    CardAudio audio;
    Collect sink;
    audio.AddSink(&sink);
    if (worker) audio.StartWorker();
    SineCard a{audio.AddSource(), 44'100, 440, 9'000, 256};
    std::optional<SineCard> b;
    const Clocks step = kPitHz / 70;
    Clocks t = 0;
    for (int frame = 1; frame <= 300; ++frame) {
      t = frame * step;
      if (frame == 60) a.rate = 24'696, a.played = static_cast<std::int64_t>(t * 24'696 / kPitHz);
      if (frame == 100) {
        b.emplace(SineCard{audio.AddSource(), 1e6 / 45, 3'000, 12'000, 64});
        b->played = static_cast<std::int64_t>(static_cast<double>(t) * b->rate / kPitHz);
      }
      a.PlayUntil(t);
      if (b) b->PlayUntil(t);
      audio.CatchUp(0, t);
    }
    a.PlayUntil(t + CardAudio::FinishLead());
    b->PlayUntil(t + CardAudio::FinishLead());
    audio.Finish(0, t);
    result[worker] = sink.samples;
  }
  ASSERT_EQ(result[0].size(), result[1].size());
  EXPECT_TRUE(result[0] == result[1]);
}

// The window's pulls: what a source lacks is silence and an underrun, and the source then
// skips as many frames, so it stays in step with the picture.
TEST(CardAudio, AShortStreamIsAnUnderrunAndTheStreamCatchesUp) {
  CardAudio audio;
  audio.EnableConversion();
  SoundOutput* out = audio.AddSource();
  std::vector<std::int16_t> f;
  for (int i = 1; i <= 300; ++i) f.insert(f.end(), {static_cast<std::int16_t>(i), 0});
  out->Play(std::span(f).first(200), 44'100);  // frames 1 to 100
  std::vector<std::int16_t> got(300);
  audio.Pull(got.data(), 150);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[198], 100);
  EXPECT_EQ(got[200], 0);  // frames 101 to 150 were not there
  EXPECT_EQ(audio.underruns(), 1u);
  out->Play(std::span(f).subspan(200), 44'100);  // frames 101 to 300
  audio.Pull(got.data(), 100);
  EXPECT_EQ(got[0], 151) << "the frames the device missed are skipped";
  EXPECT_EQ(got[198], 250);
  EXPECT_EQ(audio.underruns(), 1u);
}

// A stream short on pull after pull cannot catch up: it is not made to skip again (which
// would keep it short for ever) but plays on, later.
TEST(CardAudio, AStreamShortTwiceInARowPlaysOnInsteadOfSkipping) {
  CardAudio audio;
  audio.EnableConversion();
  SoundOutput* out = audio.AddSource();
  std::vector<std::int16_t> f;
  for (int i = 1; i <= 400; ++i) f.insert(f.end(), {static_cast<std::int16_t>(i), 0});
  std::vector<std::int16_t> got(400);
  out->Play(std::span(f).first(100), 44'100);  // frames 1 to 50
  audio.Pull(got.data(), 100);                  // short by 50: they are owed
  out->Play(std::span(f).subspan(100, 100), 44'100);  // 51 to 100: skipped for the debt
  audio.Pull(got.data(), 100);                  // short again: nothing more owed
  EXPECT_EQ(audio.underruns(), 2u);
  out->Play(std::span(f).subspan(200, 400), 44'100);  // 101 to 300
  audio.Pull(got.data(), 100);
  EXPECT_EQ(got[0], 101) << "the stream goes on from where it is";
  EXPECT_EQ(got[198], 200);
  EXPECT_EQ(audio.underruns(), 2u);
}

TEST(CardAudio, RoundsToNearestWithHalvesUpAndClamps) {
  const struct {
    float in;
    std::int16_t out;
  } cases[] = {{0.0f, 0},      {0.49f, 0},        {0.5f, 1},          {1.5f, 2},
               {-0.49f, 0},    {-0.5f, 0},        {-0.51f, -1},       {-1.5f, -1},
               {-1.6f, -2},    {32'766.6f, 32'767}, {40'000.0f, 32'767}, {-32'768.4f, -32'768},
               {-1e9f, -32'768}};
  for (const auto& c : cases) EXPECT_EQ(RoundSample(c.in), c.out) << c.in;
}

// The card's own stream: it starts with the card's first sound, in the card's own form,
// and a later change of rate with sound in it ends the file with a reason.
TEST(CardAudio, TheCardRateFileHoldsTheCardsOwnBytesFromItsFirstSound) {
  const auto path = TempFile("card.wav");
  CardAudio audio;
  audio.RecordTo(path.string(), WavRate::kCard);
  SoundOutput* out = audio.AddSource();
  const double rate = 1e6 / 45;
  const std::vector<std::uint8_t> quiet(64, 0x80);
  std::vector<std::uint8_t> loud(64);
  for (int i = 0; i < 64; ++i) loud[i] = static_cast<std::uint8_t>(i * 4);
  const std::vector<std::int16_t> frames(128, 0);
  // As the DSP hands them over: the 16-bit frames, then the same stretch as its bytes.
  out->Play(frames, rate);
  out->PlayBytes(quiet, 1, rate);
  out->Play(frames, rate);
  out->PlayBytes(loud, 1, rate);
  out->Play(frames, rate);
  out->PlayBytes(quiet, 1, rate);
  // The card resets to another form: silence in it is left out, no error.
  out->PlayBytes(quiet, 2, 1e6 / 46);
  EXPECT_NO_THROW(audio.CheckSinks());
  // Sound in another form ends the recording.
  out->PlayBytes(loud, 2, 1e6 / 46);
  audio.StopRecording();
  try {
    audio.CheckSinks();
    ADD_FAILURE() << "no error for the change";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("--wav-rate card"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("22222 Hz mono"), std::string::npos) << e.what();
  }
  const std::string b = Slurp(path);
  std::filesystem::remove(path);
  ASSERT_EQ(b.size(), 44u + 128u);
  EXPECT_EQ(Le32(b, 24), 22'222u);         // the rate, rounded
  EXPECT_EQ(Le32(b, 20) >> 16, 1u);        // mono
  EXPECT_EQ(Le32(b, 32) >> 16, 8u);        // 8-bit
  EXPECT_EQ(Le32(b, 40), 128u);            // what came before the change
  EXPECT_EQ(static_cast<std::uint8_t>(b[44]), 0);    // the first sound
  EXPECT_EQ(static_cast<std::uint8_t>(b[44 + 63]), 252);
  EXPECT_EQ(static_cast<std::uint8_t>(b[44 + 64]), 0x80);
}

TEST(WavFile, TheHeaderFollowsEachSecondWrittenSoACutFilePlays) {
  const auto path = TempFile("blocks.wav");
  {
    WavFile wav(path.string());
    std::vector<std::int16_t> second(2 * 44'100, 7);
    for (int i = 0; i < 3; ++i) wav.Write(second);
    // Not closed: as a signal or a crash would leave it. The first two seconds' blocks
    // have been handed on; the first is in the file with its header. Read once the writer
    // has settled (two reads alike), as a crash would leave the file, not mid-write.
    std::string b = Slurp(path);
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::string again = Slurp(path);
      if (again == b) break;
      b = std::move(again);
    }
    ASSERT_GE(b.size(), 44u + 176'400u);
    EXPECT_GE(Le32(b, 40), 176'400u);
    EXPECT_LE(Le32(b, 40), b.size() - 44);
    EXPECT_EQ(Le32(b, 4), Le32(b, 40) + 36);
    wav.Close();
  }
  const std::string b = Slurp(path);
  std::filesystem::remove(path);
  EXPECT_EQ(b.size(), 44u + 3u * 176'400u);
  EXPECT_EQ(Le32(b, 40), 3u * 176'400u);
}

// The file of an earlier, longer run is cut (by the writer thread, after the header): what
// is left is the new file alone, also when it is closed before its first block.
TEST(WavFile, AnOlderLongerFileIsReplaced) {
  const auto path = TempFile("older.wav");
  for (const std::size_t seconds : {0u, 1u}) {
    SCOPED_TRACE(seconds);
    std::ofstream(path, std::ios::binary) << std::string(1'000'000, 'x');
    {
      WavFile wav(path.string());
      std::vector<std::int16_t> second(2 * 44'100, 7);
      for (std::size_t i = 0; i < seconds; ++i) wav.Write(second);
      wav.Close();
    }
    const std::string b = Slurp(path);
    ASSERT_EQ(b.size(), 44u + seconds * 176'400u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(b, 40), seconds * 176'400u);
    EXPECT_EQ(b.find('x'), std::string::npos);
  }
  std::filesystem::remove(path);
}

TEST(WavFile, AFullDiskIsAnErrorNamingTheFileAndTheReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<std::int16_t> second(2 * 44'100, 1);
  try {
    WavFile wav("/dev/full");
    for (int i = 0; i < 4; ++i) wav.Write(second);
    wav.Close();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'/dev/full'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No space left"), std::string::npos) << e.what();
  }
}

TEST(WavFile, ADirectoryCannotBeCreated) {
  EXPECT_THROW(WavFile(std::filesystem::temp_directory_path().string()), std::runtime_error);
}

}  // namespace
}  // namespace tidemark::platform::host
