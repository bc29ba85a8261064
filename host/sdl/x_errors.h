// Protocol errors of the window's X connection. Xlib's default answer to one is to print it
// and end the process with status 1; another client destroying the window makes them
// (BadWindow, BadDrawable on each later drawing), and a window that is gone should end the
// run as closing it does. Kept apart so Xlib's macros stay out of the host's code.
#pragma once

namespace tidemark::platform::host {

// Takes over Xlib's protocol error handler (process-wide; only when SDL drives X11).
void TakeXErrors();
// Whether an error said the window or its drawable no longer exists.
bool XWindowGone();

}  // namespace tidemark::platform::host
