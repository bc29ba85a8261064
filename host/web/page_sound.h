// One sound card's output handed to the page: the frames it played since the last flush,
// at its own rate, for tidemark-page.js to play (the real-time page) or to keep (the
// deterministic mode's result).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/sound_output.h"

namespace tidemark::platform::host {

// Whether the program runs in a page (not under node).
bool InPage();

class PageSound final : public SoundOutput {
 public:
  explicit PageSound(int id) : id_(id) {}
  ~PageSound() override { Flush(); }
  PageSound(const PageSound&) = delete;
  PageSound& operator=(const PageSound&) = delete;

  void Play(std::span<const std::int16_t> frames, double rate) override;
  // Whether the card has played anything yet.
  bool played() const { return rate_ != 0; }
  // Hands what is held to the page (Play does when a second's worth is held).
  void Flush();

 private:
  int id_;
  double rate_ = 0;
  std::vector<std::int16_t> pending_;
};

}  // namespace tidemark::platform::host
