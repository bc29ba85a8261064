// Files a run writes for the user (--shot, --log): written under a temporary name beside
// the target and renamed onto it once complete, so a write that fails, or a run ended from
// outside, never leaves a partial file under the final name. A target that is a device or
// FIFO (/dev/stdout) is written in place; one that is a link to a file replaces that file.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tidemark::runner {

// The temporary names now being written, so a run ended from outside its loop (by the
// watcher thread) can take them away.
class PendingFiles {
 public:
  void Add(const std::string& path);
  void Remove(const std::string& path);
  // Unlinks every temporary file still pending; callable from any thread.
  void RemoveAll();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

class OutputFile {
 public:
  // Creates the temporary file; throws HostFailure ("--shot: cannot create 'x.png': ...").
  // `option` names the option the target came from.
  OutputFile(std::string target, std::string option, PendingFiles& pending);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws HostFailure naming the target and the reason.
  void Write(std::span<const std::uint8_t> bytes);
  // Closes the file and renames it onto the target; throws HostFailure.
  void Commit();
  const std::string& target() const { return target_; }

 private:
  [[noreturn]] void Fail(const char* what, int error);
  void Discard();

  std::string target_;
  std::string option_;
  std::string temporary_;  // empty when written in place
  std::string renameTo_;   // the target, or the file a link at the target points to
  PendingFiles& pending_;
  int fd_ = -1;
};

// The whole of `bytes` to `target`, through a temporary name.
void WriteOutputFile(const std::string& target, const std::string& option,
                     std::span<const std::uint8_t> bytes, PendingFiles& pending);

}  // namespace tidemark::runner
