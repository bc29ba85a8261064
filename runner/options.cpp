#include "runner/options.h"

#include <charconv>
#include <functional>
#include <map>

namespace tidemark::runner {
namespace {

bool ParseInt(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

bool ParseShot(const std::string& text, Shot& shot) {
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
    if (!ParseInt(when, 0, INT32_MAX, tick)) return false;
    shot.when = Shot::When::kTick;
    shot.tick = static_cast<std::int32_t>(tick);
  }
  return true;
}

}  // namespace

const char kUsage[] =
    "usage: tidemark [OPTIONS] [OBJECT_FILE]\n"
    "\n"
    "The TIDEMARK III invitation intro by VELMORA, on an emulated PC.\n"
    "\n"
    "  --card silent|sb-stereo|sb-mono|gus|sb-awe\n"
    "                        answer the setup screen with this card, then Enter\n"
    "  --keys LIST           keys typed at the setup screen, comma-separated:\n"
    "                        left,right,up,down,space,enter,esc or one character\n"
    "  --headless            no window, no audio device; virtual clock; as fast as possible\n"
    "  --until TICK          press Escape once the show's timeline tick reaches TICK\n"
    "  --shot WHEN:FILE.png  save the display; WHEN = setup, a timeline tick, or end\n"
    "  --wav FILE.wav        write what the sound card plays (44,100 Hz, 16-bit stereo)\n"
    "  --dump-tables DIR     after the start-up steps, write the precalculated tables\n"
    "  --hardware LIST       emulated cards, e.g. \"sb16:220,5,1 gus:240\" or \"none\"\n"
    "  --xms-kb N            emulated extended memory in KB (default 16384)\n"
    "  --cpu 386|286|v86     emulated processor (default 386)\n"
    "  --font FILE           PSF console font for text mode\n"
    "  --log FILE            one line per event of the run\n"
    "  --record FILE.mkv     the show as video with sound\n"
    "  --fullscreen          start fullscreen (window host; F11 or Alt+Enter toggles)\n"
    "  --scale N             initial window size: N times 320x240 (default 3, 960x720)\n"
    "  --no-vsync            present without waiting for the display\n"
    "  -h, --help            this text\n"
    "  --version             the program's version\n";

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  using Handler = std::function<bool(const std::string&)>;
  const std::map<std::string, Handler> with_value = {
      {"--card",
       [&](const std::string& v) {
         static const char* kCards[] = {"silent", "sb-stereo", "sb-mono", "gus", "sb-awe"};
         for (const char* c : kCards) {
           if (v == c) {
             o.card = v;
             return true;
           }
         }
         return false;
       }},
      {"--keys",
       [&](const std::string& v) {
         o.keys = v;
         return !v.empty();
       }},
      {"--until",
       [&](const std::string& v) {
         std::int64_t t = 0;
         if (!ParseInt(v, 0, INT32_MAX, t)) return false;
         o.until = static_cast<std::int32_t>(t);
         return true;
       }},
      {"--shot",
       [&](const std::string& v) {
         Shot s;
         if (!ParseShot(v, s)) return false;
         o.shots.push_back(s);
         return true;
       }},
      {"--wav",
       [&](const std::string& v) {
         o.wav = v;
         return !v.empty();
       }},
      {"--dump-tables",
       [&](const std::string& v) {
         o.dumpTables = v;
         return !v.empty();
       }},
      {"--hardware",
       [&](const std::string& v) {
         o.hardware = v;
         return !v.empty();
       }},
      {"--xms-kb",
       [&](const std::string& v) {
         std::int64_t kb = 0;
         // The XMS query answers in 16 bits of KB.
         if (!ParseInt(v, 0, 65'535, kb)) return false;
         o.xmsKb = static_cast<std::uint32_t>(kb);
         return true;
       }},
      {"--cpu",
       [&](const std::string& v) {
         if (v == "386")
           o.cpu = platform::CpuModel::k386;
         else if (v == "286")
           o.cpu = platform::CpuModel::k286;
         else if (v == "v86")
           o.cpu = platform::CpuModel::kV86;
         else
           return false;
         return true;
       }},
      {"--font",
       [&](const std::string& v) {
         o.font = v;
         return !v.empty();
       }},
      {"--log",
       [&](const std::string& v) {
         o.log = v;
         return !v.empty();
       }},
      {"--record",
       [&](const std::string& v) {
         o.record = v;
         return !v.empty();
       }},
      {"--scale",
       [&](const std::string& v) {
         std::int64_t s = 0;
         if (!ParseInt(v, 1, 16, s)) return false;
         o.scale = static_cast<int>(s);
         return true;
       }},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--headless", [&] { o.headless = true; }}, {"--fullscreen", [&] { o.fullscreen = true; }},
      {"--no-vsync", [&] { o.vsync = false; }},   {"-h", [&] { o.help = true; }},
      {"--help", [&] { o.help = true; }},         {"--version", [&] { o.version = true; }},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (const auto f = flags.find(a); f != flags.end()) {
      f->second();
      continue;
    }
    std::string name = a;
    std::optional<std::string> value;
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (const auto h = with_value.find(name); h != with_value.end()) {
      if (!value) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return std::nullopt;
        }
        value = args[++i];
      }
      if (!h->second(*value)) {
        error = "bad value for " + name + ": '" + *value + "'";
        return std::nullopt;
      }
      continue;
    }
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
  return o;
}

std::string UnavailableFeature(const Options& o) {
  if (o.wav) return "--wav is not available yet (the sound cards' output is not built)";
  if (o.hardware) return "--hardware is not available yet (the emulated sound cards are not built)";
  if (o.record) return "--record is not available yet";
  return {};
}

}  // namespace tidemark::runner
