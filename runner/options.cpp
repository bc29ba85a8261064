/*
 * Parses the command line into Options and writes the --help text, both from the one table of
 * OptionRows, so that an option's spelling, help and effect stay together. ParseOptions looks each
 * argument up with FindOption, takes a value from behind '=' or from the next argument, and lets
 * the row's apply check and store it; an argument that is no option is the object file. Rules
 * between options are checked after the loop, so their order on the command line does not matter.
 * The first failure ends the parse with nullopt and one message in error.
 */
#include "runner/options.h"

#include <string_view>

#include "forms/forms.h"
#include "host/number_text.h"
#include "runner/hardware_list.h"
#include "runner/shot_file.h"
#include "setup/setup_screen.h"

namespace tidemark::runner {
namespace {

bool ParseInt(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  return platform::host::ParseWhole(text, 10, min, max, out);
}

bool ParseShot(const std::string& text, Shot& shot) {
  // The split is at the first colon, so the file name may hold more of them: "1200:a:b.png" is
  // tick 1200 and file a:b.png. A colon with nothing behind it is refused.
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  const std::string when = text.substr(0, colon);
  shot.file = text.substr(colon + 1);
  if (when == "setup") {
    shot.when = Shot::When::kSetup;
  } else if (when == "end") {
    shot.when = Shot::When::kEnd;
  } else {
    std::int64_t tick = 0;
    // The upper bound is what lets the tick be narrowed to 32 bits below.
    if (!ParseInt(when, 0, INT32_MAX, tick)) return false;
    shot.when = Shot::When::kTick;
    shot.tick = static_cast<std::int32_t>(tick);
  }
  return true;
}

// A non-empty text value stored as given.
template <std::optional<std::string> Options::*field>
bool Text(Options& o, const std::string& v) {
  // An empty value is stored too, but the false returned then makes ParseOptions drop the whole
  // Options. The field is a template argument so that each instance is a plain function that fits
  // OptionRow::apply.
  o.*field = v;
  return !v.empty();
}

// One option: how --help shows it and what it does to the options. `value` names the
// option's value in --help; a flag has none and `apply` gets an empty text.
struct OptionRow {
  // Spelled with its dashes, since FindOption compares it with the argument as typed.
  std::string_view name;
  std::string_view alias;  // a second spelling, or empty
  // A string of its own, unlike the views around it, because the text for --card is put together
  // at run time by CardList and has to outlive that call.
  std::string value;
  std::string_view help;  // lines separated by '\n'
  // A plain function pointer, so the lambdas in the table can capture nothing. Returning false
  // means a bad value and ends the parse.
  bool (*apply)(Options&, const std::string&);
  // What is wrong with a value `apply` refused, when there is more to say than its name.
  std::string (*problem)(const std::string&) = nullptr;
};

std::string CardList() {
  std::string list;
  for (const std::string_view name : setup::kCardNames) {
    list.append(list.empty() ? "" : "|").append(name);
  }
  return list;
}

// Built on the first call and kept for the rest of the run, so the row pointers FindOption gives
// out stay valid. The order of the rows is their order in --help.
const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> kTable = {
      {"--card", "", CardList(),
       "answer the setup screen with this card (other\n"
       "columns keep their presets), then Enter",
       [](Options& o, const std::string& v) {
         // An unknown name leaves the optional empty, which is also the refusal.
         o.card = setup::CardFromName(v);
         return o.card.has_value();
       }},
      {"--keys", "", "LIST",
       "keys typed at the setup screen, comma-separated:\n"
       "left,right,up,down,space,enter,esc or one character;\n"
       "headless, when the scripted keys run out there, Enter\n"
       "is pressed (so a bare --headless run takes the defaults)",
       Text<&Options::keys>},
      {"--headless", "", "",
       "no window, no audio device; virtual clock; as fast as\n"
       "possible. Without --until the run ends after the show's\n"
       "first whole pass: part 3's text has shown every page\n"
       "and its first page has come back and stood whole again\n"
       "(about tick 31,400)",
       [](Options& o, const std::string&) { return o.headless = true; }},
      {"--until", "", "TICK",
       "press Escape once the show's timeline tick reaches TICK\n"
       "(window and headless)",
       [](Options& o, const std::string& v) {
         std::int64_t t = 0;
         // INT32_MAX as the upper bound makes the cast below lossless; a negative tick is refused.
         if (!ParseInt(v, 0, INT32_MAX, t)) return false;
         o.until = static_cast<std::int32_t>(t);
         return true;
       }},
      {"--from", "", "TICK",
       "start watching at TICK: the run goes in virtual time,\n"
       "unseen and silent, as headless does (the setup screen\n"
       "answered as the options say), to timeline tick TICK,\n"
       "then on the real clock in the window; --record starts\n"
       "there (window and headless)",
       [](Options& o, const std::string& v) {
         std::int64_t t = 0;
         if (!ParseInt(v, 0, INT32_MAX, t)) return false;
         o.from = static_cast<std::int32_t>(t);
         return true;
       }},
      {"--shot", "", "WHEN:FILE",
       "save the display; WHEN = setup (as the setup screen is\n"
       "confirmed), a timeline tick, or end (the text screen\n"
       "just before exit). FILE.raw holds the display's bytes:\n"
       "in graphics mode the 64,000 colour indices of the\n"
       "320x200 frame, row-major; in text mode the 4,000 bytes\n"
       "of the text screen (character, attribute); then the 768\n"
       "bytes of the colour table (6-bit red, green, blue) as\n"
       "shown. Any other FILE is a PNG. A shot the run never\n"
       "reached is an error",
       [](Options& o, const std::string& v) {
         // Parsed into a local first, since ParseShot may fill in the file before it refuses the
         // time.
         Shot s;
         if (!ParseShot(v, s)) return false;
         // Shots add up, so --shot can be given several times; for the options that hold a single
         // value the last one given counts.
         o.shots.push_back(s);
         return true;
       }},
      {"--wav", "", "FILE.wav",
       "write what the sound card plays (44,100 Hz, 16-bit\n"
       "stereo unless --wav-rate card)",
       Text<&Options::wav>},
      {"--wav-rate", "", "44100|card",
       "card: the --wav file holds the card's own stream, not\n"
       "converted: the SB DSP's 8-bit unsigned bytes (mono or\n"
       "stereo), the GUS's 16-bit stereo frames, at the card's\n"
       "rate, from its first sound on. A card that then plays\n"
       "at another rate or in another form ends the run (exit\n"
       "3; the file keeps what came before)",
       [](Options& o, const std::string& v) {
         if (v != "card" && v != "44100") return false;
         // Naming 44100 sets the field back to false, so it also undoes an earlier "card".
         o.wavCardRate = v == "card";
         return true;
       }},
      {"--dump-tables", "", "DIR",
       "after the start-up steps, write the precalculated\n"
       "tables",
       Text<&Options::dumpTables>},
      {"--hardware", "", "LIST",
       "emulated cards, e.g. \"sb16:220,5,1 gus:240\" or \"none\";\n"
       "default: the card chosen on the setup screen, at its\n"
       "settings",
       [](Options& o, const std::string& v) {
         std::string why;
         // The list is parsed here only to check it: the cards are dropped and the text is stored.
         if (!ParseHardware(v, why)) return false;
         o.hardware = v;
         return true;
       },
       [](const std::string& v) {
         std::string why;
         // Parsed a second time for its message, as apply can only say yes or no. This runs only
         // for a value that apply has refused, so why has been filled in.
         ParseHardware(v, why);
         return why;
       }},
      {"--xms-kb", "", "N", "emulated extended memory in KB (default 16384)",
       [](Options& o, const std::string& v) {
         std::int64_t kb = 0;
         // The XMS query answers in 16 bits of KB.
         if (!ParseInt(v, 0, 65'535, kb)) return false;
         o.xmsKb = static_cast<std::uint32_t>(kb);
         return true;
       }},
      {"--cpu", "", "386|286|v86", "emulated processor (default 386)",
       [](Options& o, const std::string& v) {
         if (v == "386") {
           o.cpu = platform::CpuModel::k386;
         } else if (v == "286") {
           o.cpu = platform::CpuModel::k286;
         } else if (v == "v86") {
           o.cpu = platform::CpuModel::kV86;
         } else {
           return false;
         }
         return true;
       }},
      {"--font", "", "FILE", "PSF console font for text mode", Text<&Options::font>},
      {"--log", "", "FILE",
       "one line per event: start-up step, part change,\n"
       "timeline row taken, palette upload, page decode, player\n"
       "call and result",
       Text<&Options::log>},
      {"--record", "", "FILE.mkv|FILE.mp4",
       "the show as a video with its sound, every displayed\n"
       "frame from the setup screen on, through the ffmpeg\n"
       "program: .mkv lossless (FFV1, FLAC), .mp4 for sharing\n"
       "(H.264, AAC); shown at 4:3",
       Text<&Options::record>},
      {"--record-scale", "", "N",
       "--record's picture: N times 320x200 pixels (default 3,\n"
       "960x600), nearest neighbour",
       [](Options& o, const std::string& v) {
         std::int64_t s = 0;
         // The largest scale, 16, makes a picture of 5120x3200.
         if (!ParseInt(v, 1, 16, s)) return false;
         o.recordScale = static_cast<int>(s);
         return true;
       }},
      {"--record-fps", "", "N",
       "--record at N frames a second (e.g. 60) instead of the\n"
       "display's 70.086: each frame the one on display at its\n"
       "time, never blended",
       [](Options& o, const std::string& v) {
         std::int64_t f = 0;
         if (!ParseInt(v, 1, 240, f)) return false;
         o.recordFps = static_cast<int>(f);
         return true;
       }},
      {"--cache-dir", "", "DIR",
       "keep the cache files in DIR, which must exist, instead\n"
       "of the current directory; the program's own current\n"
       "directory, so OBJECT_FILE is read from there too",
       Text<&Options::cacheDir>},
      {"--xdg-cache", "", "",
       "the desktop entry's launch: --cache-dir\n"
       "$XDG_CACHE_HOME/tidemark (~/.cache/tidemark when unset),\n"
       "made when missing",
       [](Options& o, const std::string&) { return o.xdgCache = true; }},
      {"--fullscreen", "", "",
       "start fullscreen (window host; F11 or Alt+Enter\n"
       "toggles)",
       [](Options& o, const std::string&) { return o.fullscreen = true; }},
      {"--scale", "", "N",
       "initial window size: N times 320x240 (default 3,\n"
       "960x720)",
       [](Options& o, const std::string& v) {
         std::int64_t s = 0;
         // The largest size, 16, asks for a window of 5120x3840.
         if (!ParseInt(v, 1, 16, s)) return false;
         o.scale = static_cast<int>(s);
         return true;
       }},
      {"--no-vsync", "", "", "present without waiting for the display",
       [](Options& o, const std::string&) {
         // This flag clears its field, so it cannot return the assignment as the other flags do:
         // that would yield false and be taken for a refusal.
         o.vsync = false;
         return true;
       }},
      {"--help", "-h", "", "this text",
       [](Options& o, const std::string&) { return o.help = true; }},
      {"--version", "", "", "the program's version",
       [](Options& o, const std::string&) { return o.version = true; }},
  };
  return kTable;
}

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : OptionTable()) {
    // Names match whole, with no abbreviations. The test for an empty alias keeps an empty
    // argument from matching the first row that has no second spelling.
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  }
  return nullptr;
}

// The column where the help texts start. The Environment and Keys sections of HelpText are
// indented by hand to the same column, so they have to follow a change here.
constexpr std::size_t kHelpColumn = 24;

// "  -h, --help" or "  --until TICK": what the option line of --help starts with.
std::string Synopsis(const OptionRow& row) {
  std::string s = "  ";
  if (!row.alias.empty()) s.append(row.alias).append(", ");
  s.append(row.name);
  if (!row.value.empty()) s.append(" ").append(row.value);
  return s;
}

}  // namespace

std::string HelpText() {
  // The limits on OBJECT_FILE given here, no blanks and 125 characters, are the ones ParseOptions
  // enforces; change them together.
  std::string text =
      "usage: tidemark [OPTIONS] [OBJECT_FILE]\n"
      "\n"
      "The TIDEMARK III invitation intro by VELMORA, on an emulated PC. It keeps its\n"
      "cache files (1, 2, B, C) in the current directory unless --cache-dir says\n"
      "otherwise; deleting them brings back a cold start.\n"
      "\n"
      "OBJECT_FILE, a 3D object description in the current directory (a plain name,\n"
      "no blanks, at most 125 characters), replaces the built-in object; a file that\n"
      "cannot be opened or breaks the format's limits ends the start-up, with the\n"
      "reason.\n"
      "\n";
  for (const OptionRow& row : OptionTable()) {
    std::string line = Synopsis(row);
    // Two blanks at least between an option and its text (the manual pages split there).
    if (line.size() + 2 > kHelpColumn) {
      // "  --wav-rate 44100|card" has 23 characters and 23 + 2 is over 24, so its help starts on
      // the next line; "  --until TICK", with 14, shares its line with the help.
      text.append(line).append("\n");
      line.clear();
    }
    std::string_view help = row.help;
    while (!help.empty()) {
      const std::size_t end = help.find('\n');
      // On the first pass this pads the synopsis, or the emptied line, to the help column; on
      // later passes the line is empty and becomes pure indentation.
      line.resize(kHelpColumn, ' ');
      line.append(help.substr(0, end));
      text.append(line).append("\n");
      line.clear();
      // The test for npos is needed because npos + 1 wraps to 0: the rest would be the same text
      // again and the loop would not end.
      help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
    }
  }
  // Joined from forms::kLevels, so the help follows that list without an edit here.
  std::string levels;
  for (const forms::Level level : forms::kLevels) {
    levels.append(levels.empty() ? "" : "|").append(forms::NameOf(level));
  }
  text.append("\nEnvironment:\n  ")
      .append(forms::kSwitch)
      .append("=")
      .append(levels)
      .append(
          "\n"
          "                        the instruction level of the hot loops' forms, for\n"
          "                        the whole run: portable runs the plain loops only;\n"
          "                        unset or empty, the highest this processor has. A\n"
          "                        level the processor lacks is said on standard\n"
          "                        error, and its highest runs; any other value is a\n"
          "                        usage error. Every level gives the same frames and\n"
          "                        sound; the first line of --log names each loop's\n"
          "                        form\n");
  // The codes 0 to 3 below repeat the ExitStatus values in words and have to be kept in step with
  // them.
  text.append(
      "\n"
      "Keys in the window, which the intro never sees:\n"
      "  F11, Alt+Enter        fullscreen on or off\n"
      "  F12                   save the picture on display as tidemark-NNNN.png (the\n"
      "                        next free number in the current directory)\n"
      "  Pause                 stop the machine (picture, timeline, music) until\n"
      "                        pressed again\n"
      "\n"
      "Exit status:\n"
      "  0  the program's normal exit path\n"
      "  1  a start-up failure message of the program (processor, V86 mode, extended\n"
      "     memory, a refused OBJECT_FILE)\n"
      "  2  a usage error: a bad option, value, font or TIDEMARK_FORMS level, named on\n"
      "     standard error\n"
      "  3  a failure of the host, in one line on standard error: a file that cannot\n"
      "     be written (--log, --shot, --dump-tables, --wav), a shot never taken, the\n"
      "     current directory gone, no display for the window, a headless timeline\n"
      "     that has not moved for 10 s of machine time, no ffmpeg for --record or a\n"
      "     recording that could not be completed\n"
      "  129, 130, 143  SIGHUP, SIGINT, SIGTERM: the run took its exit path (or, stuck,\n"
      "     was ended a second later)\n");
  return text;
}

// Index 0 is parsed like the rest, so args must not include the program's name. --help and
// --version only set their fields here, so a bad argument beside them still fails the parse.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string name = a;
    std::optional<std::string> value;
    // Only arguments starting with "--" are split, at the first '=': "--wav=a=b.wav" gives the
    // value a=b.wav, and an object file name with '=' in it stays whole.
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (const OptionRow* row = FindOption(name)) {
      const bool flag = row->value.empty();
      // A value that is present but empty counts as given, so "--headless=" is refused too.
      if (flag && value) {
        error = "option " + name + " takes no value";
        return std::nullopt;
      }
      if (!flag && !value) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return std::nullopt;
        }
        // The next argument is taken as it stands, even if it starts with a dash, and the
        // increment keeps the loop from reading it again as an option.
        value = args[++i];
      }
      // The apply functions of flags return true for any input, so the branch below, which reads
      // *value, is entered only when there is a value.
      if (!row->apply(o, value.value_or(""))) {
        error = "bad value for " + name + ": " +
                (row->problem ? row->problem(*value) : "'" + *value + "'");
        return std::nullopt;
      }
      continue;
    }
    // A lone "-" is not treated as an option and goes on to the object file checks.
    if (a.size() > 1 && a[0] == '-') {
      error = "unknown option: " + a;
      return std::nullopt;
    }
    if (o.objectFile) {
      error = "more than one object file: '" + *o.objectFile + "' and '" + a + "'";
      return std::nullopt;
    }
    // The program reads the name from the DOS command tail: up to the next blank, at
    // most 125 characters after the blank that precedes it.
    if (a.find(' ') != std::string::npos || a.size() > 125) {
      error = "object file name '" + a + "': no blanks and at most 125 characters";
      return std::nullopt;
    }
    o.objectFile = a;
  }
  // Both options choose the cache directory, so neither could be given precedence without ignoring
  // the other.
  if (o.cacheDir && o.xdgCache) {
    error = "--cache-dir and --xdg-cache: give one";
    return std::nullopt;
  }
  // Both only shape the recording, so without --record they would have no effect; that is reported
  // instead of passed over.
  if ((o.recordScale || o.recordFps) && !o.record) {
    error = "--record-scale and --record-fps need --record";
    return std::nullopt;
  }
#ifdef __EMSCRIPTEN__
  // No PNG or sound conversion library for wasm, no ffmpeg to run; the page plays the
  // cards' own streams, and a page's run is live from its start.
  if (o.wav || o.record) {
    // With both options given, the message names --wav.
    error = std::string(o.wav ? "--wav" : "--record") + " is not in the web build";
    return std::nullopt;
  }
  if (o.from && !o.headless) {
    error = "--from is not in the web build's page (a headless run takes it)";
    return std::nullopt;
  }
  // Checked here and not in the --shot row, so the row is the same in every build.
  for (const Shot& s : o.shots) {
    if (!IsRawShotName(s.file)) {
      error = "--shot " + s.file + ": the web build writes raw shots (FILE.raw) only";
      return std::nullopt;
    }
  }
#endif
  return o;
}

}  // namespace tidemark::runner
