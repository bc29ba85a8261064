// The program's memory as typed views: its own conventional memory (ProgramImage), the
// arena's fixed buffers, and the blocks the start-up takes from the arena (fade palettes,
// work images). Every view of emulated memory as a table of the program's types is built
// here, so the casts sit in one place and each names the size it covers.
#pragma once

#include <cstdint>
#include <span>

#include "app/arena.h"
#include "platform/machine/machine_interface.h"
#include "raster/division_table.h"
#include "raster/polygon_clipper.h"
#include "raster/vertex.h"
#include "video/colour_tables.h"
#include "video/frame_buffer.h"
#include "video/image_ops.h"
#include "video/invitation_pages.h"
#include "video/palette.h"
#include "video/sine_table.h"

namespace tidemark::app {

// The program's own conventional memory, counted in paragraphs from its prefix: what the
// original's data segment, FrameBuffer and ShadeTable block occupy inside its 320,000 bytes.
struct ProgramImage {
  std::uint16_t psp = 0;
  // Console messages and the end screen, "$"-terminated.
  std::uint16_t dataSegment() const { return static_cast<std::uint16_t>(psp + 0x10); }
  // The text of one TextRecord at a time, for the video BIOS.
  std::uint16_t textSegment() const { return static_cast<std::uint16_t>(psp + 0x50); }
  std::uint16_t frameBufferSegment() const { return static_cast<std::uint16_t>(psp + 0x210); }
  std::uint16_t shadeSegment() const { return static_cast<std::uint16_t>(psp + 0x1210); }
};

class ProgramMemory {
 public:
  ProgramMemory(platform::MachineInterface& machine, const LinearArena& arena)
      : m_(machine), arena_(arena) {}

  ProgramImage& image() { return image_; }
  const ProgramImage& image() const { return image_; }
  // The blocks the start-up takes from the arena, once it has taken them.
  void PlaceFadePalettes(std::uint32_t address) { fadePalettes_ = address; }
  void PlaceWorkImages(std::uint32_t work0, std::uint32_t work1) {
    workImage0_ = work0;
    workImage1_ = work1;
  }
  std::uint32_t fadePalettes() const { return fadePalettes_; }
  std::uint32_t workImage0() const { return workImage0_; }
  std::uint32_t workImage1() const { return workImage1_; }

  // `size` bytes at linear `address`.
  std::uint8_t* Bytes(std::uint32_t address, std::uint32_t size);

  // The arena's tables.
  std::span<std::int16_t, video::kSineEntries> SineTable();
  std::span<std::uint8_t, video::kPaletteBytes> BasePalette();
  std::span<std::uint8_t, video::kBlendTableBytes> BlendTable();
  raster::DivisionTable Division();
  raster::MeshVertex* ClipPool();  // kClipPoolRecords records
  // The ShadeTable block in the program's image, as a far pointer and its shade rows.
  platform::FarPtr ShadeBlock() const { return {0, image_.shadeSegment()}; }
  std::span<const std::uint8_t, video::kShadeBytes> Shade();

  // The start-up's blocks.
  std::span<std::uint8_t, video::kFadePaletteBytes> FadePalettes();
  video::Image WorkImage0();
  // WorkImage 0's first bytes, the height map of the page being shown.
  const std::uint8_t* HeightMap();
  // WorkImage 1, the lit page part 2 shows.
  std::uint8_t* LitPage();
  // A picture store entry: its height map and then its record.
  const std::uint8_t* StoredPicture(const video::PictureStore::Entry& entry);

 private:
  platform::MachineInterface& m_;
  const LinearArena& arena_;
  ProgramImage image_;
  std::uint32_t fadePalettes_ = 0;
  std::uint32_t workImage0_ = 0;
  std::uint32_t workImage1_ = 0;
};

}  // namespace tidemark::app
