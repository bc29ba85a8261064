// DOS file handles over host files in one directory. The program only ever names files
// in its current directory (its cache files and an object file), so a name is a plain
// file name: any path separator, "..", or drive letter is refused with "path not found"
// and nothing outside the directory can be reached. Handles 0 to 4 belong to the standard
// devices and are not backed here; the program's files get 5 to 19, the 20 entries of the
// handle table in its prefix. A FIFO, device or socket is no file to DOS: opening,
// deleting or renaming one is "file not found" and creating over one is refused, so the
// program never waits on it (its cache files are then computed and not saved). Create
// never writes through what is in the way: it removes only a regular file of the name and
// makes the new one exclusively (O_EXCL | O_NOFOLLOW); a link, directory or other special
// file there refuses it with "access denied" and stays as it is.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/services/dos_error.h"

namespace tidemark::platform {

class DosFiles {
 public:
  static constexpr std::uint16_t kFirstHandle = 5;
  static constexpr std::uint16_t kHandleTableSize = 20;

  explicit DosFiles(std::filesystem::path directory);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Value of Create and Open: the handle.
  DosResult Create(std::string_view name);
  DosResult Open(std::string_view name, std::uint8_t access_mode);
  DosError Close(std::uint16_t handle);
  // Value: bytes transferred. Writing nothing sets the file's end at the current position.
  DosResult Read(std::uint16_t handle, std::span<std::uint8_t> buffer);
  DosResult Write(std::uint16_t handle, std::span<const std::uint8_t> data);
  // origin 0 start, 1 current, 2 end. Value: the new position.
  DosResult Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);
  DosError Delete(std::string_view name);
  DosError Rename(std::string_view from, std::string_view to);

 private:
  struct OpenFile {
    int fd = -1;
    bool readable = false;
    bool writable = false;
  };

  // The host path for a new file, or the error for a name that is not plain.
  DosError PathFor(std::string_view name, std::filesystem::path& path) const;
  // The host path of an existing file: the exact name, else the first entry that equals
  // it ignoring ASCII case (DOS names are case-insensitive).
  DosError ExistingPathFor(std::string_view name, std::filesystem::path& path) const;
  DosResult Install(int fd, bool readable, bool writable);
  OpenFile* Lookup(std::uint16_t handle);

  std::filesystem::path directory_;
  std::array<OpenFile, kHandleTableSize> files_{};
};

}  // namespace tidemark::platform
