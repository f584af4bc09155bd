// Any bytes given to the session reader: it must answer with a session whose events are in
// the order a replay relies on, or with a one-line error, and never crash. A session it
// takes is then replayed against the program (no picture drawn), which must end in bounded
// time whatever the session says: where it parts from the session, where a line cannot be
// delivered, at the session's end, or at a frame cap. The runner's own bound on calls that
// bring the program nothing is lowered here, so that an input that spins ends in
// milliseconds; run-briefly.sh gives each input a time bound that such a spin would pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/application.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/random.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

constexpr int64_t kMaxFrames = 2000;
constexpr int64_t kMostIdleCalls = 20000;

class FrameCap : public RunObserver {
 public:
  void FrameShown(int64_t frame, const World&) override {
    if (frame >= kMaxFrames) throw ProgramExit{0};
  }
};

void Replay(const Session& session) {
  SetRandomState(session.seed);
  Keys().Clear();
  TheMouseDriver() = MouseDriver{};
  if (!session.mouse) TheMouseDriver().SetPresent(false);
  TheApplication = Application{};
  TheWorld = World{};
  ReleaseHeap(HeapPosition{0});
  HeadlessBackend backend;
  backend.SetPictureQuery([] { return false; });
  SessionPlayer::Hooks hooks;
  hooks.mismatch = [](const std::string&) { throw ProgramExit{4}; };
  hooks.ended = []() -> bool { throw ProgramExit{0}; };
  SessionPlayer player(backend, session, false, std::move(hooks), kMostIdleCalls);
  FrameCap cap;
  ObserverFan fan({&player, &cap});
  InstallBackend(&player);
  SetRunObserver(&fan);
  RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  Session session;
  std::string error;
  if (!ParseSession(in, session, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  int64_t last_read = -1;
  for (const SessionKey& key : session.keys) {
    if (key.visible > key.read || key.visible <= last_read) std::abort();
    last_read = key.read;
  }
  int64_t last_call = -1;
  for (const SessionPointer& pointer : session.pointers) {
    if (pointer.call <= last_call) std::abort();
    last_call = pointer.call;
  }
  if (session.end.call < last_read || session.end.call < last_call) std::abort();
  const auto whole = [](const SessionCheckpoint& c) {
    if (c.digest.creature_parts.size() != static_cast<size_t>(c.digest.population)) std::abort();
  };
  for (const SessionCheckpoint& c : session.starts) whole(c);
  for (const SessionCheckpoint& c : session.frames) whole(c);
  whole(session.end.checkpoint);
  Replay(session);
  return 0;
}
