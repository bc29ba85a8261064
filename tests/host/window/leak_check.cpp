// SDL's X11, GL and D-Bus libraries keep allocations until the process ends, and SDL_Quit
// unloads them, so the leak checker can neither free nor name them. Leaks are checked in
// the other test programs; here they would only report those libraries.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}
