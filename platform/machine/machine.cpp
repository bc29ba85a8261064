#include "platform/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tidemark::platform {
namespace {

// Set while the sound side runs, on whichever thread runs it.
thread_local bool in_sound_context = false;

class SoundContextScope {
 public:
  SoundContextScope() : previous_(in_sound_context) { in_sound_context = true; }
  ~SoundContextScope() { in_sound_context = previous_; }

 private:
  bool previous_;
};

}  // namespace

IrqContext CurrentIrqContext() {
  return in_sound_context ? IrqContext::kSound : IrqContext::kMain;
}

Machine::Machine(Host& host, CpuModel cpu, std::uint32_t extended_bytes)
    : host_(host), cpu_(cpu), memory_(extended_bytes) {
  // Every vector starts at a bare IRET, as the BIOS leaves unused vectors.
  iret_stub_ = routines_.Add("iret", [](Regs&) {});
  for (int n = 0; n < 256; ++n) SetVector(static_cast<std::uint8_t>(n), iret_stub_);
}

std::uint8_t Machine::In(std::uint16_t port) {
  Service();
  return ports_.In(port);
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  Service();
  ports_.Out(port, value);
}

void Machine::Int(std::uint8_t vector, Regs& regs) {
  Service();
  CallVector(vector, regs);
}

void Machine::CallFar(FarPtr address, Regs& regs) {
  Service();
  if (!routines_.Call(address, regs)) {
    std::fprintf(stderr, "tidemark: internal error: far call to %04X:%04X, no code there\n",
                 address.segment, address.offset);
    std::abort();
  }
}

void Machine::CallVector(std::uint8_t vector, Regs& regs) {
  const FarPtr target = GetVector(vector);
  if (!routines_.Call(target, regs)) {
    std::fprintf(stderr,
                 "tidemark: internal error: interrupt %02Xh points at %04X:%04X, no code there\n",
                 vector, target.segment, target.offset);
    std::abort();
  }
}

// Sound-side code keeps its own flag: its handlers already hold the guard.
void Machine::Cli() {
  if (!in_sound_context) guard_.Disable();
}

void Machine::Sti() {
  if (in_sound_context || guard_.enabled()) return;
  guard_.Enable();
  Service();
}

void Machine::FramePresented() {
  host_.OnPresent();
  Service();
}

void Machine::Service() {
  if (in_sound_context || servicing_) return;
  servicing_ = true;
  host_.Poll();
  // Handlers can make a device due (a read of the keyboard port readies the next byte),
  // so deliver first and look for due devices until none is left.
  for (;;) {
    DeliverMainInterrupts();
    const Clocks now = host_.Now();
    TimedDevice* due = nullptr;
    Clocks due_at = 0;
    for (TimedDevice* d : main_devices_) {
      const Clocks t = d->NextEventAt();
      if (t <= now && (!due || t < due_at)) {
        due = d;
        due_at = t;
      }
    }
    if (!due) break;
    due->RunEvent();
  }
  servicing_ = false;
}

void Machine::DeliverMainInterrupts() {
  while (guard_.enabled()) {
    const auto irq = pic_.Pending(IrqContext::kMain);
    if (!irq) return;
    const std::uint8_t vector = pic_.Acknowledge(*irq, IrqContext::kMain);
    InterruptGuard::HandlerFrame frame(guard_);
    Regs regs;
    CallVector(vector, regs);
  }
}

void Machine::AddSoundDevice(TimedDevice& device) {
  std::lock_guard lock(sound_devices_mutex_);
  sound_devices_.push_back(&device);
}

// Each device's next event time is asked once per scan (some devices take a lock for it);
// the earliest due one is returned with its time.
TimedDevice* Machine::NextSoundEvent(Clocks until, Clocks& at) {
  std::lock_guard lock(sound_devices_mutex_);
  TimedDevice* due = nullptr;
  for (TimedDevice* d : sound_devices_) {
    const Clocks t = d->NextEventAt();
    if (t <= until && (!due || t < at)) {
      due = d;
      at = t;
    }
  }
  running_sound_device_.store(due);
  return due;
}

void Machine::RunSoundUntil(Clocks until) {
  SoundContextScope scope;
  // The event runs unlocked: its handler may wait for the guard the main thread holds.
  Clocks at = 0;
  while (TimedDevice* due = NextSoundEvent(until, at)) {
    sound_time_.store(at, std::memory_order_relaxed);
    due->RunEvent();
    running_sound_device_.store(nullptr);
  }
}

void Machine::RemoveSoundDevice(TimedDevice& device) {
  {
    std::lock_guard lock(sound_devices_mutex_);
    std::erase(sound_devices_, &device);
  }
  // No new event of the device can start now; let one that runs finish.
  while (running_sound_device_.load() == &device) std::this_thread::yield();
}

Clocks Machine::PresentTime() {
  return in_sound_context ? sound_time_.load(std::memory_order_relaxed) : host_.Now();
}

void Machine::DeliverSoundIrq(int irq) {
  std::lock_guard lock(guard_.lock());
  if (pic_.IsMasked(irq)) return;
  const std::uint8_t vector = pic_.AcknowledgeDirect(irq, IrqContext::kSound);
  Regs regs;
  CallVector(vector, regs);
}

}  // namespace tidemark::platform
