// The emulated PC's backplane: memory, I/O ports, interrupt vectors and controllers, the
// processor and machine time. Devices attach themselves to it; the program reaches the
// machine only through MachineInterface.
//
// Interrupts of main-thread devices are delivered at service points: every port access,
// software interrupt and frame present first runs what is due. Sound-side devices run in
// audio time (RunSoundUntil) and deliver their interrupts as they happen; disabling
// interrupts on the main thread excludes that work too.
//
// On one thread with a virtual clock (headless), the service point before an access to a
// port that reaches only its own device (PortReach::kDevice) is skipped while the clock
// is before the first moment a main-thread device or the host's Poll may act, as the
// last full service worked it out: such an access changes none of that, so the service
// would find nothing to do. Enabling interrupts is skipped the same way when nothing was
// pending. Everything else that can change it (any other port, on either side; a software
// interrupt or far call; Reschedule) makes the next service point a full one. A
// card's sample upload is six accesses and half an interrupt window a byte; this keeps
// them to a look-up each.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/machine/cpu.h"
#include "platform/machine/host.h"
#include "platform/machine/interrupt_guard.h"
#include "platform/machine/machine_interface.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/routines.h"
#include "platform/machine/timed_device.h"
#include "platform/machine/types.h"

namespace tidemark::platform {

class Machine final : public MachineInterface {
 public:
  Machine(Host& host, CpuModel cpu, std::uint32_t extended_bytes);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- What the program uses -----------------------------------------------------------
  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  void Int(std::uint8_t vector, Regs& regs) override;
  void CallFar(FarPtr address, Regs& regs) override;
  void Cli() override;
  void Sti() override;
  bool InterruptsEnabled() const override { return guard_.enabled(); }
  FarPtr GetVector(std::uint8_t n) override { return FarPtr::FromPacked(memory_.Read32(n * 4u)); }
  void SetVector(std::uint8_t n, FarPtr p) override { memory_.Write32(n * 4u, p.Packed()); }
  void FramePresented() override;
  void WaitOnTimer(int waits, std::uint16_t fall, int max_reads) override;
  PhysicalMemory& memory() override { return memory_; }
  RoutineTable& routines() override { return routines_; }
  const Cpu& cpu() const override { return cpu_; }

  // --- What devices and hosts use ------------------------------------------------------
  Host& host() { return host_; }
  // Whether the sound side may run on a thread of its own: what the devices' locks are
  // built with (MachineLock).
  bool threaded() const { return threaded_; }
  PortBus& ports() { return ports_; }
  Pic& pic() { return pic_; }
  Clocks Now() { return host_.Now(); }
  // The present moment of the side that asks: on the sound side the time of the event it
  // runs, elsewhere the host's clock. A sound device renders up to it before it takes a
  // register change.
  Clocks PresentTime();

  void AddMainDevice(TimedDevice& device) { main_devices_.push_back(&device); }
  // The interval timer, for busy-waits on its count; nullptr takes it away.
  void SetTimerCount(const TimerCount* timer) { timer_count_ = timer; }
  // Safe while the sound side runs (a card installed once the setup screen chose it).
  void AddSoundDevice(TimedDevice& device);
  // Takes a sound device out, waiting for an event of it that runs (a card removed while
  // the sound side plays); call it without holding the interrupt guard.
  void RemoveSoundDevice(TimedDevice& device);

  // Runs every main-thread event that is due and delivers pending interrupts.
  void Service();
  // A main-thread device's next event moved other than through its ports or its own
  // event (a key event from the host): the next service point runs in full.
  void Reschedule() { Unsettle(); }
  // Runs the sound side's events up to `until` (sound thread, or headless after a frame).
  void RunSoundUntil(Clocks until);
  // Delivers sound-side interrupt `irq` now, if its line is open (sound side only).
  void DeliverSoundIrq(int irq);

 private:
  void DeliverMainInterrupts();
  // Whether a service now would find nothing to do (see above).
  bool Settled() { return settled_until_ != 0 && host_.Now() < settled_until_; }
  // After whatever may have changed what the main thread's service would find.
  void Unsettle() {
    if (!threaded_) settled_until_ = 0;
  }
  // The first moment after which a main-thread device or the host may act.
  Clocks QuietUntil() const;
  TimedDevice* NextSoundEvent(Clocks until, Clocks& at);
  void CallVector(std::uint8_t vector, Regs& regs);

  Host& host_;
  const bool threaded_;  // the host's SoundOnOwnThread(), fixed for the machine's life
  Cpu cpu_;
  PhysicalMemory memory_;
  InterruptGuard guard_{threaded_};
  PortBus ports_{guard_.lock()};
  RoutineTable routines_{threaded_};
  Pic pic_{ports_, threaded_};
  std::vector<TimedDevice*> main_devices_;
  std::vector<TimedDevice*> sound_devices_;  // guarded by sound_devices_mutex_
  MachineLock sound_devices_mutex_{threaded_};
  std::atomic<Clocks> sound_time_{0};  // the sound event being run
  std::atomic<TimedDevice*> running_sound_device_{nullptr};
  bool servicing_ = false;
  // Before this moment a service would find nothing to do (0: not known; always 0 when
  // threaded, where the sound side also reaches the bus).
  Clocks settled_until_ = 0;
  const TimerCount* timer_count_ = nullptr;
  FarPtr iret_stub_;
};

}  // namespace tidemark::platform
