/*
 * Turns the argument list into a ModOptions in one pass from left to right, and holds the usage
 * text. An option that takes a value pulls the next argument through a small lambda that moves the
 * loop on; numbers then go through the range-checked parsers at the top. The first bad argument
 * ends the pass with nullopt and a message in `error`, which main prints ahead of the usage text
 * before it exits with status 2.
 */
#include "modplayer/mod_options.h"

#include <cstdint>

#include "host/number_text.h"

namespace tidemark::modplayer {
namespace {

bool ParseSeconds(const std::string& text, double& out) {
  return platform::host::ParseDecimal(text, 86'400, out);
}

// Accepts base 10 from 0 to 127, and leaves `out` untouched on failure. The upper bound lets
// PlayModule narrow the value to the 8-bit firstOrder without loss.
bool ParseOrder(const std::string& text, int& out) {
  std::int64_t v = 0;
  if (!platform::host::ParseWhole(text, 10, 0, 127, v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

const char* ModUsage() {
  return "usage: tidemark-mod FILE [--path gus|sb] [--trace] [--seconds N] [--wav OUT]\n"
         "                   [--wav-rate card] [--order N]\n"
         "  Plays a 4-, 6- or 8-channel tracker module through the GUS or the SB player on\n"
         "  the emulated PC, for N seconds of machine time (default 10). Without --trace and\n"
         "  --wav it plays to the audio device in real time, showing the order position, the\n"
         "  row and the elapsed time on a terminal.\n"
         "  --path gus|sb   which player (default gus)\n"
         "  --trace         one line per sequencer tick: interrupts, order, row, tick, speed,\n"
         "                  tempo, and per channel sample, period, volume, effect, parameter\n"
         "  --seconds N     machine time to play, 0..86400\n"
         "  --wav OUT       write what the card played (44,100 Hz, 16-bit stereo): exactly\n"
         "                  the N seconds from the player's start; a write error ends the\n"
         "                  run with status 3\n"
         "  --wav-rate card the --wav file holds the card's own stream, not converted: the\n"
         "                  SB DSP's 8-bit unsigned bytes, the GUS's 16-bit stereo frames,\n"
         "                  at the card's rate, from its first sound on; a card that then\n"
         "                  plays at another rate or in another form ends the run (status 3)\n"
         "  --order N       first order position, 0..127\n"
         "  -h, --help      this text\n"
         "  TIDEMARK_FORMS=portable|avx2|avx512 in the environment: the level of the GF1's\n"
         "  voice loop and of the SB mixer's, as for tidemark (see tidemark --help)\n";
}

// Defaults come from ModOptions, so an option that is not given keeps its value there, and a
// repeated one takes the last value given. `live` and `terminal` are not set here: main derives
// them afterwards.
std::optional<ModOptions> ParseModOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  ModOptions o;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances `i` past the value, so the loop does not read it again as an option or a file. The
    // value is taken as it stands, even with a leading dash: `--wav --trace` names a file
    // "--trace" and leaves tracing off.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      // Parsing goes on after help, so a bad argument later in the line still gives a usage error.
      o.help = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--path") {
      if (!value(v)) return std::nullopt;
      if (v == "gus") {
        o.path = music::PlayerPath::kGus;
      } else if (v == "sb") {
        o.path = music::PlayerPath::kSb;
      } else {
        error = "--path takes gus or sb, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      if (!ParseSeconds(v, o.seconds)) {
        error = "--seconds takes a number of seconds from 0 to 86400, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--wav") {
      if (!value(v)) return std::nullopt;
      o.wav = v;
    } else if (a == "--wav-rate") {
      if (!value(v)) return std::nullopt;
      if (v != "card" && v != "44100") {
        error = "--wav-rate takes card or 44100, not '" + v + "'";
        return std::nullopt;
      }
      // 44100 is the default spelled out; it also undoes an earlier `--wav-rate card`.
      o.wavCardRate = v == "card";
    } else if (a == "--order") {
      if (!value(v)) return std::nullopt;
      if (!ParseOrder(v, o.order)) {
        error = "--order takes an order position from 0 to 127, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" has size 1 and falls through to the file name, as does an empty argument.
      error = "unknown option " + a;
      return std::nullopt;
    } else if (have_file) {
      error = "one module file only; also given " + a;
      return std::nullopt;
    } else {
      o.file = a;
      have_file = true;
    }
  }
  // Help needs no module, so `--help` alone succeeds with an empty `file`.
  if (!have_file && !o.help) {
    error = "no module FILE given";
    return std::nullopt;
  }
  return o;
}

}  // namespace tidemark::modplayer
