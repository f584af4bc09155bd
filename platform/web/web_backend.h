#pragma once
// The browser backend: the program in a web page (web/), over the host code it shares
// with the window (platform/host/). The program keeps its blocking structure; every wait
// yields to the browser (the program is built with ASYNCIFY), and the page's events are
// queued by page.js and taken at the program's platform calls, as the window takes SDL's.
//
// Provides:
// - the page's picture put on the canvas from the program's memory at each shown page;
// - keys and the pointer (a touch as the left button) as page.js queues them, held off
//   while a script or a session from the page plays (SetScriptPlays, SetPersonInput);
// - the host controls from the page's buttons and keys, the status line's state, and the
//   creatures and generations that the page's inspector and chart read (by its watcher);
// - the PC's clock and retrace paced over the browser's clock.

#include <memory>
#include <string>

#include "platform/backend.h"

std::unique_ptr<Backend> MakeWebBackend();

// Tells the page that the program has ended (it then offers to start again).
void TellPageProgramEnded(int code);
// Tells the page that the script in its address could not be read.
void TellPageScriptError(int line, const char* message);
// Tells the page that the script has been played and the person has the program now
// (`message` says why, when it did not end by itself).
void TellPageScriptDone(const char* message);
// The script in the page's address ("" when there is none).
std::string PageScriptText();
