#include "platform/services/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tidemark::platform {
namespace {

bool IsPlainName(std::string_view name) {
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters and wildcards are not valid in a DOS name.
    if (byte < 0x20 || std::string_view("*?\"<>|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Maps the host's reason for a failed call to the code DOS would give.
DosError FromErrno(int error, DosError not_found) {
  switch (error) {
    case ENOENT:
      return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyHandles;
    default:
      return DosError::kAccessDenied;
  }
}

// Opens `path` only if it is a regular file, never waiting on a FIFO or device. Value: the
// host descriptor. A directory is refused as DOS refuses one, with "access denied";
// anything else but a regular file with `special`.
DosResult OpenRegular(const std::filesystem::path& path, int flags, DosError not_found,
                      DosError special) {
  const auto refused = [special](const struct stat& info) {
    return DosResult::Fail(S_ISDIR(info.st_mode) ? DosError::kAccessDenied : special);
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return refused(info);
  // Without blocking, so a FIFO put there after the look is refused and not waited on.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return DosResult::Fail(FromErrno(errno, not_found));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return refused(info);
  }
  return DosResult::Ok(static_cast<std::uint32_t>(fd));
}

// A FIFO, device or socket: no file to DOS, so the program sees it as missing.
bool IsSpecial(const struct stat& info) {
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

DosFiles::~DosFiles() {
  for (OpenFile& f : files_) {
    if (f.fd >= 0) ::close(f.fd);
  }
}

DosError DosFiles::PathFor(std::string_view name, std::filesystem::path& path) const {
  if (name.empty()) return DosError::kFileNotFound;
  if (!IsPlainName(name)) return DosError::kPathNotFound;
  path = directory_ / std::string(name);
  return DosError::kNone;
}

DosError DosFiles::ExistingPathFor(std::string_view name, std::filesystem::path& path) const {
  if (const DosError e = PathFor(name, path); e != DosError::kNone) return e;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return DosError::kNone;
  std::filesystem::path best;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
    const std::string candidate = entry.path().filename().string();
    if (EqualIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best.string())) {
      best = candidate;
    }
  }
  if (ec) return DosError::kPathNotFound;
  if (!best.empty()) path = directory_ / best;
  return DosError::kNone;
}

DosResult DosFiles::Install(int fd, bool readable, bool writable) {
  for (std::uint16_t h = kFirstHandle; h < kHandleTableSize; ++h) {
    if (files_[h].fd < 0) {
      files_[h] = {fd, readable, writable};
      return DosResult::Ok(h);
    }
  }
  ::close(fd);
  return DosResult::Fail(DosError::kTooManyHandles);
}

DosFiles::OpenFile* DosFiles::Lookup(std::uint16_t handle) {
  if (handle < kFirstHandle || handle >= kHandleTableSize || files_[handle].fd < 0) {
    return nullptr;
  }
  return &files_[handle];
}

DosResult DosFiles::Create(std::string_view name) {
  std::filesystem::path path;
  if (const DosError e = ExistingPathFor(name, path); e != DosError::kNone) {
    return DosResult::Fail(e);
  }
  // Truncating what is there would follow a link planted under the name (the cache's
  // temporary names are known in advance) to a file outside the directory. So only a
  // regular file is taken away, and the new one is made afresh, never through a link;
  // anything else in the way refuses the create, and the program saves nothing.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return DosResult::Fail(DosError::kAccessDenied);
    if (::unlink(path.c_str()) != 0) return DosResult::Fail(FromErrno(errno, DosError::kAccessDenied));
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // EEXIST: something was put there since the look; it is left as it is.
  if (fd < 0) return DosResult::Fail(FromErrno(errno, DosError::kPathNotFound));
  return Install(fd, true, true);
}

DosResult DosFiles::Open(std::string_view name, std::uint8_t access_mode) {
  // Bits 4 to 7 choose sharing and inheritance, which a single program never needs.
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const std::uint8_t access = access_mode & 0x07;
  if (access > 2) return DosResult::Fail(DosError::kInvalidAccess);
  std::filesystem::path path;
  if (const DosError e = ExistingPathFor(name, path); e != DosError::kNone) {
    return DosResult::Fail(e);
  }
  const DosResult fd =
      OpenRegular(path, kFlags[access], DosError::kFileNotFound, DosError::kFileNotFound);
  if (!fd.ok()) return fd;
  return Install(static_cast<int>(fd.value), access != 1, access != 0);
}

DosError DosFiles::Close(std::uint16_t handle) {
  OpenFile* f = Lookup(handle);
  if (!f) return DosError::kInvalidHandle;
  ::close(f->fd);
  *f = {};
  return DosError::kNone;
}

DosResult DosFiles::Read(std::uint16_t handle, std::span<std::uint8_t> buffer) {
  OpenFile* f = Lookup(handle);
  if (!f) return DosResult::Fail(DosError::kInvalidHandle);
  if (!f->readable) return DosResult::Fail(DosError::kAccessDenied);
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(f->fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosResult::Fail(DosError::kAccessDenied);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return DosResult::Ok(static_cast<std::uint32_t>(done));
}

DosResult DosFiles::Write(std::uint16_t handle, std::span<const std::uint8_t> data) {
  OpenFile* f = Lookup(handle);
  if (!f) return DosResult::Fail(DosError::kInvalidHandle);
  if (!f->writable) return DosResult::Fail(DosError::kAccessDenied);
  if (data.empty()) {
    const off_t here = ::lseek(f->fd, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(f->fd, here) != 0) return DosResult::Fail(DosError::kAccessDenied);
    return DosResult::Ok(0);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(f->fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is a short count without an error, as DOS reports it.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return DosResult::Ok(static_cast<std::uint32_t>(done));
}

DosResult DosFiles::Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
  OpenFile* f = Lookup(handle);
  if (!f) return DosResult::Fail(DosError::kInvalidHandle);
  if (origin > 2) return DosResult::Fail(DosError::kInvalidFunction);
  std::int64_t base = 0;
  if (origin == 1) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (origin == 2) {
    struct stat info {};
    base = ::fstat(f->fd, &info) == 0 ? std::int64_t{info.st_size} : -1;
  }
  const std::int64_t target = base + offset;
  // A position before the start or past 4 GiB cannot be expressed; refuse it and stay put.
  if (base < 0 || target < 0 || target > 0xFFFFFFFFll ||
      ::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    return DosResult::Fail(DosError::kSeekError);
  }
  return DosResult::Ok(static_cast<std::uint32_t>(target));
}

DosError DosFiles::Delete(std::string_view name) {
  std::filesystem::path path;
  if (const DosError e = ExistingPathFor(name, path); e != DosError::kNone) return e;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return FromErrno(errno, DosError::kFileNotFound);
  if (S_ISDIR(info.st_mode)) return DosError::kAccessDenied;
  if (IsSpecial(info)) return DosError::kFileNotFound;
  if (::unlink(path.c_str()) != 0) return FromErrno(errno, DosError::kFileNotFound);
  return DosError::kNone;
}

DosError DosFiles::Rename(std::string_view from, std::string_view to) {
  std::filesystem::path source;
  std::filesystem::path target;
  if (const DosError e = ExistingPathFor(from, source); e != DosError::kNone) return e;
  if (const DosError e = ExistingPathFor(to, target); e != DosError::kNone) return e;
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) return FromErrno(errno, DosError::kFileNotFound);
  if (IsSpecial(info)) return DosError::kFileNotFound;
  // DOS never replaces an existing file by renaming.
  if (::lstat(target.c_str(), &info) == 0) return DosError::kAccessDenied;
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return FromErrno(errno, DosError::kFileNotFound);
  }
  return DosError::kNone;
}

}  // namespace tidemark::platform
