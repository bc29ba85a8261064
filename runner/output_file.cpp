/*
 * Gives output a descriptor that is either a new temporary file or an existing stream. The
 * constructor chooses between them, Write may then run repeatedly, and Commit finishes the job; an
 * empty temporary_ marks the in-place case throughout. Errors pass through Fail, which discards
 * the temporary and its PendingFiles entry before throwing.
 */
#include "runner/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runner/exit_status.h"

namespace tidemark::runner {

void PendingFiles::Add(const std::string& path) {
  std::lock_guard lock(mutex_);
  paths_.push_back(path);
}

void PendingFiles::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

// Commit renames before it calls Remove, so a listed name may already be gone; unlink then fails
// and the result is ignored.
void PendingFiles::RemoveAll() {
  std::lock_guard lock(mutex_);
  for (const std::string& path : paths_) ::unlink(path.c_str());
  paths_.clear();
}

OutputFile::OutputFile(std::string target, std::string option, PendingFiles& pending)
    : target_(std::move(target)), option_(std::move(option)), pending_(pending) {
  struct stat info {};
  std::string final_path = target_;
  // stat follows links, so a missing target and a dangling link both skip this block, and the
  // final rename replaces such a link itself.
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail("create", EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A device or FIFO (/dev/stdout, a pipe) is a stream: written in place, never
      // replaced; a FIFO nobody reads is refused rather than waited on.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      // Blocking mode is restored once the open has succeeded; otherwise a slow reader would make
      // Write fail with EAGAIN.
      if (fd_ < 0 || ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
        Fail("create", errno);
      }
      return;
    }
    // Through a link to a file: the file is what gets replaced, the link stays.
    std::error_code ec;
    const auto real = std::filesystem::canonical(target_, ec);
    if (!ec) final_path = real.string();
  }
  renameTo_ = final_path;
  // A name of our own beside the target, made exclusively: never an existing file or link.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    // For target a.png and process 1234 the names run from a.png.tmp1234-0 to a.png.tmp1234-99.
    temporary_ = final_path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 99)) {
      // Cleared first so that Discard cannot unlink a file this object did not create.
      temporary_.clear();
      Fail("create", errno);
    }
  }
  pending_.Add(temporary_);
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  pending_.Remove(temporary_);
  temporary_.clear();
}

// Cleans up itself because a throw from the constructor skips the destructor. The error arrives by
// value, so the calls in Discard cannot overwrite it.
void OutputFile::Fail(const char* what, int error) {
  Discard();
  throw HostFailure(option_ + ": cannot " + what + " '" + target_ + "': " + std::strerror(error));
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) Fail("write", EBADF);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is reported as a full disk, since retrying it could loop forever.
    if (n <= 0) Fail("write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

void OutputFile::Commit() {
  if (fd_ < 0) Fail("write", EBADF);
  const int fd = fd_;
  // Given up before close, so that Discard cannot close the same number again after a failure.
  fd_ = -1;
  if (::close(fd) != 0) Fail("write", errno);
  if (temporary_.empty()) return;  // written in place
  if (::rename(temporary_.c_str(), renameTo_.c_str()) != 0) Fail("write", errno);
  pending_.Remove(temporary_);
  temporary_.clear();
}

void WriteOutputFile(const std::string& target, const std::string& option,
                     std::span<const std::uint8_t> bytes, PendingFiles& pending) {
  OutputFile file(target, option, pending);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tidemark::runner
