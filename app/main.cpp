// evofield: the program in a window. It reads no command line.

#include "app/application.h"
#include "app/status_watcher.h"
#include "platform/backend.h"
#include "platform/host.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  UseBinaryStandardStreams();
  auto backend = MakeSdlBackend();
  InstallBackend(backend.get());
  StatusWatcher watcher;  // the window's title shows the run
  SetRunObserver(&watcher);
  const int code = RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return code;
}
