// The software mixer of the SB path: once per sequencer tick it renders every module
// channel into the 8-bit OutputRing that the DMA controller plays to the card, keeping the
// writing Lead bytes ahead of the play position, so what it renders follows what the card
// consumed rather than the nominal tick length.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "forms/forms.h"
#include "music/sb/mix_block.h"
#include "music/sb/mix_channel.h"
#include "music/sb/player_state.h"
#include "platform/machine/memory.h"

namespace tidemark::music {

// The forms of the mixer's inner loop, the slots of one channel between two end tests: one
// slot at a time, or 64 at a time with AVX-512 byte permutes (the sample bytes from a
// 128-byte window, the volume row as four registers) for steps of up to two bytes a slot,
// the rest one at a time. Both give the same bytes.
enum class MixForm : std::uint8_t { kPlain, kAvx512 };
inline constexpr std::array<forms::Form, 2> kMixFormList = {
    {{"portable", forms::Level::kPortable}, {"avx512", forms::Level::kAvx512}}};
inline constexpr forms::Loop kMixForms{"sb", kMixFormList};
inline MixForm ChosenMixForm() {
  return forms::Chosen<MixForm>(kMixForms);
}

// One sounding channel over `pairs` pairs of slots at `run` (pairs 4 bytes apart in stereo,
// else 2), stored or added with saturation: what MixRun does for each. `row` is the
// channel's VolumeTable row; `data` its sample, readable to the larger of end and loop end.
// `form` must be one the processor runs.
void RenderChannel(MixForm form, MixChannel& m, const std::uint8_t* data, const std::int8_t* row,
                   std::uint8_t* run, int pairs, bool stereo, bool store);

// What the mixer needs from the card: where the DMA is playing, and the start of output.
class MixerCard {
 public:
  virtual ~MixerCard() = default;
  // Offset of the play position from the ring start, bit 0 clear.
  virtual std::uint16_t ReadPlayOffset() = 0;
  virtual void StartCardOutput() = 0;
};

class Mixer {
 public:
  // The mixer takes the program's form when it is made.
  explicit Mixer(platform::PhysicalMemory& memory) : memory_(memory) {}

  // Places the ring region and VolumeTable in the MixBlock at `segment`.
  void Place(std::uint16_t segment);
  void BuildVolumeTable();
  // Ring parameters for the rate and output kind; the next run writes at the ring start.
  void Start(std::uint16_t rate, bool stereo);
  // Renders one run (see the file comment); moves Primed to Playing and starts the card.
  void MixRun(PlayerState& state, std::span<MixChannel> channels, std::uint8_t mixVolume,
              MixerCard& card);

  const OutputRing& ring() const { return ring_; }
  bool stereo() const { return stereo_; }
  // Linear addresses inside the block.
  std::uint32_t ringStart() const { return block_ + layout_.ringOffset; }
  std::uint32_t volumeTable() const { return block_ + layout_.tableOffset; }

 private:
  std::uint16_t RunCount(PlayerState state, MixerCard& card) const;
  void FinishRun(std::uint8_t* run, int bytes) const;

  platform::PhysicalMemory& memory_;
  std::uint32_t block_ = 0;
  MixBlockLayout layout_{0, kRingRegionBytes};
  OutputRing ring_;
  bool stereo_ = false;
  MixForm form_ = ChosenMixForm();
};

}  // namespace tidemark::music
