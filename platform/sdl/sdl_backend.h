#pragma once
// The window backend. No SDL type appears outside platform/sdl/.
//
// Provides, over the host code shared with the page (platform/host/):
// - the page at the 4:3 shape of the monitors it was made for, letterboxed at any window
//   size, scaled sharply (whole multiples, then smooth), sized from the renderer's output;
// - keys from text input for printable characters and from key-downs for the rest, with
//   repeat; the pointer mapped onto the page, the classic arrow drawn in page pixels;
// - the host controls (Pause, F11, F12, Shift+F12, Alt+Enter full screen, Print Screen's
//   PNG), which never reach the program, and the title with the state;
// - the PC's clock and retrace paced over the steady clock, sleeping while the program
//   polls; closing the window (or an X error about it) ends the program at once.

#include <memory>

#include "platform/host/host_backend.h"

std::unique_ptr<HostBackend> MakeSdlBackend();
