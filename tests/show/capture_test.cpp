// Capture as a user meets it: --record through the ffmpeg program, looked at with ffmpeg
// and ffprobe, and the end of a headless run without --until.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "data/assets.h"
#include "part3/text_pages.h"
#include "tests/show/png_reader.h"
#include "tests/show/run_tidemark.h"
#include "tests/show/wav_reader.h"

namespace tidemark::testing {
namespace {

// Standard output of a shell command run in `dir`.
std::string Output(const std::filesystem::path& dir, const std::string& command) {
  return RunShell("cd " + Quote(dir.string()) + " && " + command, dir / "tool-stderr.txt").out;
}

// ffprobe's KEY=value lines for `entries` of `file`.
std::map<std::string, std::string> Probe(const std::filesystem::path& dir, const std::string& file,
                                         const std::string& entries, const std::string& select) {
  std::map<std::string, std::string> values;
  std::istringstream lines(Output(dir, "ffprobe -v error " + select +
                                           " -show_entries " + entries +
                                           " -of default=noprint_wrappers=1 " + Quote(file)));
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The MD5 of each decoded video frame as RGB, in order, as ffmpeg's framemd5 gives them.
std::vector<std::string> FrameHashes(const std::filesystem::path& dir, const std::string& input) {
  std::vector<std::string> hashes;
  std::istringstream lines(
      Output(dir, "ffmpeg -v error " + input + " -map 0:v -pix_fmt rgb24 -f framemd5 -"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 2));
  }
  return hashes;
}

// A PNG shot (the 320x200 graphics or the 720x400 text screen) scaled as --record-scale
// `scale` scales it, each pixel from the nearest source pixel at or before it, hashed the
// way FrameHashes hashes a frame.
std::string ScaledShotHash(const std::filesystem::path& dir, const std::string& png, int scale) {
  const platform::RgbImage shot = ReadPng(dir / png);
  EXPECT_TRUE(shot.width == 320 || shot.width == 720) << shot.width;
  const int width = 320 * scale;
  const int height = 200 * scale;
  std::string raw;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y * shot.height / height) * shot.width +
                              static_cast<std::size_t>(x * shot.width / width)) *
                             3;
      raw.append(reinterpret_cast<const char*>(&shot.rgb[at]), 3);
    }
  }
  const auto file = dir / (png + ".rgb");
  std::ofstream(file, std::ios::binary) << raw;
  const std::string size = std::to_string(320 * scale) + "x" + std::to_string(200 * scale);
  const auto hashes =
      FrameHashes(dir, "-f rawvideo -pix_fmt rgb24 -video_size " + size + " -i " + Quote(file.string()));
  return hashes.size() == 1 ? hashes[0] : "";
}

constexpr double kDisplayRate = 125'875.0 / 1'796.0;

TEST(Record, MkvHoldsEveryDisplayedFrameAsShotAndTheWavsSound) {
  const auto dir = FreshDir("record-mkv");
  const std::vector<std::string> args = {"--headless", "--card", "gus", "--until", "3300",
                                         "--record", "a.mkv", "--record-scale", "1",
                                         "--shot", "setup:s.png", "--shot", "3150:a.png", "--shot", "3290:b.png",
                                         "--wav", "a.wav"};
  const RunResult r = RunTidemark(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;

  const auto video = Probe(dir, "a.mkv", "stream=codec_name,display_aspect_ratio,width,nb_read_packets",
                           "-count_packets -select_streams v");
  EXPECT_EQ(video.at("codec_name"), "ffv1");
  EXPECT_EQ(video.at("width"), "320");
  EXPECT_EQ(video.at("display_aspect_ratio"), "4:3");
  // Every frame is a key frame: decoding from part 3 on is enough for the shots.
  const std::vector<std::string> frames = FrameHashes(dir, "-ss 44 -i a.mkv");
  const int packets = std::stoi(video.at("nb_read_packets"));
  ASSERT_GT(packets, 3'300);

  // Each shot is one of the frames, pixel for pixel; part 3 shows a new frame every
  // refresh, and a tick is a refresh, so 140 ticks are 140 frames.
  std::vector<std::ptrdiff_t> at;
  for (const char* png : {"a.png", "b.png"}) {
    const std::string hash = ScaledShotHash(dir, png, 1);
    const auto found = std::find(frames.begin(), frames.end(), hash);
    ASSERT_NE(found, frames.end()) << png << " is no frame of the video";
    at.push_back(found - frames.begin());
  }
  EXPECT_EQ(at[1] - at[0], 140);
  // The text-mode setup screen is in it too, as the window shows it, near the start.
  const std::vector<std::string> start = FrameHashes(dir, "-i a.mkv -frames:v 300");
  EXPECT_NE(std::find(start.begin(), start.end(), ScaledShotHash(dir, "s.png", 1)), start.end())
      << "the setup screen as confirmed is no frame of the video";

  // The sound: FLAC, as long as the picture within one frame, and what the WAV holds.
  const std::string pcm = Output(dir, "ffmpeg -v error -i a.mkv -map 0:a -f s16le -");
  const double seconds = packets / kDisplayRate;
  EXPECT_NEAR(static_cast<double>(pcm.size() / 4), seconds * 44'100, 44'100 / kDisplayRate);
  const Wav wav = ParseWav(ReadFile(dir / "a.wav"));
  ASSERT_GT(wav.left.size(), 44'100u);
  ASSERT_LE(wav.left.size() * 4, pcm.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < wav.left.size(); ++i) {
    std::int16_t l, rr;
    std::memcpy(&l, pcm.data() + i * 4, 2);
    std::memcpy(&rr, pcm.data() + i * 4 + 2, 2);
    differ += l != wav.left[i] || rr != wav.right[i];
  }
  EXPECT_EQ(differ, 0u);

  // The same run again: the same file.
  const auto again = FreshDir("record-mkv-again");
  ASSERT_EQ(RunTidemark(again, args).status, 0);
  EXPECT_TRUE(ReadFile(dir / "a.mkv") == ReadFile(again / "a.mkv"));
}

TEST(Record, Mp4IsH264AndAacAt4To3TheRightLengthAndTheSameEachRun) {
  std::string first;
  for (const char* name : {"record-mp4", "record-mp4-again"}) {
    const auto dir = FreshDir(name);
    const RunResult r =
        RunTidemark(dir, {"--headless", "--card", "sb-stereo", "--until", "300", "--record",
                          "a.mp4", "--record-scale", "1", "--record-fps", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto video = Probe(dir, "a.mp4", "stream=codec_name,display_aspect_ratio,r_frame_rate,nb_read_frames",
                             "-count_frames -select_streams v");
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("display_aspect_ratio"), "4:3");
    EXPECT_EQ(video.at("r_frame_rate"), "60/1");
    const auto audio = Probe(dir, "a.mp4", "stream=codec_name,duration", "-select_streams a");
    EXPECT_EQ(audio.at("codec_name"), "aac");
    const double video_seconds = std::stod(video.at("nb_read_frames")) / 60;
    EXPECT_GT(video_seconds, 300 / kDisplayRate);
    EXPECT_NEAR(std::stod(audio.at("duration")), video_seconds, 1.0 / 30);
    const auto format = Probe(dir, "a.mp4", "format=duration", "");
    EXPECT_NEAR(std::stod(format.at("duration")), video_seconds, 1.0 / 30);
    const std::string bytes = ReadFile(dir / "a.mp4");
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first);
    }
  }
}

TEST(Record, WithoutFfmpegOneLineExit3AndNoShow) {
  const auto dir = FreshDir("record-no-ffmpeg");
  const RunResult r = RunTidemark(dir, {"--headless", "--record", "a.mkv"}, {"PATH=/nonexistent"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // not even the start-up's first line
  EXPECT_FALSE(std::filesystem::exists(dir / "a.mkv"));
  const RunResult bad = RunTidemark(dir, {"--headless", "--record", "a.avi"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_NE(bad.err.find(".mkv"), std::string::npos) << bad.err;
}

// What was written before the end plays, and the exit status says the run failed.
TEST(Record, ACutShortRecordingPlaysAndTheRunFails) {
  const std::string record = TidemarkCommand(
      {"--headless", "--card", "gus", "--until", "20000", "--record", "a.mkv", "--record-scale", "1"});
  struct Case {
    const char* name;
    std::string command;
    bool exit3;  // a full file is reported; a signal may simply end the process
  } cases[] = {
      // The file may not grow past 2 MB: ffmpeg's next write fails.
      {"record-file-limit", "ulimit -f 4096; " + record + " >/dev/null", true},
      // Signalled once the show is past tick 120 (the shot is there), however slow the build.
      {"record-signal",
       record + " --shot 120:s.raw >/dev/null & while [ ! -e s.raw ] && kill -0 $! 2>/dev/null;" +
           " do sleep 0.1; done; kill -TERM $!; wait $!; exit $?",
       false},
  };
  for (const Case& c : cases) {
    const auto dir = FreshDir(c.name);
    const RunResult r = RunShell("cd " + Quote(dir.string()) + " && " + c.command, dir / "stderr.txt");
    EXPECT_NE(r.status, 0) << c.name;
    if (c.exit3) {
      EXPECT_EQ(r.status, 3) << c.name;
      EXPECT_NE(r.err.find("--record: ffmpeg"), std::string::npos) << r.err;
    }
    const auto video = Probe(dir, "a.mkv", "stream=nb_read_frames", "-count_frames -select_streams v");
    ASSERT_TRUE(video.count("nb_read_frames")) << c.name;
    EXPECT_GT(std::stoi(video.at("nb_read_frames")), 50) << c.name;
  }
}

// Whether `text` holds `pattern` somewhere, each '#' of the pattern standing for one or
// more digits. (No std::regex: GCC 12's trips its own uninitialised-use warning under the
// sanitizers, an error in the asan build.)
bool HoldsWithDigits(const std::string& text, const std::string& pattern) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t start = 0; start < text.size(); ++start) {
    std::size_t t = start;
    std::size_t p = 0;
    for (; p < pattern.size(); ++p) {
      if (pattern[p] == '#') {
        if (t == text.size() || !digit(text[t])) break;
        while (t < text.size() && digit(text[t])) ++t;
      } else if (t < text.size() && text[t] == pattern[p]) {
        ++t;
      } else {
        break;
      }
    }
    if (p == pattern.size()) return true;
  }
  return false;
}

// Without --until a headless run ends once part 3 has shown every page of its text and
// the first page has stood whole again: at the tick worked out from the page timing.
TEST(HeadlessEnd, AfterTheFirstWholePass) {
  const auto dir = FreshDir("pass-end");
  const part3::TextPass pass = part3::FirstTextPass(data::kPageText);
  // Part 3's start, from a short run's log.
  const RunResult start = RunTidemark(dir, {"--headless", "--until", "3200", "--log", "start.log"});
  ASSERT_EQ(start.status, 0) << start.err;
  const std::string log = ReadFile(dir / "start.log");
  const std::string starts = "part 3 starts at timeline tick ";
  const auto at = log.find(starts);
  ASSERT_NE(at, std::string::npos) << log;
  const int part3 = std::stoi(log.substr(at + starts.size()));
  const int end = part3 + static_cast<int>(pass.end);
  ASSERT_GT(end, 30'000);

  const RunResult r = RunTidemark(dir, {"--headless", "--log", "run.log", "--shot",
                                        std::to_string(end) + ":end.raw", "--shot",
                                        std::to_string(end + 3) + ":late.raw"});
  EXPECT_EQ(r.status, 3);  // the late shot is never taken
  EXPECT_TRUE(std::filesystem::exists(dir / "end.raw"));
  EXPECT_NE(r.err.find("the run ended at timeline tick " + std::to_string(end + 1)), std::string::npos)
      << r.err;
  // The first page came back once, at the tick worked out.
  const std::string run = ReadFile(dir / "run.log");
  const std::string back = "page turn at tick " + std::to_string(pass.firstPageBack) + ": page at byte 0\n";
  EXPECT_NE(run.find(back), std::string::npos);
  EXPECT_EQ(run.find("page at byte 0\n"), run.rfind("page at byte 0\n"));
}

// On a terminal a long headless run shows where it is; the line is wiped at the end.
TEST(HeadlessEnd, ProgressLineOnATerminalOnly) {
  const auto dir = FreshDir("progress");
  const std::string run = TidemarkCommand({"--headless", "--card", "gus", "--until", "3000",
                                           "--record", "a.mkv", "--record-scale", "1"});
  const RunResult tty = RunShell("cd " + Quote(dir.string()) + " && script -qec " +
                                     Quote(run + " >/dev/null") + " /dev/null",
                                 dir / "stderr.txt");
  EXPECT_EQ(tty.status, 0);
  EXPECT_TRUE(HoldsWithDigits(tty.out, "\rtick #  part #  # % of 3000  #x real time"))
      << tty.out;
  EXPECT_NE(tty.out.rfind("\r\033[K"), std::string::npos);
  const RunResult plain = RunTidemark(dir, {"--headless", "--card", "gus", "--until", "3000",
                                            "--record", "a.mkv", "--record-scale", "1"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
}

// Where the cache files go: the current directory, --cache-dir, or the XDG cache directory
// for a launch from the desktop entry, never the home directory itself.
TEST(CacheDir, TheFilesGoWhereTheOptionsSay) {
  const auto dir = FreshDir("cache-dir");
  std::filesystem::create_directories(dir / "run");
  std::filesystem::create_directories(dir / "given");
  const std::string home = (dir / "home").string();
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::filesystem::path where;
  } cases[] = {
      {{}, {}, dir / "run"},
      {{"--cache-dir", "../given"}, {}, dir / "given"},
      {{"--xdg-cache"}, {"HOME=" + home, "XDG_CACHE_HOME=" + (dir / "xdg").string()}, dir / "xdg/tidemark"},
      {{"--xdg-cache"}, {"HOME=" + home, "XDG_CACHE_HOME="}, dir / "home/.cache/tidemark"},
      // Not absolute: not taken.
      {{"--xdg-cache"}, {"HOME=" + home, "XDG_CACHE_HOME=relative"}, dir / "home/.cache/tidemark"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--until", "50"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunTidemark(dir / "run", args, c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"1", "2", "B", "C"}) {
      EXPECT_TRUE(std::filesystem::exists(c.where / name)) << c.where << "/" << name;
      if (c.where != dir / "run") {
        EXPECT_FALSE(std::filesystem::exists(dir / "run" / name)) << name;
      }
      EXPECT_FALSE(std::filesystem::exists(dir / "home" / name)) << name;
      std::filesystem::remove(c.where / name);
    }
  }
  const RunResult missing = RunTidemark(dir / "run", {"--headless", "--cache-dir", "nowhere"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("--cache-dir: 'nowhere'"), std::string::npos) << missing.err;
  const RunResult no_home =
      RunTidemark(dir / "run", {"--headless", "--xdg-cache"}, {"HOME=relative", "XDG_CACHE_HOME="});
  EXPECT_EQ(no_home.status, 3);
  EXPECT_NE(no_home.err.find("--xdg-cache"), std::string::npos) << no_home.err;
}

}  // namespace
}  // namespace tidemark::testing
