// Fuzzes the cache files with whatever a previous run, another program or a damaged disk
// may have left in the current directory, through the emulated DOS over a real host
// directory. Input layout:
//   byte 0        bit 0 clear: one file "C" through CacheFiles::LoadOrCompute, for a
//                 table of the size in bytes 1-2 (big-endian);
//                 bit 0 set: the colour tables' files "C" and "B" through BuildColourTables
//   then per file  one byte of kind (modulo 3: absent, a file, a directory of that name),
//                 three bytes of size (big-endian, modulo 256 KiB)
//   the rest       the files' bytes, repeated as far as each size needs
// A file is trusted exactly when it is a file of the table's size; otherwise the table is
// computed and the file rewritten, and no temporary file is ever left behind.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/services/dos.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fake_host.h"
#include "video/cache_file.h"
#include "video/colour_tables.h"

namespace tidemark::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr platform::FarPtr kBuffer{0, 0x2000};  // the table's block, also the ShadeTable
constexpr platform::FarPtr kSecond{0, 0x3000};  // names, or the FrameBuffer
constexpr std::uint32_t kSizeModulo = 1u << 18;

enum class Kind : std::uint8_t { kAbsent, kFile, kDirectory };

struct FileSpec {
  char name;
  Kind kind = Kind::kAbsent;
  Bytes bytes;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | (at_ < size_ ? data_[at_++] : 0);
    return v;
  }
  // Header of one file; its bytes come from the rest once every header is read.
  FileSpec Header(char name, std::uint32_t& size) {
    FileSpec f{name, Kind::kAbsent, {}};
    f.kind = static_cast<Kind>(Take(1) % 3);
    size = Take(3) % kSizeModulo;
    return f;
  }
  void Fill(FileSpec& f, std::uint32_t size, std::size_t phase) const {
    f.bytes.assign(size, 0);
    const std::size_t rest = size_ - std::min(at_, size_);
    if (rest == 0 || size == 0) return;
    // Byte i is the rest's byte (i + phase) % rest: one turn of the rest, then copies of
    // what is filled, doubling (the filled part stays a whole number of turns).
    const std::size_t from = phase % rest;
    const std::size_t turn = std::min<std::size_t>(rest, size);
    const std::size_t head = std::min(rest - from, turn);
    std::memcpy(f.bytes.data(), data_ + at_ + from, head);
    std::memcpy(f.bytes.data() + head, data_ + at_, turn - head);
    for (std::size_t filled = turn; filled < size;) {
      const std::size_t n = std::min<std::size_t>(filled, size - filled);
      std::memcpy(f.bytes.data() + filled, f.bytes.data(), n);
      filled += n;
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Where the directory goes: TMPDIR when set, else shared memory where the system has it
// (every input writes and removes files of up to 256 KiB, which a disk makes the most of
// the cost), else the system's temporary directory.
fs::path ScratchRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  std::error_code ignored;
  if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

// The emulated PC and DOS, reused: one current directory per fuzzing process.
struct Rig {
  Rig() { fs::create_directories(directory); }
  ~Rig() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
  fs::path directory =
      ScratchRoot() / ("tidemark-cache-fuzz-" + std::to_string(::getpid()));
  testing::FakeHost host;
  platform::Machine machine{host, platform::CpuModel::k386, 0};
  platform::Dos dos{machine, platform::DosConfig{{}, {}, directory}};
};

void Place(const Rig& rig, const FileSpec& f) {
  const fs::path path = rig.directory / std::string(1, f.name);
  if (f.kind == Kind::kDirectory) fs::create_directory(path);
  if (f.kind != Kind::kFile) return;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.bytes.data()),
            static_cast<std::streamsize>(f.bytes.size()));
}

Bytes Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(in.gcount() == static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Bytes Memory(Rig& rig, platform::FarPtr at, std::size_t size) {
  const auto b = rig.machine.memory().Bytes(at.Linear(), static_cast<std::uint32_t>(size));
  return {b.begin(), b.end()};
}

bool Trusted(const FileSpec& f, std::size_t size) {
  return f.kind == Kind::kFile && f.bytes.size() == size;
}

// After the run: a directory stays one, a file holds `want`; nothing else is left.
struct Expected {
  const FileSpec& spec;
  const Bytes& bytes;  // what a regular file of that name holds
};

void CheckDirectory(const Rig& rig, std::initializer_list<Expected> files) {
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(rig.directory)) {
    ++entries;
    const std::string name = entry.path().filename().string();
    const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) {
      return name == std::string(1, f.spec.name);
    });
    FUZZ_CHECK(it != files.end());  // no temporary or stray file
    if (it->spec.kind == Kind::kDirectory) {
      FUZZ_CHECK(entry.is_directory());
    } else {
      FUZZ_CHECK(entry.is_regular_file() && Contents(entry.path()) == it->bytes);
    }
  }
  // A regular file is always there afterwards; a directory in its place stays.
  FUZZ_CHECK(entries == files.size());
}

void OneFile(Rig& rig, Input& in) {
  const auto size = static_cast<std::uint16_t>(in.Take(2));
  std::uint32_t file_size = 0;
  FileSpec c = in.Header('C', file_size);
  in.Fill(c, file_size, 0);
  Place(rig, c);

  Bytes computed(size);
  for (std::size_t i = 0; i < size; ++i) computed[i] = static_cast<std::uint8_t>(i * 13 + 5);
  auto buffer = rig.machine.memory().Bytes(kBuffer.Linear(), size);
  std::fill(buffer.begin(), buffer.end(), 0xA5);
  int computes = 0;
  video::CacheFiles files(rig.machine, kSecond);
  files.LoadOrCompute({'C', kBuffer, size}, [&] {
    ++computes;
    std::copy(computed.begin(), computed.end(), buffer.begin());
  });

  const bool trusted = Trusted(c, size);
  FUZZ_CHECK(computes == (trusted ? 0 : 1));
  const Bytes table = Memory(rig, kBuffer, size);
  FUZZ_CHECK(table == (trusted ? c.bytes : computed));
  CheckDirectory(rig, {{c, table}});
}

struct Tables {
  Bytes shade = Bytes(video::kShadeTableBytes);
  Bytes blend = Bytes(video::kBlendTableBytes);
};

const Tables& Computed() {
  static const Tables t = [] {
    Tables t;
    const video::NearestColourSearch search(video::BasePalette());
    video::ComputeShadeTable(search, video::BasePalette(),
                             std::span<std::uint8_t, video::kShadeTableBytes>(t.shade));
    video::ComputeBlendTable(search, video::BasePalette(),
                             std::span<std::uint8_t, video::kBlendTableBytes>(t.blend));
    return t;
  }();
  return t;
}

void ColourTables(Rig& rig, Input& in) {
  std::uint32_t c_size = 0;
  std::uint32_t b_size = 0;
  FileSpec c = in.Header('C', c_size);
  FileSpec b = in.Header('B', b_size);
  in.Fill(c, c_size, 0);
  in.Fill(b, b_size, 1);
  Place(rig, c);
  Place(rig, b);

  Bytes palette(video::kPaletteBytes);
  Bytes blend(video::kBlendTableBytes, 0xEE);
  video::BuildColourTables(
      rig.machine, {std::span<std::uint8_t, video::kPaletteBytes>(palette),
                    std::span<std::uint8_t, video::kBlendTableBytes>(blend), kBuffer, kSecond});

  const auto base = video::BasePalette();
  FUZZ_CHECK(std::equal(base.begin(), base.end(), palette.begin()));
  const Bytes shade = Memory(rig, kBuffer, video::kShadeTableBytes);
  FUZZ_CHECK(shade == (Trusted(c, video::kShadeTableBytes) ? c.bytes : Computed().shade));
  const Bytes blend_file(blend.begin(), blend.begin() + video::kBlendFileBytes);
  if (Trusted(b, video::kBlendFileBytes)) {
    FUZZ_CHECK(blend_file == b.bytes);
    FUZZ_CHECK(blend.back() == Computed().blend.back());
  } else {
    FUZZ_CHECK(blend == Computed().blend);
  }
  CheckDirectory(rig, {{c, shade}, {b, blend_file}});
}

}  // namespace
}  // namespace tidemark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tidemark;
  static fuzz::Rig rig;
  for (const auto& entry : fuzz::fs::directory_iterator(rig.directory)) {
    fuzz::fs::remove_all(entry.path());
  }
  fuzz::Input in(data, size);
  if (in.Take(1) & 1) {
    fuzz::ColourTables(rig, in);
  } else {
    fuzz::OneFile(rig, in);
  }
  return 0;
}
