#pragma once
// Keeps an X error about the program's own window from ending the process. Xlib's
// default handler exits with code 1 on any error; when another program destroys our
// window, every later request for it fails that way. The guard swallows the errors
// that name our window and notes that it is gone, so the program can end as after a
// close: at once, with exit code 0.

struct SDL_Window;

// Before the video subsystem starts: install the handler (the earlier one handles the rest).
void InstallX11ErrorGuard();
// The window to watch (nothing happens when it is not an X window).
void GuardX11Window(SDL_Window* window);
// True once an X request for the watched window failed because it no longer exists.
bool X11WindowLost();
// Asks the X server whether the watched window still exists (one round trip); false once
// it is gone. A window destroyed while nothing is drawn into it causes no error by itself.
bool X11WindowStillThere();
