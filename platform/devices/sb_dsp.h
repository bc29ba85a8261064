// A Sound Blaster family card: the DSP (reset B+6, read data B+0xA, write command and
// data B+0xC, read-buffer status B+0xE) and, on the models that carry one, the mixer chip
// (index B+4, data B+5; sb_mixer.h), with its 8-bit DMA output through the first 8237 and
// its interrupt line. It lives on the machine's sound side.
//
// Modelled: the reset protocol (0xAA after a pulse), E1 version, 40 time constant, 41 rate
// (version 4), 14 single-cycle output with its block-end interrupt, 1C and 48 + 90
// auto-initialise output (normal and high speed), C6 8-bit auto-initialise output with its
// mode byte (version 4), D0 halt, D4 continue, DA leave auto-initialise, D1 and D3 speaker
// on and off, the read-status interrupt acknowledge, and mixer registers 04 (voice), 22
// (master) and 0E (stereo bit, SB Pro). The DSP takes one byte from the DMA controller per
// output period: 1,000,000 / (256 - time constant) bytes a second below version 4 (in
// stereo two bytes a frame), the programmed frame rate from version 4. It plays silence
// while no transfer runs, so its output stays continuous. Commands take effect at the
// DSP's own play position; bytes are fetched in small groups as each group begins to
// play, so the DMA address read back runs ahead of the played sound by at most one group,
// as with the card's FIFO.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/devices/dma8237.h"
#include "platform/devices/sb_mixer.h"
#include "platform/machine/machine.h"
#include "platform/machine/sound_output.h"
#include "platform/machine/timed_device.h"

namespace tidemark::platform {

struct SbModel {
  std::string_view name;  // as --hardware names it
  std::uint8_t major;
  std::uint8_t minor;
  bool mixerChip;
};

// sb (DSP 2.01, no mixer chip), sbpro (3.02, stereo through the mixer chip), sb16 (4.05),
// awe32 (4.13).
std::optional<SbModel> SbModelNamed(std::string_view name);

struct SbSettings {
  SbModel model{};
  std::uint16_t port = 0x220;
  int irq = 7;
  int dma = 1;
};

class SbDsp final : public TimedDevice {
 public:
  // Bytes fetched from the DMA controller per event.
  static constexpr int kGroupBytes = 64;

  SbDsp(Machine& machine, Dma8237& dma, SbSettings settings);
  SbDsp(const SbDsp&) = delete;
  SbDsp& operator=(const SbDsp&) = delete;

  Clocks NextEventAt() const override;
  void RunEvent() override;

  const SbSettings& settings() const { return settings_; }
  // For tests: the output state.
  bool transferring() const;
  bool stereoOutput() const;
  // Bytes per second the DSP takes now (in stereo two per frame), rounded.
  int byteRate() const;
  std::uint8_t mixerRegister(std::uint8_t index) const;
  std::uint64_t interruptsRaised() const;

 private:
  struct Period {  // clocks per byte as the fraction num / den
    std::uint64_t num;
    std::uint64_t den;
  };
  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);
  void Command(std::uint8_t byte);
  void Execute();
  void StartOutput(std::uint16_t length, bool autoInit, bool stereoByMode);
  void Reanchor(Period period);
  Period BytePeriod() const;
  int BytesNow() const;  // the next group's size
  int RoundedByteRate() const;
  bool Stereo() const;  // caller holds mutex_
  void Reschedule();    // caller holds mutex_
  // Plays `got` fetched bytes followed by `n` - `got` bytes of silence.
  void Output(const std::uint8_t* bytes, int got, int n);

  Machine& machine_;
  Dma8237& dma_;
  SbSettings settings_;
  SoundOutput* output_;
  mutable MachineLock mutex_{machine_.threaded()};

  // DSP interface.
  bool resetting_ = false;
  std::deque<std::uint8_t> readQueue_;
  std::uint8_t lastRead_ = 0xFF;
  std::vector<std::uint8_t> command_;  // the command byte and its arguments so far
  bool speaker_ = false;
  std::uint8_t timeConstant_ = 0xD3;  // 22,222 Hz
  std::uint16_t frameRate_ = 22'050;  // command 41
  bool rateByCommand41_ = false;
  std::uint16_t blockLength_ = 0x7FF;  // command 48, less one

  // Output.
  bool transferring_ = false;
  bool autoInit_ = false;
  bool stereoByMode_ = false;
  bool signed_ = false;           // command C6 mode bit 4
  std::uint32_t autoLength_ = 0;  // bytes per auto-initialised block
  bool paused_ = false;
  std::uint32_t blockLeft_ = 0;  // bytes until the block-end interrupt
  bool leftPending_ = false;     // stereo: a left byte waits for its right one
  std::uint8_t leftByte_ = 0x80;  // that byte as played, unsigned
  std::int16_t left_ = 0;
  std::uint64_t interrupts_ = 0;

  SbMixer mixer_;  // guarded by mutex_, as the card's other state

  // Schedule: byte k after the anchor falls at anchor + floor(k * num / den).
  Clocks anchor_ = 0;
  Period period_{};
  std::uint64_t done_ = 0;  // bytes since the anchor
  // anchor + floor(done * num / den), kept as the schedule moves, so the sound side's
  // scheduler reads it without the lock.
  std::atomic<Clocks> nextEvent_{0};
  PortClaim ports_;  // last: released before the state its handlers use
};

}  // namespace tidemark::platform
