#include "platform/machine/machine.h"

#include <algorithm>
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
    : host_(host), threaded_(host.SoundOnOwnThread()), cpu_(cpu), memory_(extended_bytes) {
  // Every vector starts at a bare IRET, as the BIOS leaves unused vectors.
  iret_stub_ = routines_.Add("iret", [](Regs&) {});
  for (int n = 0; n < 256; ++n) SetVector(static_cast<std::uint8_t>(n), iret_stub_);
}

std::uint8_t Machine::In(std::uint16_t port) {
  const bool device_only = ports_.ReachesOnlyItsDevice(port);
  if (!device_only || !Settled()) Service();
  const std::uint8_t value = ports_.In(port);
  if (!device_only) Unsettle();
  return value;
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  const bool device_only = ports_.ReachesOnlyItsDevice(port);
  if (!device_only || !Settled()) Service();
  ports_.Out(port, value);
  if (!device_only) Unsettle();
}

void Machine::Int(std::uint8_t vector, Regs& regs) {
  Service();
  CallVector(vector, regs);
  Unsettle();
}

void Machine::CallFar(FarPtr address, Regs& regs) {
  Service();
  if (!routines_.Call(address, regs)) {
    std::fprintf(stderr, "tidemark: internal error: far call to %04X:%04X, no code there\n",
                 address.segment, address.offset);
    std::abort();
  }
  Unsettle();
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

// Settled, nothing was pending when interrupts went off, so enabling them delivers none.
void Machine::Sti() {
  if (in_sound_context || guard_.enabled()) return;
  guard_.Enable();
  if (!Settled()) Service();
}

void Machine::FramePresented() {
  host_.OnPresent();
  Service();
}

// With a virtual clock, reads of the count between which nothing is due change nothing but
// the clock, so they are counted, not made. Each read's service points (one before each
// byte) must then lie before the next moment a device or the host may act, and the machine
// must have been serviced at the present moment: after a read it made or reads it counted.
void Machine::WaitOnTimer(int waits, std::uint16_t fall, int max_reads) {
  const Clocks step = host_.StatusPollStep();
  if (step <= 0 || timer_count_ == nullptr) {
    MachineInterface::WaitOnTimer(waits, fall, max_reads);
    return;
  }
  bool serviced = false;
  const auto read = [&] {
    const std::uint8_t low = In(0x40);
    serviced = true;
    return static_cast<std::uint16_t>(low | In(0x40) << 8);
  };
  const auto quiet_reads = [&]() -> std::int64_t {
    if (!serviced || !timer_count_->ReadsArePlain()) return 0;
    const Clocks now = host_.Now();
    const Clocks quiet = QuietUntil();
    return quiet <= now ? 0 : (quiet - now - 1) / step;
  };
  for (int wait = 0; wait < waits; ++wait) {
    std::uint16_t start = 0;
    if (quiet_reads() >= 1) {
      host_.OnStatusPolls(1);
      start = timer_count_->CountAt(host_.Now());
    } else {
      start = read();
    }
    for (int made = 0; made < max_reads;) {
      const std::int64_t reads = std::min<std::int64_t>(quiet_reads(), max_reads - made);
      if (reads > 0) {
        const std::int64_t first = timer_count_->FirstReadFallen(host_.Now(), step, start, fall, reads);
        host_.OnStatusPolls(first == 0 ? reads : first);
        if (first != 0) break;
        made += static_cast<int>(reads);
        continue;
      }
      ++made;
      if (static_cast<std::uint16_t>(start - read()) >= fall) break;
    }
  }
}

Clocks Machine::QuietUntil() const {
  Clocks quiet = host_.PollActsAt();
  for (const TimedDevice* d : main_devices_) quiet = std::min(quiet, d->NextEventAt());
  return quiet;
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
  // Nothing is due now and nothing is pending (even with interrupts off): until the next
  // device event or host action, only what changes that can give a service point work.
  // With interrupts on, the delivery above already found nothing pending. (Threaded, it
  // stays 0: the sound side reads it.)
  if (threaded_) return;
  const bool settles = host_.StatusPollStep() > 0 &&
                       (guard_.enabled() || !pic_.Pending(IrqContext::kMain));
  settled_until_ = settles ? QuietUntil() : 0;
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
