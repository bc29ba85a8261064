/*
 * Turns linear addresses into typed host views, each built afresh through Bytes from the address
 * held at that moment. Views of the arena's tables are therefore meaningful only after the arena
 * is taken, and those of the fade palettes and work images only after their Place call.
 */
#include "app/program_memory.h"

namespace tidemark::app {

std::uint8_t* ProgramMemory::Bytes(std::uint32_t address, std::uint32_t size) {
  return m_.memory().Pointer(address, size);
}

// The 641 entries of two bytes cover 1,282 bytes.
std::span<std::int16_t, video::kSineEntries> ProgramMemory::SineTable() {
  return std::span<std::int16_t, video::kSineEntries>(
      reinterpret_cast<std::int16_t*>(
          Bytes(arena_.layout().sineTable, video::kSineEntries * sizeof(std::int16_t))),
      video::kSineEntries);
}

std::span<std::uint8_t, video::kPaletteBytes> ProgramMemory::BasePalette() {
  return std::span<std::uint8_t, video::kPaletteBytes>(
      Bytes(arena_.layout().basePalette, video::kPaletteBytes), video::kPaletteBytes);
}

std::span<std::uint8_t, video::kBlendTableBytes> ProgramMemory::BlendTable() {
  return std::span<std::uint8_t, video::kBlendTableBytes>(
      Bytes(arena_.layout().blendTable, video::kBlendTableBytes), video::kBlendTableBytes);
}

raster::DivisionTable ProgramMemory::Division() {
  return raster::DivisionTable(reinterpret_cast<const std::int32_t*>(
      Bytes(arena_.layout().divisionTable, raster::kDivisionTableBytes)));
}

// The 48 records of 36 bytes cover 1,728 bytes.
raster::MeshVertex* ProgramMemory::ClipPool() {
  return reinterpret_cast<raster::MeshVertex*>(
      Bytes(arena_.layout().clipVertexPool, raster::kClipPoolRecords * sizeof(raster::MeshVertex)));
}

// Lies outside the arena, so the segment is multiplied by 16 to get a linear address. The view is
// read-only; the table is filled through ShadeBlock.
std::span<const std::uint8_t, video::kShadeBytes> ProgramMemory::Shade() {
  return std::span<const std::uint8_t, video::kShadeBytes>(
      Bytes(image_.shadeSegment() * 16u, video::kShadeBytes), video::kShadeBytes);
}

std::span<std::uint8_t, video::kFadePaletteBytes> ProgramMemory::FadePalettes() {
  return std::span<std::uint8_t, video::kFadePaletteBytes>(
      Bytes(fadePalettes_, video::kFadePaletteBytes), video::kFadePaletteBytes);
}

video::Image ProgramMemory::WorkImage0() {
  return video::Image(Bytes(workImage0_, video::kWorkImageBytes), video::kWorkImageBytes);
}

// Starts at the same address as WorkImage0(), so preparing or decoding another page replaces what
// this pointer shows.
const std::uint8_t* ProgramMemory::HeightMap() {
  return Bytes(workImage0_, video::kHeightMapBytes);
}

std::uint8_t* ProgramMemory::LitPage() {
  return Bytes(workImage1_, video::kScreenBytes);
}

const std::uint8_t* ProgramMemory::StoredPicture(const video::PictureStore::Entry& entry) {
  return Bytes(entry.address, video::kHeightMapBytes + entry.recordSize);
}

}  // namespace tidemark::app
