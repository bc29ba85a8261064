// The quality of the conversion from a card's rate to 44,100 Hz, measured: the host's
// (libsoxr through CardAudio) against SDL's audio stream, which did the job before. For
// pure tones at the GUS's 24,696 Hz and the SB DSP's 1,000,000 / 45 Hz, each at -6 dBFS,
// it prints the level that comes out (dB against the tone put in: the passband) and
// everything else that comes out (dB under the tone: the images above the card's Nyquist
// frequency, the aliases and the rounding noise), found by fitting the tone to the output
// and measuring what is left. Not a timing benchmark: the figures are the same every run.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "host/audio/card_audio.h"

namespace {

using tidemark::platform::kPitHz;
using tidemark::platform::host::CardAudio;

constexpr double kAmplitude = 16'384;  // -6 dBFS
constexpr int kSeconds = 2;

std::vector<std::int16_t> Tone(double rate, double hz) {
  std::vector<std::int16_t> f;
  const int n = static_cast<int>(rate * kSeconds);
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::int16_t>(
        std::lround(kAmplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    f.push_back(v);
    f.push_back(v);
  }
  return f;
}

std::vector<std::int16_t> ThroughCardAudio(const std::vector<std::int16_t>& in, double rate) {
  struct Collect : tidemark::platform::host::AudioSink {
    void Write(std::span<const std::int16_t> f) override { out.insert(out.end(), f.begin(), f.end()); }
    std::vector<std::int16_t> out;
  } sink;
  CardAudio audio;
  audio.AddSink(&sink);
  tidemark::platform::SoundOutput* s = audio.AddSource();
  for (std::size_t at = 0; at < in.size(); at += 512) {
    s->Play(std::span(in).subspan(at, std::min<std::size_t>(512, in.size() - at)), rate);
  }
  audio.Finish(0, kSeconds * kPitHz);
  return sink.out;
}

std::vector<std::int16_t> ThroughSdl(const std::vector<std::int16_t>& in, int rate) {
  SDL_AudioStream* s = SDL_NewAudioStream(AUDIO_S16SYS, 2, rate, AUDIO_S16SYS, 2, 44'100);
  std::vector<std::int16_t> out;
  if (!s) return out;
  SDL_AudioStreamPut(s, in.data(), static_cast<int>(in.size() * 2));
  SDL_AudioStreamFlush(s);
  out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(s)) / 2);
  SDL_AudioStreamGet(s, out.data(), static_cast<int>(out.size() * 2));
  SDL_FreeAudioStream(s);
  return out;
}

// The tone's level in the output (dB against the input's) and the rest (dB under the
// tone), over the middle second (away from the ends' ramps), on the left channel.
void Measure(const char* who, const std::vector<std::int16_t>& out, double hz) {
  const std::size_t from = 22'050;
  const std::size_t to = std::min<std::size_t>(out.size() / 2, from + 44'100);
  if (to <= from + 1'000) {
    std::printf("  %-8s (too short)\n", who);
    return;
  }
  // Least squares for a sin + b cos at hz, with the phase free (the converters delay).
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double t = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44'100;
    const double s = std::sin(t), c = std::cos(t), y = out[2 * i];
    ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double rest = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double t = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44'100;
    const double e = out[2 * i] - (a * std::sin(t) + b * std::cos(t));
    rest += e * e;
  }
  const double tone = std::hypot(a, b);
  const double rest_rms = std::sqrt(rest / static_cast<double>(to - from));
  std::printf("  %-8s level %+6.2f dB   rest %6.1f dB under the tone\n", who,
              20 * std::log10(tone / kAmplitude), 20 * std::log10(tone / std::sqrt(2) / rest_rms));
}

}  // namespace

int main() {
  SDL_Init(0);
  const struct {
    const char* card;
    double rate;
  } cards[] = {{"GUS, 24,696 Hz", 24'696}, {"SB DSP, 22,222.2 Hz", 1e6 / 45}};
  for (const auto& c : cards) {
    const double nyquist = c.rate / 2;
    for (const double hz : {1'000.0, 5'000.0, 0.8 * nyquist, 0.9 * nyquist, 0.96 * nyquist}) {
      std::printf("%s, a %.0f Hz tone (the card's Nyquist frequency is %.0f Hz):\n", c.card, hz,
                  nyquist);
      const std::vector<std::int16_t> in = Tone(c.rate, hz);
      Measure("libsoxr", ThroughCardAudio(in, c.rate), hz);
      // SDL takes whole hertz, as the old code gave it: at the SB's rate its tone is then
      // 10 ppm off, which the fit counts in the rest too.
      Measure("SDL", ThroughSdl(in, static_cast<int>(std::lround(c.rate))), hz);
    }
  }
  SDL_Quit();
  return 0;
}
