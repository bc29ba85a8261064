// Cache files: precalculated tables kept as raw bytes in one-character files in the
// current directory, so that a second start skips the calculation.
//
// Two departures from the plain "open, read, else compute and write" of the original,
// both against damaged files: a file is used only when its size is exactly the table's
// (a short or foreign file is recomputed and rewritten), and a file is written under a
// temporary name and renamed into place, so an interrupted write never leaves a short
// file behind. A file that cannot be written costs only the saving.
#pragma once

#include <cstdint>

#include "dosapi/files.h"
#include "platform/machine/machine_interface.h"

namespace tidemark::video {

struct CacheFile {
  char name;                // the file name, one character, no extension
  platform::FarPtr buffer;  // conventional memory, the file's bytes
  std::uint16_t size;
};

class CacheFiles {
 public:
  // The names are written into `nameArea`: kNameAreaBytes of conventional memory.
  static constexpr std::uint16_t kNameAreaBytes = 8;

  CacheFiles(platform::MachineInterface& m, platform::FarPtr nameArea) : dos_(m), m_(m), names_(nameArea) {}

  // True when the file exists with exactly file.size bytes and they were read into the
  // buffer; the buffer may hold anything otherwise.
  bool Load(const CacheFile& file);
  // Writes the buffer to the file; nothing is reported when that fails.
  void Save(const CacheFile& file);

  template <typename Compute>
  void LoadOrCompute(const CacheFile& file, Compute&& compute) {
    if (Load(file)) return;
    compute();
    Save(file);
  }

 private:
  platform::FarPtr FinalName(char name);
  platform::FarPtr TemporaryName(char name);

  dosapi::Files dos_;
  platform::MachineInterface& m_;
  platform::FarPtr names_;
};

}  // namespace tidemark::video
