// Writes the fuzz targets' seed corpora under the directory given: module_fuzz/ (modules
// built from text with the player tests' builder), environment_fuzz/ (host environments,
// one string a line), cache_fuzz/ (cache cases in the layout cache_fuzz.cpp reads),
// picture_fuzz/ (the embedded pack's records and a few small hand-made ones) and
// object_fuzz/ (3D object descriptions).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/assets.h"
#include "tests/support/module_builder.h"
#include "tests/support/object_bytes.h"
#include "video/picture_pack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using tidemark::testing::BuildModule;
using tidemark::testing::ModuleSpec;

bool Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

std::vector<Bytes> Modules() {
  std::vector<Bytes> out;
  ModuleSpec effects;
  effects.samples[1] = {64, 0, 48, 16, 32};
  effects.samples[2] = {200, 3, 64, 0, 0};
  effects.patterns = {{"C-2 01 C20 | E-2 02 037 | --- .. ... | G-2 01 A04",
                       "--- .. 103 | --- .. 203 | C-3 02 305 | --- .. 447",
                       "--- .. 502 | --- .. 602 | --- .. 734 | D-2 01 902",
                       "--- .. E11 | --- .. E60 | --- .. E62 | --- .. E91",
                       "--- .. EC2 | C-2 01 ED1 | --- .. EE2 | --- .. F06",
                       "--- .. F7D | --- .. EA1 | --- .. EB1 | --- .. 800",
                       "--- .. B00 | --- .. D10"}};
  out.push_back(BuildModule(effects));

  ModuleSpec eight;
  eight.tag = "8CHN";
  eight.channels = 8;
  eight.songLength = 3;
  eight.orders = {0, 1, 0};
  eight.samples[1] = {32, 0, 64, 0, 0};
  eight.samples[31] = {100, 15, 20, 10, 80};
  eight.patterns = {{"C-1 01 ... | D-1 31 ... | E-1 01 ... | F-1 31 ... | G-1 01 ... | A-1 31 "
                     "... | B-1 01 ... | C-2 31 ..."},
                    {"--- .. B00 | --- .. D05 | C-4 01 F01"}};
  out.push_back(BuildModule(eight));

  ModuleSpec six;
  six.tag = "6CHN";
  six.channels = 6;
  six.samples[3] = {48, 0, 64, 0, 48};
  six.patterns = {{"C-2 03 ... | --- .. ... | --- .. ... | --- .. ... | --- .. ... | C-3 03 C10"}};
  out.push_back(BuildModule(six));

  ModuleSpec jumps;
  jumps.tag = "FLT4";
  jumps.songLength = 4;
  jumps.restart = 1;
  jumps.orders = {0, 1, 2, 1};
  jumps.samples[5] = {16, 8, 64, 0, 16};
  jumps.patterns = {
      {"C-2 05 E60", "--- .. E62", "--- .. D32"}, {"A-3 05 B03", "--- .. ..."}, {"B-4 05 F00"}};
  out.push_back(BuildModule(jumps));

  out.push_back(BuildModule(ModuleSpec{}));  // one empty pattern, no samples
  out.push_back(BuildModule(tidemark::testing::EveryEffectModule()));

  // A larger image (about 26 KB): eight patterns of eight channels and four looped samples,
  // so the fuzzer starts with lengths well past the smaller seeds.
  ModuleSpec large;
  large.tag = "8CHN";
  large.channels = 8;
  large.songLength = 10;
  large.orders = {0, 1, 2, 3, 4, 5, 6, 7, 3, 1};
  for (int s = 1; s <= 4; ++s) {
    large.samples[s] = {static_cast<std::uint32_t>(1024 + 512 * s), static_cast<std::uint8_t>(s),
                        static_cast<std::uint8_t>(16 * s), 256, 512};
  }
  large.patterns.clear();
  for (int p = 0; p < 8; ++p) {
    const std::string note = std::string(1, static_cast<char>('C' + p % 5)) + "-" +
                             std::to_string(1 + p % 3);
    large.patterns.push_back({note + " 01 C30 | " + note + " 02 ... | --- .. 310 | " + note +
                                  " 03 A02 | " + note + " 04 ... | --- .. 401 | --- .. ... | " +
                                  note + " 01 E92",
                              "--- .. ... | --- .. 104 | --- .. ... | --- .. 204"});
  }
  out.push_back(BuildModule(large));
  return out;
}

const char* const kEnvironments[] = {
    "PATH=C:\\DOS\nULTRASND=240,3,3,5,5\nTEMP=C:\\TEMP",
    "BLASTER=A220 I5 D1 H5 T6\nCOMSPEC=C:\\COMMAND.COM",
    "ULTRASND=2A0,1,1,11,7\nBLASTER=A240 I7 D3",
    "BLASTER=A2\n\nULTRASND=",
    "",
};

Bytes CacheCase(std::uint8_t mode, std::initializer_list<std::uint8_t> header,
                const std::string& content) {
  Bytes b{mode};
  b.insert(b.end(), header);
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

std::vector<Bytes> CacheCases() {
  return {
      // One file: exact size, short, long, a directory, absent.
      CacheCase(0, {0x20, 0x00, 1, 0x00, 0x20, 0x00}, "tidemark"),
      CacheCase(0, {0x01, 0x00, 1, 0x00, 0x00, 0xFF}, "short"),
      CacheCase(0, {0x00, 0x10, 1, 0x01, 0x00, 0x00}, "long"),
      CacheCase(0, {0x00, 0x40, 2, 0x00, 0x00, 0x40}, ""),
      CacheCase(0, {0xFF, 0xFF, 0, 0x00, 0x00, 0x00}, ""),
      // The colour tables: both trusted, both foreign, one missing and one a directory.
      CacheCase(1, {1, 0x00, 0x20, 0x00, 1, 0x00, 0xFF, 0xFF}, "shade and blend"),
      CacheCase(1, {1, 0x00, 0x20, 0x01, 1, 0x01, 0x00, 0x00}, "x"),
      CacheCase(1, {0, 0x00, 0x00, 0x00, 2, 0x00, 0x00, 0x00}, ""),
  };
}

std::vector<Bytes> PictureRecords() {
  std::vector<Bytes> out;
  for (std::size_t page = 0; page < tidemark::video::kPageCount; ++page) {
    const auto record = tidemark::video::LocateRecord(tidemark::data::kPicturePack, page);
    out.emplace_back(record.begin(), record.end());
  }
  // A literal and a length-9 match of distance 1, with produce counts 10 and 5; a first
  // token that is a match; a stream cut short.
  out.push_back({12, 0, 0, 0, 58, 0, 0, 0, 0x00, 0x78, 'x', 0xFF});
  out.push_back({12, 0, 0, 0, 53, 0, 0, 0, 0x00, 0x78, 'x', 0xFF});
  out.push_back({11, 0, 0, 0, 52, 0, 0, 0, 0x80, 0x00, 0xFF});
  out.push_back({12, 0, 0, 0, 148, 0, 0, 0, 0x00, 0x00, 'a', 'b'});
  return out;
}

// The built-in object's description, a small box, and one file for each limit the
// reader enforces.
std::vector<Bytes> Objects() {
  const auto& table = tidemark::data::kObjectTable;
  std::vector<Bytes> out = {Bytes(table.begin() + 8, table.end()), tidemark::scene3d::testing::Box().Bytes()};
  for (auto& bad : tidemark::scene3d::testing::BadObjects()) out.push_back(std::move(bad.bytes));
  return out;
}

// The directory holds exactly these seeds afterwards (a fuzzer pointed at it alone writes
// its new inputs there).
bool WriteCorpus(const fs::path& dir, const std::vector<Bytes>& seeds) {
  std::error_code error;
  fs::remove_all(dir, error);
  fs::create_directories(dir);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (!Write(dir / ("seed-" + std::to_string(i)), seeds[i])) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<Bytes> environments;
  for (const char* e : kEnvironments) environments.push_back(Text(e));
  Bytes odd = Text("ULTRASND=22");
  odd.push_back(0);  // a 0 byte inside a host string, then a byte 1
  odd.push_back(1);
  odd.push_back('0');
  environments.push_back(odd);
  const bool ok = WriteCorpus(root / "module_fuzz", Modules()) &&
                  WriteCorpus(root / "environment_fuzz", environments) &&
                  WriteCorpus(root / "cache_fuzz", CacheCases()) &&
                  WriteCorpus(root / "picture_fuzz", PictureRecords()) &&
                  WriteCorpus(root / "object_fuzz", Objects());
  if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write under %s\n", argv[1]);
  return ok ? 0 : 1;
}
