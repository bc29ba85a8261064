/*
 * Drives the emulated DOS services as a program would: load registers, raise interrupt 0x21, then
 * check the returned registers, the emulated memory, the fake console or the files in a temporary
 * host directory. The fixture builds a Dos on a Machine, and its helpers put strings and buffers
 * into a scratch segment inside the program's memory before a call. That segment is shared: names
 * go to offset 0xF000, a rename target to 0xF800 and data mostly to 0, so a later helper call can
 * overwrite what an earlier one placed. Failed calls set carry and leave an error code in AX.
 */
#include "platform/services/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "tests/support/fake_host.h"

namespace tidemark::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDirectory {
 public:
  // Process id and test name keep runs side by side apart, and the first remove_all clears what a
  // killed run with the same id left behind. gtest knows a current test only while one runs, so
  // this must be built inside a test or its fixture.
  TempDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("tidemark_dos_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDirectory() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so an empty result does not show that the
// file exists.
std::string HostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DosTest : public ::testing::Test {
 protected:
  DosTest() { Start({}); }

  // Replaces the Dos on the same machine. The old one is destroyed first, so the two never exist
  // together, and an empty directory in the configuration becomes the test's own. scratch is
  // computed anew because the program prefix can move with the size of the environment; it lies
  // 0x100 paragraphs, 4096 bytes, above the prefix.
  void Start(DosConfig config) {
    dos.reset();
    if (config.directory.empty()) config.directory = dir.path();
    dos = std::make_unique<Dos>(machine, std::move(config));
    scratch = static_cast<std::uint16_t>(dos->psp_segment() + 0x100);
  }

  Regs Call(std::uint8_t function, Regs regs = {}) {
    regs.set_ah(function);
    machine.Int(0x21, regs);
    return regs;
  }

  // Puts bytes at scratch:offset; returns regs with DS:DX pointing at them.
  Regs At(std::string_view bytes, std::uint16_t offset = 0) {
    // The linear address runs on past offset 0xFFFF instead of wrapping, so bytes beyond the
    // segment's end land behind it and not at offset 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      machine.memory().Write8(scratch * 16u + offset + static_cast<std::uint32_t>(i),
                              static_cast<std::uint8_t>(bytes[i]));
    }
    Regs regs;
    regs.ds = scratch;
    regs.set_dx(offset);
    return regs;
  }

  // Adds the zero that ends a DOS name. The buffer holds one name at a time; the next call
  // overwrites it.
  Regs Name(std::string_view name) { return At(std::string(name) + '\0', 0xF000); }

  std::uint16_t Create(std::string_view name) {
    const Regs r = Call(0x3C, Name(name));
    EXPECT_FALSE(r.carry) << name;
    return r.ax();
  }

  std::uint16_t Open(std::string_view name, std::uint8_t mode) {
    Regs regs = Name(name);
    regs.set_al(mode);
    const Regs r = Call(0x3D, regs);
    EXPECT_FALSE(r.carry) << name << " error " << r.ax();
    return r.ax();
  }

  // Read (0x3F) and write (0x40) take the same registers: handle in BX, count in CX, buffer in
  // DS:DX. On success AX holds the number of bytes moved.
  Regs Transfer(std::uint8_t function, std::uint16_t handle, std::uint16_t count,
                std::uint16_t offset = 0) {
    Regs regs;
    regs.ds = scratch;
    regs.set_dx(offset);
    regs.set_bx(handle);
    regs.set_cx(count);
    return Call(function, regs);
  }

  // The signed offset travels as two halves in CX:DX: -69990 is 0xFFFEEE9A, so CX gets 0xFFFE and
  // DX 0xEE9A. Origin 0 counts from the start, 1 from the position, 2 from the end.
  Regs Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
    Regs regs;
    regs.set_al(origin);
    regs.set_bx(handle);
    regs.set_cx(static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16));
    regs.set_dx(static_cast<std::uint16_t>(offset));
    return Call(0x42, regs);
  }

  // Both names must be in memory at once, so the new one goes 2048 bytes above the old, with ES:DI
  // pointing at it.
  Regs Rename(std::string_view from, std::string_view to) {
    Regs regs = Name(from);
    At(std::string(to) + '\0', 0xF800);
    regs.es = scratch;
    regs.set_di(0xF800);
    return Call(0x56, regs);
  }

  std::uint8_t Byte(std::uint16_t segment, std::uint32_t offset) {
    return machine.memory().Read8(segment * 16u + offset);
  }

  // Members are destroyed in reverse order: the Dos goes before the machine it uses, and the
  // directory after both.
  TempDirectory dir;
  testing::FakeHost host;
  Machine machine{host, CpuModel::k386, 0};
  std::unique_ptr<Dos> dos;
  std::uint16_t scratch = 0;
};

// --- Console ----------------------------------------------------------------------------

TEST_F(DosTest, PrintStringWritesBytesUpToTheDollarUnchanged) {
  const struct {
    std::string memory;
    std::string printed;
  } cases[] = {
      {"Brak XMS\x07\x0A\x0D$", "Brak XMS\x07\x0A\x0D"},
      {"$after", ""},
      {"\xDB\xDC\xDF\xDD\xDE\x0A\x0D$$", "\xDB\xDC\xDF\xDD\xDE\x0A\x0D"},
      {std::string("a\0b$", 4), std::string("a\0b", 3)},  // 0 does not end a "$" string
  };
  for (const auto& c : cases) {
    host.console.clear();
    Call(0x09, At(c.memory));
    EXPECT_EQ(host.console, c.printed) << c.memory;
  }
}

TEST_F(DosTest, PrintStringWrapsItsOffsetInsideTheSegment) {
  // The string lies across the segment's end: "ab" in the last two bytes, "c$" at offset 0.
  // Reading on at linear address scratch * 16 + 0x10000 would miss the rest.
  At("ab", 0xFFFE);
  At("c$", 0);
  Regs regs;
  regs.ds = scratch;
  regs.set_dx(0xFFFE);
  Call(0x09, regs);
  EXPECT_EQ(host.console, "abc");
}

// --- Keyboard ---------------------------------------------------------------------------

TEST_F(DosTest, ReadKeyGivesAsciiAndAnExtendedKeyAsZeroThenItsScanCode) {
  // BIOS keys as INT 16h AH=00h gives them: scan code in AH, character in AL.
  std::deque<std::uint16_t> keys = {0x1E61, 0x4B00, 0x1C0D, 0x5000};
  int bios_calls = 0;
  // The handler stands in for the BIOS and holds references to this test's locals, so it must not
  // be called after the test body ends.
  machine.SetVector(0x16, machine.routines().Add("test int 16h", [&](Regs& r) {
    ASSERT_EQ(r.ah(), 0x00);
    ++bios_calls;
    r.set_ax(keys.front());
    keys.pop_front();
  }));
  std::vector<std::uint8_t> got;
  // Six DOS reads use up four BIOS keys: 0x4B00 and 0x5000 have a character of 0, so each gives 0
  // and then, without another BIOS call, its scan code.
  for (int i = 0; i < 6; ++i) got.push_back(Call(0x07).al());
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0x61, 0x00, 0x4B, 0x0D, 0x00, 0x50}));
  EXPECT_EQ(bios_calls, 4);
}

// --- Files ------------------------------------------------------------------------------

TEST_F(DosTest, CacheFileRoundTripThroughCreateWriteSeekReadClose) {
  const std::uint16_t h = Create("C");
  EXPECT_GE(h, 5);
  std::string table(0xFFFF, '\0');
  // The i / 256 term keeps the pattern from repeating every 256 bytes, so data taken from the
  // wrong place can show.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i * 7 + i / 256);
  // The data covers the name buffer at 0xF000 as well, so the file has to be created before this.
  At(table);
  EXPECT_EQ(Transfer(0x40, h, 0xFFFF).ax(), 0xFFFF);
  EXPECT_EQ(Transfer(0x40, h, 4465).ax(), 4465);  // 70,000 bytes in all

  const Regs end = Seek(h, 2, 0);
  EXPECT_FALSE(end.carry);
  EXPECT_EQ((std::uint32_t{end.dx()} << 16) | end.ax(), 70000u);
  const Regs back = Seek(h, 1, -69990);
  EXPECT_EQ((std::uint32_t{back.dx()} << 16) | back.ax(), 10u);
  // Marks the buffer, which still holds table bytes, so that the values below can only come from
  // the read.
  At(std::string(16, '\xAA'), 0x8000);
  EXPECT_EQ(Transfer(0x3F, h, 16, 0x8000).ax(), 16);
  EXPECT_EQ(Byte(scratch, 0x8000), static_cast<std::uint8_t>(table[10]));
  EXPECT_EQ(Byte(scratch, 0x800F), static_cast<std::uint8_t>(table[25]));
  EXPECT_FALSE(Seek(h, 0, 69995).carry);
  EXPECT_EQ(Transfer(0x3F, h, 100, 0x8000).ax(), 5);  // short read at the end, no error
  Regs close;
  close.set_bx(h);
  EXPECT_FALSE(Call(0x3E, close).carry);

  EXPECT_EQ(HostFile(dir.path() / "C"), table + table.substr(0, 4465));
}

TEST_F(DosTest, TransferWrapsItsOffsetInsideTheSegment) {
  const std::uint16_t h = Create("W");
  // Eight bytes fit below the segment's end; At puts "89ABCDEF" behind it, where a transfer that
  // fails to wrap would find them. The right answer takes "ghijklmn" from offset 0 instead.
  At("0123456789ABCDEF", 0xFFF8);
  At("ghijklmnopqrstuv", 0x0000);
  EXPECT_EQ(Transfer(0x40, h, 16, 0xFFF8).ax(), 16);
  // The file is still open, so written bytes must reach the host without waiting for a close.
  EXPECT_EQ(HostFile(dir.path() / "W"), "01234567ghijklmn");
}

TEST_F(DosTest, WriteOfNoBytesCutsTheFileAtThePosition) {
  std::ofstream(dir.path() / "B", std::ios::binary) << "0123456789";
  const std::uint16_t h = Open("B", 2);
  Seek(h, 0, 4);
  // A count of 0 is no empty write in DOS: it sets the file's length to the position, here 4.
  EXPECT_FALSE(Transfer(0x40, h, 0).carry);
  EXPECT_EQ(HostFile(dir.path() / "B"), "0123");
}

TEST_F(DosTest, TemporaryFileIsRenamedOverADeletedOne) {
  std::ofstream(dir.path() / "1", std::ios::binary) << "stale";
  const std::uint16_t h = Create("1.TMP");
  At("fresh");
  Transfer(0x40, h, 5);
  Regs close;
  close.set_bx(h);
  Call(0x3E, close);

  const Regs onto_existing = Rename("1.TMP", "1");
  EXPECT_TRUE(onto_existing.carry);  // DOS never replaces a file by renaming
  EXPECT_EQ(onto_existing.ax(), 5);
  EXPECT_FALSE(Call(0x41, Name("1")).carry);
  EXPECT_FALSE(Rename("1.TMP", "1").carry);
  EXPECT_EQ(HostFile(dir.path() / "1"), "fresh");
  EXPECT_FALSE(fs::exists(dir.path() / "1.TMP"));
}

// The cache's temporary names are known in advance, so anyone who can write the directory
// can plant one. Create removes only a stale regular file and makes its own afresh; a link
// (even one that dangles), a directory or a FIFO refuses it and is left alone, and the
// file a link points at, outside the directory, is never touched.
TEST_F(DosTest, CreateNeverWritesThroughWhatIsInTheWay) {
  const fs::path outside = dir.path().parent_path() / (dir.path().filename().string() + "_outside");
  std::ofstream(outside, std::ios::binary) << "precious";
  const fs::path nowhere = dir.path().parent_path() / (dir.path().filename().string() + "_nowhere");
  fs::remove(nowhere);
  fs::create_symlink(outside, dir.path() / "C.TMP");
  fs::create_symlink(nowhere, dir.path() / "B.TMP");
  fs::create_directory(dir.path() / "1.TMP");
  ASSERT_EQ(::mkfifo((dir.path() / "2.TMP").c_str(), 0644), 0);
  for (const char* name : {"C.TMP", "c.tmp", "B.TMP", "1.TMP", "2.TMP"}) {
    const Regs r = Call(0x3C, Name(name));
    EXPECT_TRUE(r.carry) << name;
    EXPECT_EQ(r.ax(), 5) << name;
  }
  EXPECT_EQ(HostFile(outside), "precious");
  // symlink_status looks at the path itself; a file here would mean that the dangling link was
  // followed and its target created.
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "C.TMP"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "B.TMP"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "1.TMP"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "2.TMP"));

  // A hard link is a regular file: its name is removed and a new file made, so the file it
  // shares stays as it was.
  fs::create_hard_link(outside, dir.path() / "H.TMP");
  const std::uint16_t h = Create("H.TMP");
  At("table");
  EXPECT_EQ(Transfer(0x40, h, 5).ax(), 5);
  EXPECT_EQ(HostFile(dir.path() / "H.TMP"), "table");
  EXPECT_EQ(HostFile(outside), "precious");
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
  fs::remove(outside);
}

TEST_F(DosTest, NamesMatchExistingFilesIgnoringCase) {
  std::ofstream(dir.path() / "myobj.3d", std::ios::binary) << "obj";
  const std::uint16_t h = Open("MYOBJ.3D", 0);
  EXPECT_EQ(Transfer(0x3F, h, 10).ax(), 3);
}

// A DOS call that has to fail: what it was, the registers it returned, the error code due.
struct FailedCall {
  const char* what;
  Regs result;
  std::uint16_t error;
};

// Checks calls that have already been made; each case keeps only the registers, so the shared name
// buffer may be reused between cases.
void ExpectFailures(std::span<const FailedCall> calls) {
  for (const FailedCall& c : calls) {
    EXPECT_TRUE(c.result.carry) << c.what;
    EXPECT_EQ(c.result.ax(), c.error) << c.what;
  }
}

TEST_F(DosTest, FileErrorsCarryTheDosCode) {
  std::ofstream(dir.path() / "RO", std::ios::binary) << "x";
  fs::create_directory(dir.path() / "SUB");
  const std::uint16_t reading = Open("RO", 0);
  const std::uint16_t writing = Open("RO", 1);
  // The calls run in the order of the list, as a braced list is evaluated left to right. The two
  // opens took handles 5 and 6, so 7, 12 and 19 are free entries and 200 lies beyond the table.
  // The codes are those of DOS: 1 invalid function, 2 file not found, 3 path not found, 5 access
  // denied, 6 invalid handle, 12 invalid access mode, 25 seek error.
  const FailedCall cases[] = {
      {"open missing", Call(0x3D, Name("NONE")), 2},
      {"open empty name", Call(0x3D, Name("")), 2},
      {"open a directory", Call(0x3D, Name("SUB")), 5},
      {"delete missing", Call(0x41, Name("NONE")), 2},
      {"delete a directory", Call(0x41, Name("SUB")), 5},
      {"rename missing", Rename("NONE", "X"), 2},
      {"read bad handle", Transfer(0x3F, 19, 1), 6},
      {"read standard input", Transfer(0x3F, 0, 1), 6},
      {"write bad handle", Transfer(0x40, 200, 1), 6},
      {"seek bad handle", Seek(7, 0, 0), 6},
      {"close bad handle",
       [&] {
         Regs r;
         r.set_bx(12);
         return Call(0x3E, r);
       }(),
       6},
      {"read write-only", Transfer(0x3F, writing, 1), 5},
      {"write read-only", Transfer(0x40, reading, 1), 5},
      {"seek before start", Seek(reading, 1, -1), 25},
      {"seek origin 3", Seek(reading, 3, 0), 1},
      {"open access 3",
       [&] {
         Regs r = Name("RO");
         r.set_al(3);
         return Call(0x3D, r);
       }(),
       12},
      {"name without end", Call(0x3D, At(std::string(200, 'N'))), 3},
  };
  ExpectFailures(cases);
}

TEST_F(DosTest, FifoIsAMissingFileAndIsNeverWaitedOn) {
  ASSERT_EQ(::mkfifo((dir.path() / "C").c_str(), 0644), 0);
  // A blocking open of a FIFO without a writer would never return; end the test instead.
  ::alarm(10);
  // These registers only point at the name buffer. They work in the second case because the first
  // has just put "C" there again.
  Regs write_only = Name("C");
  write_only.set_al(1);
  // Opening, deleting or renaming sees no file at all, code 2, while creating meets something in
  // the way, code 5.
  const FailedCall cases[] = {
      {"open to read", Call(0x3D, Name("C")), 2},
      {"open to write", Call(0x3D, write_only), 2},
      {"open ignoring case", Call(0x3D, Name("c")), 2},
      {"create over it", Call(0x3C, Name("C")), 5},
      {"delete", Call(0x41, Name("C")), 2},
      {"rename", Rename("C", "X"), 2},
  };
  ::alarm(0);
  ExpectFailures(cases);
  EXPECT_TRUE(fs::is_fifo(dir.path() / "C"));
  EXPECT_FALSE(fs::exists(dir.path() / "X"));
}

TEST_F(DosTest, NamesOutsideTheCurrentDirectoryAreRefused) {
  fs::create_directory(dir.path() / "sub");
  std::ofstream(dir.path() / "sub" / "x", std::ios::binary) << "x";
  std::ofstream(dir.path().parent_path() / "tidemark_outside", std::ios::binary) << "x";
  for (const char* name : {"sub/x", "sub\\x", "..", "../tidemark_outside", "..\\x", "C:X", "C:\\X",
                           "/etc/passwd", "A*", "TAB\tX"}) {
    for (const std::uint8_t function : {0x3C, 0x3D, 0x41}) {
      const Regs r = Call(function, Name(name));
      EXPECT_TRUE(r.carry) << name;
      EXPECT_EQ(r.ax(), 3) << name << " function " << int{function};
    }
    // The source exists, so code 3 has to come from the target name.
    EXPECT_EQ(Rename("sub", name).ax(), 3) << name;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / "x"));
  EXPECT_TRUE(fs::exists(dir.path().parent_path() / "tidemark_outside"));
  fs::remove(dir.path().parent_path() / "tidemark_outside");
}

TEST_F(DosTest, HandleTableHoldsFifteenFilesAfterTheStandardFive) {
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i)
    handles.push_back(Create(std::string("F").append(std::to_string(i))));
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  // Entries 5 to 19 are taken now, which fills the table of 20; code 4 means too many open files.
  const Regs full = Call(0x3C, Name("F15"));
  EXPECT_TRUE(full.carry);
  EXPECT_EQ(full.ax(), 4);
  Regs close;
  close.set_bx(9);
  EXPECT_FALSE(Call(0x3E, close).carry);
  EXPECT_EQ(Create("F15"), 9);  // the lowest free entry is reused
}

// --- Memory -----------------------------------------------------------------------------

TEST_F(DosTest, ProgramBlockOwnsAllMemoryUntilShrunkThenPlayersAllocateTheRest) {
  const std::uint16_t psp = Call(0x62).bx();
  Regs ask;
  ask.set_bx(0x0600);  // a 24,576-byte mixing block
  const Regs none = Call(0x48, ask);
  EXPECT_TRUE(none.carry);
  EXPECT_EQ(none.ax(), 8);
  EXPECT_EQ(none.bx(), 0);

  Regs shrink;
  shrink.es = psp;
  shrink.set_bx(0x4E20);
  EXPECT_FALSE(Call(0x4A, shrink).carry);

  // The program's new end is psp + 0x4E20; the paragraph there becomes the free block's header and
  // the remainder is its size.
  const std::uint16_t rest = DosMemory::kEndSegment - (psp + 0x4E20) - 1;
  ask.set_bx(0xFFFF);
  const Regs largest = Call(0x48, ask);
  EXPECT_EQ(largest.ax(), 8);
  EXPECT_EQ(largest.bx(), rest);

  ask.set_bx(0x0600);
  const Regs mix = Call(0x48, ask);
  ASSERT_FALSE(mix.carry);
  EXPECT_EQ(mix.ax(), psp + 0x4E20 + 1);
  EXPECT_EQ(Byte(mix.ax() - 1, 0), 'M');
  EXPECT_EQ(machine.memory().Read16((mix.ax() - 1) * 16u + 1), psp);  // owned by the program

  Regs grow;
  grow.es = mix.ax();
  grow.set_bx(0xFFFF);
  const Regs too_big = Call(0x4A, grow);
  EXPECT_TRUE(too_big.carry);
  EXPECT_EQ(too_big.ax(), 8);
  // The block could take in all that is free behind it: 0x600, the next header and rest - 0x601
  // paragraphs make rest again.
  EXPECT_EQ(too_big.bx(), rest);

  Regs free;
  free.es = mix.ax();
  EXPECT_FALSE(Call(0x49, free).carry);
  EXPECT_EQ(Call(0x49, free).carry, false);  // freeing a free block is harmless in DOS
  free.es = static_cast<std::uint16_t>(mix.ax() + 1);
  const Regs bad = Call(0x49, free);
  EXPECT_TRUE(bad.carry);
  EXPECT_EQ(bad.ax(), 9);
}

// --- Program prefix and environment -----------------------------------------------------

TEST_F(DosTest, PrefixHoldsExitCallTopOfMemoryEnvironmentAndTail) {
  Start({" myobj.3d", {"PATH=C:\\DOS"}, {}});
  const std::uint16_t psp = dos->psp_segment();
  EXPECT_EQ(Call(0x62).bx(), psp);
  EXPECT_EQ(Byte(psp, 0x00), 0xCD);
  EXPECT_EQ(Byte(psp, 0x01), 0x20);
  EXPECT_EQ(machine.memory().Read16(psp * 16u + 0x02), 0xA000);
  EXPECT_EQ(machine.memory().Read16(psp * 16u + 0x2C), dos->environment_segment());
  // The length byte counts the nine characters but not the carriage return, which the loop below
  // reads as the tenth.
  EXPECT_EQ(Byte(psp, 0x80), 9);
  std::string tail;
  for (std::uint32_t i = 0; i < 10; ++i) tail.push_back(static_cast<char>(Byte(psp, 0x81 + i)));
  EXPECT_EQ(tail, " myobj.3d\r");
  // The prefix starts the program's block; its header says so.
  EXPECT_EQ(machine.memory().Read16((psp - 1) * 16u + 1), psp);
}

TEST_F(DosTest, LongCommandTailIsCutToWhatThePrefixHolds) {
  Start({" " + std::string(300, 'x'), {}, {}});
  const std::uint16_t psp = dos->psp_segment();
  // The prefix is 256 bytes: the count at 0x80 leaves 127 for the tail, and the closing carriage
  // return takes one, so 126 characters stay.
  EXPECT_EQ(Byte(psp, 0x80), 126);
  EXPECT_EQ(Byte(psp, 0xFE), 'x');
  EXPECT_EQ(Byte(psp, 0xFF), 0x0D);
}

std::string EnvironmentAt(Machine& machine, std::uint16_t segment, std::uint32_t size) {
  std::string bytes;
  for (std::uint32_t i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>(machine.memory().Read8(segment * 16u + i)));
  }
  return bytes;
}

TEST_F(DosTest, EnvironmentBlockIsLaidOutAsDosDoesInItsOwnBlock) {
  Start({"", {"BLASTER=A220 I5 D1 H5 P330 T6", "ULTRASND=240,1,1,11,7"}, {}});
  const std::string expected = std::string(
      "BLASTER=A220 I5 D1 H5 P330 T6\0ULTRASND=240,1,1,11,7\0\0"
      "\x01\0C:\\TIDEMARK.EXE\0",
      70);
  EXPECT_EQ(EnvironmentAt(machine, dos->environment_segment(), 70), expected);
  const std::uint16_t env = dos->environment_segment();
  EXPECT_EQ(machine.memory().Read16((env - 1) * 16u + 1), dos->psp_segment());
  EXPECT_EQ(machine.memory().Read16((env - 1) * 16u + 3), (70 + 15) / 16);
}

TEST(EnvironmentBlock, HugeAndOddHostEnvironmentsStayInsideTheLimitInOrder) {
  const std::string program = "C:\\TIDEMARK.EXE";
  // The zero that ends the strings, a two-byte count, the program name and its zero: 1 + 2 + 15 +
  // 1 = 19 bytes, leaving 32749 for variables.
  const std::size_t trailer = 1 + 2 + program.size() + 1;
  // 101 bytes each: 324 of them fill the block but for 25 bytes, room for BLASTER.
  std::vector<std::string> many;
  for (int i = 1000; i < 2000; ++i) {
    many.push_back(std::string("V").append(std::to_string(i)).append("=").append(94, 'v'));
  }
  // By index 500 the block has long been full for the 101-byte variables: 324 of them take 32724
  // bytes. BLASTER needs 13 of the 25 left, so it shows that a variable that does not fit is
  // skipped and the search goes on.
  many.insert(many.begin() + 500, "BLASTER=A220");
  const struct {
    const char* name;
    std::vector<std::string> host;
    std::string strings;  // what the block's strings should be
  } cases[] = {
      {"empty", {}, ""},
      {"one variable larger than the block is dropped, later ones kept",
       {"A=1", "HUGE=" + std::string(40000, 'h'), "ULTRASND=240,1,1,11,7"},
       std::string("A=1\0ULTRASND=240,1,1,11,7\0", 26)},
      {"embedded zero cuts, empty strings go",
       {std::string("X=1\0Y=2", 7), "", "\xFF\x01=\x80"},
       std::string("X=1\0\xFF\x01=\x80\0", 9)},
      {"exactly filling the block is kept",
       {"F=" + std::string(32768 - trailer - 3, 'f')},
       "F=" + std::string(32768 - trailer - 3, 'f') + std::string(1, '\0')},
      {"one byte more is dropped", {"F=" + std::string(32768 - trailer - 2, 'f')}, ""},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> block = BuildEnvironmentBlock(c.host, program, 32768);
    const std::string expected = c.strings + std::string("\0\x01\0", 3) + program + '\0';
    EXPECT_EQ(std::string(block.begin(), block.end()), expected) << c.name;
  }
  const std::vector<std::uint8_t> block = BuildEnvironmentBlock(many, program, 32768);
  std::string strings;
  for (int i = 0; i < 324; ++i) strings.append(many[i]).push_back('\0');
  strings.append("BLASTER=A220").push_back('\0');
  EXPECT_EQ(std::string(block.begin(), block.end()),
            strings + std::string("\0\x01\0", 3) + program + '\0');
}

TEST_F(DosTest, OversizedHostEnvironmentLeavesTheMemoryChainIntact) {
  std::vector<std::string> host(3000, std::string("PATH=") + std::string(50, 'p'));
  Start({"", host, {}});
  const auto blocks = dos->memory().Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_LE(blocks[0].paragraphs, 32768 / 16);
  // Variables of 56 bytes, zero included, can leave at most 55 bytes unused, so the block cannot
  // end much below the limit.
  EXPECT_GE(blocks[0].paragraphs, (32768 - 56) / 16);  // filled, not given up early
  EXPECT_EQ(blocks[0].segment + blocks[0].paragraphs + 1, blocks[1].segment);
  EXPECT_EQ(blocks[1].segment, dos->psp_segment());
  EXPECT_EQ(blocks[1].segment + blocks[1].paragraphs, DosMemory::kEndSegment);
}

// --- Vectors, termination, the rest -----------------------------------------------------

TEST_F(DosTest, SetVectorThenGetVectorRoundTrips) {
  Regs set;
  set.set_al(0x08);
  set.ds = 0x1234;
  set.set_dx(0x5678);
  Call(0x25, set);
  EXPECT_EQ(machine.GetVector(0x08), (FarPtr{0x5678, 0x1234}));
  Regs get;
  get.set_al(0x08);
  const Regs r = Call(0x35, get);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx(), 0x5678);
}

TEST_F(DosTest, TerminateUnwindsToTheRunnerWithTheExitCode) {
  Regs regs;
  regs.set_al(3);
  EXPECT_FALSE(dos->terminated());
  // Termination leaves the interrupt as an exception that passes through the machine to the
  // caller, while the Dos also records the exit code. A normal return would be the failure.
  try {
    Call(0x4C, regs);
    FAIL() << "terminate returned";
  } catch (const ProgramTerminated& t) {
    EXPECT_EQ(t.exit_code, 3);
  }
  EXPECT_TRUE(dos->terminated());
  EXPECT_EQ(dos->exit_code(), 3);
}

TEST_F(DosTest, UnknownFunctionFailsWithInvalidFunction) {
  const Regs r = Call(0x99);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), 1);
}

}  // namespace
}  // namespace tidemark::platform
