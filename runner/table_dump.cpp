/*
 * Gathers the tables as named byte blocks, then writes them to one directory. Many are viewed
 * where they lie in the emulated PC's memory, at addresses taken from the program; the rest come
 * from the player, the scene or functions that take no arguments. The list is complete before the
 * first write, so an exception while gathering leaves no table half way through the set.
 */
#include "runner/table_dump.h"

#include <filesystem>

#include "data/assets.h"
#include "part3/table_dump.h"
#include "music/gus/table_dump.h"
#include "runner/exit_status.h"
#include "runner/output_file.h"
#include "music/sb/mix_block.h"
#include "scene3d/table_dump.h"
#include "video/table_dump.h"

namespace tidemark::runner {
namespace {

// The span copies nothing: it points at what Pointer returns for N * sizeof(T) bytes, so use it
// while the machine lives.
template <typename T, std::size_t N>
std::span<const T, N> TableAt(platform::Machine& m, std::uint32_t linear) {
  return std::span<const T, N>(
      reinterpret_cast<const T*>(m.memory().Pointer(linear, N * sizeof(T))), N);
}

// Moves every file of `more` to the end of `files`.
void Append(std::vector<video::DumpFile>& files, std::vector<video::DumpFile> more) {
  for (video::DumpFile& f : more) files.push_back(std::move(f));
}

std::vector<video::DumpFile> PageFiles(const app::Program& program, platform::Machine& m) {
  std::vector<std::span<const std::uint8_t>> heights;
  for (std::size_t page = 0; page < video::kPageCount; ++page) {
    heights.push_back(
        TableAt<std::uint8_t, video::kHeightMapBytes>(m, program.pictures().entry(page).address));
  }
  return video::DumpPages(heights, data::kPicturePack);
}

}  // namespace

void DumpTables(const app::Program& program, platform::Machine& m, const std::string& dir,
                PendingFiles& pending) {
  // With an error code, a directory that already exists passes, and a real failure becomes a
  // HostFailure naming the option instead of a filesystem exception.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw HostFailure("--dump-tables: cannot create '" + dir + "': " + ec.message());
  const app::ArenaLayout& l = program.arena().layout();
  // The shade table is known by its real-mode segment, and times 16 makes that linear: segment
  // 0x1234 starts at 0x12340. The other addresses are used as they stand.
  const video::BuiltTables tables{
      .sine = TableAt<std::int16_t, video::kSineEntries>(m, l.sineTable),
      .palette = TableAt<std::uint8_t, video::kPaletteBytes>(m, l.basePalette),
      .fade = TableAt<std::uint8_t, video::kFadePaletteBytes>(m, program.fadePalettes()),
      .shade =
          TableAt<std::uint8_t, video::kShadeTableBytes>(m, program.image().shadeSegment() * 16u),
      .blend = TableAt<std::uint8_t, video::kBlendTableBytes>(m, l.blendTable),
  };
  std::vector<video::DumpFile> files = video::DumpColourTables(tables);
  Append(files,
         video::DumpBackgrounds(TableAt<std::uint8_t, video::kBackgroundBytes>(m, l.borderImage),
                                TableAt<std::uint8_t, video::kBackgroundBytes>(m, l.streakImage)));
  Append(files, PageFiles(program, m));
  files.push_back({"frequency.bin",
                   music::FrequencyTableBytes(program.players().gus.sequencer().frequencies())});
  files.push_back({"gusvolume.bin", music::GusVolumeTableBytes()});
  Append(files, scene3d::DumpSceneTables(program.scene()));
  Append(files, part3::DumpPart3Tables());
  const auto volume = music::VolumeTableBytes();
  files.push_back({"sbvolume.bin", {volume.begin(), volume.end()}});
  for (const video::DumpFile& f : files) {
    WriteOutputFile((std::filesystem::path(dir) / f.name).string(), "--dump-tables", f.bytes,
                    pending);
  }
}

}  // namespace tidemark::runner
