// Fuzzes the module load of both players with arbitrary images: the header parse and the
// column build on their own, then the whole load entry on the emulated PC (DOS blocks,
// card memory on the GUS path, the sample block on the SB path), a short run of the
// sequencer over what was loaded, and stop and free, after which DOS must have every
// block back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "modplayer/player_machine.h"
#include "modplayer/program_dos.h"
#include "platform/machine/sound_output.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fake_host.h"

namespace tidemark::fuzz {
namespace {

using music::LoadError;
using music::PlayerPath;

constexpr std::uint32_t kCardMemoryBytes = 1u << 20;
constexpr int kInterruptsPerRun = 400;

// A host that listens to the cards (and drops what they play), so the cards mix what the
// players set up: a card with nobody listening moves its voices on without mixing.
struct ListeningHost : testing::FakeHost {
  struct Drop final : platform::SoundOutput {
    void Play(std::span<const std::int16_t>, double) override {}
  };
  platform::SoundOutput* AddSoundSource() override { return &drop; }
  Drop drop;
};

// One machine per path for the whole fuzzing session: building the PC per input would cost
// more than the load itself, and reusing it checks that stop and free leave it as it was.
struct Rig {
  explicit Rig(PlayerPath path) : pc(host, path) {
    host.status_poll_step = 16;  // the SB card's millisecond waits poll the interval timer
    FUZZ_CHECK(pc.ready());
    largestFree = modplayer::LargestFreeBlock(pc.machine());
  }

  // One thread: the machine's locks cost nothing, as in tidemark-mod.
  ListeningHost host = [] {
    ListeningHost h;
    h.sound_thread = false;
    return h;
  }();
  modplayer::PlayerMachine pc;
  std::uint16_t largestFree = 0;
};

// What the format alone promises about a header it accepts.
void CheckHeader(const music::ModuleHeader& h, std::span<const std::uint8_t> image,
                 PlayerPath path) {
  FUZZ_CHECK(h.channels == 4 || h.channels == 8 || (path == PlayerPath::kGus && h.channels == 6));
  FUZZ_CHECK(h.songLength >= 1 && h.songLength <= music::kOrderCount);
  // The highest of the 128 order entries plus one: up to 256 patterns.
  FUZZ_CHECK(h.patterns >= 1 && h.patterns <= 256);
  for (const std::uint8_t order : h.orders) FUZZ_CHECK(order < h.patterns);
  std::uint32_t bytes = 0;
  for (int s = 1; s <= music::kSampleCount; ++s) {
    const music::SampleInfo& info = h.samples[s];
    FUZZ_CHECK(info.volume <= 64 && info.finetune <= 15);
    FUZZ_CHECK(info.length == 0 || info.length >= 4);
    bytes += info.length;
  }
  FUZZ_CHECK(bytes == h.sampleDataBytes);
  FUZZ_CHECK(h.sampleDataAt >= music::kPatternsAt);
  FUZZ_CHECK(std::uint64_t{h.sampleDataAt} + h.sampleDataBytes <= image.size());
}

struct Columns {
  LoadError error = LoadError::kNone;
  std::vector<std::uint8_t> store = std::vector<std::uint8_t>(music::kColumnStoreBytes);
  std::array<music::OrderColumnTable, music::kMaxChannels> tables{};
  int count = 0;
};

Columns BuildColumnsAlone(std::span<const std::uint8_t> image, const music::ModuleHeader& h,
                          PlayerPath path) {
  Columns c;
  std::vector<std::uint8_t> buffer(music::kMaxChannels * music::kColumnBytes);
  c.error = music::BuildColumns(image, h, path, buffer, c.store, c.tables, c.count);
  FUZZ_CHECK(c.error == LoadError::kNone || c.error == LoadError::kTooManyColumns);
  if (c.error == LoadError::kNone) {
    FUZZ_CHECK(c.count >= 1 && c.count <= music::kMaxColumns);
    for (int ch = 0; ch < h.channels; ++ch) {
      for (const std::uint8_t column : c.tables[ch]) FUZZ_CHECK(column < c.count);
    }
  }
  return c;
}

// A module the player reports as loaded: every table in range and the data where the
// player's own tables say it is.
void CheckLoaded(Rig& rig, PlayerPath path, std::span<const std::uint8_t> image,
                 const music::ModuleHeader& h, const Columns& columns) {
  const music::LoadedModule& m = rig.pc.player().module();
  FUZZ_CHECK(m.loaded);
  FUZZ_CHECK(m.channelCount == h.channels && m.songLength == h.songLength);
  FUZZ_CHECK(m.store.columns == columns.count && m.store.bytes != nullptr);
  FUZZ_CHECK(std::equal(columns.store.begin(),
                        columns.store.begin() + columns.count * music::kColumnBytes,
                        m.store.bytes));
  for (int ch = 0; ch < m.channelCount; ++ch) FUZZ_CHECK(m.orderColumns[ch] == columns.tables[ch]);
  std::uint32_t at = h.sampleDataAt;
  for (int s = 1; s <= music::kSampleCount; ++s) {
    const music::SampleInfo& info = m.samples[s];
    FUZZ_CHECK(info.length == h.samples[s].length);
    if (info.length == 0) continue;
    const auto data = image.subspan(at, info.length);
    at += info.length;
    if (path == PlayerPath::kGus) {
      FUZZ_CHECK(info.cardAddress % 32 == 0);
      FUZZ_CHECK(info.cardAddress + info.length + 1u <= kCardMemoryBytes);
      for (std::uint32_t i = 0; i < info.length; ++i) {
        FUZZ_CHECK(rig.pc.gf1()->Peek(info.cardAddress + i) == data[i]);
      }
      FUZZ_CHECK(rig.pc.gf1()->Peek(info.cardAddress + info.length) == data.back());
    } else {
      FUZZ_CHECK(info.data % 16 == 0);
      FUZZ_CHECK(info.data + info.length <= std::uint32_t{platform::DosMemory::kEndSegment} << 4);
      // A loop the mixer can play: inside the sample and at least 2 bytes long, or none.
      FUZZ_CHECK(info.loopEnd <= info.length);
      FUZZ_CHECK(info.loopEnd == 0 || info.loopEnd >= info.loopStart + 2);
      const auto stored = rig.pc.machine().memory().Bytes(info.data, info.length);
      FUZZ_CHECK(std::equal(data.begin(), data.end(), stored.begin()));
    }
  }
}

// Blocks still owned by anyone but the program itself and its environment.
std::size_t HeldBlocks(Rig& rig) {
  const auto chain = rig.pc.dos().memory().Blocks();
  FUZZ_CHECK(!chain.empty());  // the chain is intact
  return static_cast<std::size_t>(std::count_if(chain.begin(), chain.end(), [&](const auto& b) {
    return b.owner != 0 && b.segment != rig.pc.dos().psp_segment() &&
           b.segment != rig.pc.dos().environment_segment();
  }));
}

void RunOnePath(Rig& rig, std::span<const std::uint8_t> image) {
  const PlayerPath path = rig.pc.path();
  music::MusicPlayer& p = rig.pc.player();
  const music::MainEntrySlots slots = p.MainSlots();
  const SoundConfig config = rig.pc.Config();
  music::PlayerCall call;
  call.signature = music::interfaceSignature;
  call.config = &config;
  FUZZ_CHECK(p.Enter(slots.init, call).ok);

  const music::ModuleHeader h = music::ParseModuleHeader(image, path);
  Columns columns;
  if (h.error == LoadError::kNone) {
    CheckHeader(h, image, path);
    columns = BuildColumnsAlone(image, h, path);
  }

  call.image = image;
  const bool loaded = p.Enter(slots.load, call).ok;
  FUZZ_CHECK(loaded == (p.loadError() == LoadError::kNone));
  if (h.error != LoadError::kNone) {
    FUZZ_CHECK(!loaded && p.loadError() == h.error);
  } else if (columns.error != LoadError::kNone) {
    FUZZ_CHECK(!loaded && p.loadError() == columns.error);
  } else if (!loaded) {
    // Only the room for the samples can still be missing.
    FUZZ_CHECK(p.loadError() ==
               (path == PlayerPath::kGus ? LoadError::kCardMemoryFull : LoadError::kOutOfMemory));
  }
  if (loaded) {
    CheckLoaded(rig, path, image, h, columns);
    FUZZ_CHECK(HeldBlocks(rig) > 0);
    FUZZ_CHECK(p.Enter(slots.start, call).ok);
    for (int i = 0; i < kInterruptsPerRun; ++i) {
      rig.host.now = rig.pc.rtc().NextEventAt();
      rig.pc.RunSoundUntil(rig.host.now);
    }
  } else {
    // After a failed load the SB start refuses; the GUS start runs the clock over nothing.
    FUZZ_CHECK(p.Enter(slots.start, call).ok == (path == PlayerPath::kGus));
  }
  p.Enter(slots.stop, call);
  p.Enter(slots.free, call);
  FUZZ_CHECK(HeldBlocks(rig) == 0);
  FUZZ_CHECK(modplayer::LargestFreeBlock(rig.pc.machine()) == rig.largestFree);
}

}  // namespace
}  // namespace tidemark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tidemark;
  static fuzz::Rig gus(music::PlayerPath::kGus);
  static fuzz::Rig sb(music::PlayerPath::kSb);
  // The load is handed a copy of exactly the input, so reading past it is caught.
  const std::vector<std::uint8_t> image(data, data + size);
  fuzz::RunOnePath(gus, image);
  fuzz::RunOnePath(sb, image);
  return 0;
}
