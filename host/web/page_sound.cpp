/*
 * Batches a card's samples and hands the page a copy of each batch, so the buffer can be cleared
 * and reused at once.
 */
#include "host/web/page_sound.h"

#include <emscripten.h>

namespace tidemark::platform::host {
namespace {

// A card's frames, interleaved left and right, at its own rate.
EM_JS(void, tidemark_page_sound, (int source, double rate, const std::int16_t* frames, int count), {
  Module['tidemarkPage'].playAudio(source, rate, HEAP16.slice(frames >> 1, (frames >> 1) + count * 2));
});

EM_JS(int, tidemark_in_page, (), {
  return typeof document !== 'undefined' && !!Module['tidemarkPage'];
});

}  // namespace

bool InPage() {
  return tidemark_in_page() != 0;
}

void PageSound::Play(std::span<const std::int16_t> frames, double rate) {
  // Frames already held were made at the old rate, so they go out under it first.
  if (rate != rate_) Flush();
  rate_ = rate;
  pending_.insert(pending_.end(), frames.begin(), frames.end());
  // Two samples a frame: at 44100 Hz this flushes from 88200 samples up.
  if (static_cast<double>(pending_.size()) >= rate_ * 2) Flush();
}

void PageSound::Flush() {
  if (pending_.empty()) return;
  tidemark_page_sound(id_, rate_, pending_.data(), static_cast<int>(pending_.size() / 2));
  pending_.clear();
}

}  // namespace tidemark::platform::host
