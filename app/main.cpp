// evofield: the program in a window. It reads no command line.

#include "app/application.h"
#include "platform/backend.h"
#include "platform/host.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  UseBinaryStandardStreams();
  auto backend = MakeSdlBackend();
  InstallBackend(backend.get());
  const int code = RunProgram();
  InstallBackend(nullptr);
  return code;
}
