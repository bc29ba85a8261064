/*
 * Starts SDL's audio, keeps a device object alive until the wall clock has run for the asked
 * length, then shuts the audio down.
 */
#include "modplayer/live_play.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_library.h"

namespace tidemark::modplayer {

using platform::host::Sdl;

bool PlayLive(PlayerMachine& pc, platform::host::CardAudio& cards, platform::Clocks start,
              double seconds, bool terminal, std::ostream& out, std::ostream& err) {
  try {
    // Called first for its exception alone: the uses below sit outside this try.
    Sdl();
  } catch (const platform::host::SdlUnavailable& e) {
    err << "tidemark-mod: no audio (" << e.what() << ")\n";
    return false;
  }
  if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    err << "tidemark-mod: no audio (" << Sdl().GetError() << ")\n";
    return false;
  }
  bool played = false;
  {
    // The inner scope destroys the device before QuitSubSystem below, which also runs when the
    // open failed.
    platform::host::SdlAudio device(pc.machine(), cards, start);
    if (!device.open()) {
      err << "tidemark-mod: no audio device (" << Sdl().GetError() << ")\n";
    } else {
      played = true;
      const auto begin = std::chrono::steady_clock::now();
      for (;;) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (terminal) {
          const music::SongPosition p = pc.player().sequencer().Position();
          char line[64];
          // The carriage return redraws the same line; 75.5 seconds elapsed prints as 01:15.5.
          std::snprintf(line, sizeof line, "\rorder %3d  row %2d  %02d:%04.1f", p.order, p.row,
                        static_cast<int>(elapsed) / 60, elapsed - 60 * (static_cast<int>(elapsed) / 60));
          out << line << std::flush;
        }
        // Tested after printing, so a length of zero still shows one position; the sleep lets the
        // loop run slightly past the end.
        if (elapsed >= seconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (terminal) out << '\n';
    }
  }
  Sdl().QuitSubSystem(SDL_INIT_AUDIO);
  return played;
}

}  // namespace tidemark::modplayer
