// evofield in a web page: the program, the script in the page's address (played first,
// then the person has the program) and the companions beside the picture.

#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "app/application.h"
#include "harness/companion_watcher.h"
#include "harness/run_end.h"
#include "harness/script.h"
#include "harness/script_player.h"
#include "harness/session/session_player.h"
#include "harness/session/session_recorder.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"
#include "programs/page/page_lineage.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

// Thrown by the player's end of a run: in the page the script's end hands the program over.
struct ScriptHandover {
  EndReason reason;
  std::string message;
};

class Handover final : public RunEnder {
 public:
  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override {
    throw ScriptHandover{reason, message};
  }
};

// The script player behind the page's input hooks, and its phases from the program.
class PageScript final : public InputSource, public CompanionWatcher {
 public:
  explicit PageScript(Script script) : script_(std::move(script)), player_(script_, ender_) {
    active_ = !script_.blocks.empty();
  }

  bool Active() const override { return active_; }
  void BeforeKeyTest() override {
    Guard([this] { player_.BeforeKeyTest(); });
  }
  void AfterKeyTest(bool found) override {
    Guard([this, found] { player_.AfterKeyTest(found); });
  }
  void WaitForKey() override {
    Guard([this] { player_.WaitForKey(); });
  }
  void AfterKeyRead() override {
    Guard([this] { player_.AfterKeyRead(); });
  }
  void BeforePointerRead() override {
    Guard([this] { player_.BeforePointerRead(); });
  }
  void AfterPointerRead(const MouseState& state) override {
    Guard([this, &state] { player_.AfterPointerRead(state); });
  }

  void SetupScreenEntered() override {
    CompanionWatcher::SetupScreenEntered();
    if (active_) player_.SetupEntered();
  }
  void SetupScreenLeft() override {
    CompanionWatcher::SetupScreenLeft();
    if (active_) player_.SetupLeft();
  }
  void FrameBegins(int64_t frame) override {
    CompanionWatcher::FrameBegins(frame);
    if (active_) player_.FrameBegins(frame);
  }
  void FrameShown(int64_t frame, const World& world) override {
    CompanionWatcher::FrameShown(frame, world);
    if (active_ && world.ReturnToMenu) player_.FrameLoopEnded();
  }

 private:
  template <class Call>
  void Guard(Call call) {
    if (!active_) return;
    try {
      call();
    } catch (const ScriptHandover& handover) {
      Finish(handover.reason == EndReason::kScript ? "" : handover.message);
      return;
    }
    // Every event taken, the last key read: from now on the person's input counts.
    if (player_.AllTaken()) Finish("");
  }
  void Finish(const std::string& message) {
    active_ = false;
    TellPageScriptDone(message.c_str());
  }

  Script script_;
  Handover ender_;
  ScriptPlayer player_;
  bool active_ = false;
};

// The script in the address, without its screenshots (the page has its own button).
Script AddressScript() {
  Script script;
  const std::string text = PageScriptText();
  if (text.empty()) return script;
  std::istringstream in(text);
  ScriptError bad;
  if (!ParseScript(in, script, bad)) {
    TellPageScriptError(bad.line, bad.message.c_str());
    return Script{};
  }
  // The same blocks and gates with every event but the screenshots.
  Script played;
  for (const ScriptBlock& block : script.blocks) {
    played.AddGate(block.gate, block.frame);
    for (const ScriptEvent& event : script.EventsOf(block)) {
      if (event.kind != EventKind::kScreenshot) played.AddEvent(event);
    }
  }
  played.Close();
  script = std::move(played);
  return script;
}

// Sessions: the page's Record starts the program afresh recording into memory, and its
// download takes the session so far; a session opened from a file or the address replays at
// its pace, then the person has the program.
EM_JS(char*, PageSession, (), {
  const text = Module.evofieldPage.session || "";
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
EM_JS(int, PageRecords, (), { return Module.evofieldPage.record ? 1 : 0; });
EM_JS(void, PageSessionError, (const char* message),
      { Module.evofieldPage.sessionError(UTF8ToString(message)); });
EM_JS(void, PageSessionDone, (), { Module.evofieldPage.sessionDone(); });

SessionRecorder* page_recorder = nullptr;

std::string PageSessionText() {
  char* text = PageSession();
  std::string copy = text;
  std::free(text);
  return copy;
}

}  // namespace

// Called by the page while the program sleeps: the session recorded so far ("" when the
// page does not record).
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_session_text() {
  static std::string snapshot;
  snapshot = page_recorder != nullptr ? page_recorder->Snapshot() : "";
  return snapshot.c_str();
}

int main() {
  Session session;
  bool replaying = false;
  const std::string session_text = PageSessionText();
  if (!session_text.empty()) {
    std::istringstream in(session_text);
    std::string error;
    replaying = ParseSession(in, session, error);
    if (replaying && (session.seed != 0 || !session.mouse)) {
      replaying = false;
      error = "a session with a seed or without a mouse replays only in evofield-headless";
    }
    if (!replaying) PageSessionError(("the session was not replayed: " + error).c_str());
  }
  // A session replayed takes the place of the address's script.
  PageScript script(replaying ? Script{} : AddressScript());
  auto backend = MakeWebBackend(&script);
  Backend* front = backend.get();
  std::optional<SessionPlayer> player;
  if (replaying) {
    SessionPlayer::Hooks hooks;
    hooks.mismatch = [](const std::string& message) {
      PageSessionError(message.c_str());
      throw ProgramExit{4};
    };
    hooks.ended = [] {
      PageSessionDone();
      return true;
    };
    player.emplace(*front, session, true, std::move(hooks));
    front = &*player;
  }
  std::optional<SessionRecorder> recorder;
  if (PageRecords() != 0) {
    Session header;
    header.origin = "page";
    recorder.emplace(*front, header, true);
    recorder->OpenInMemory();
    page_recorder = &*recorder;
    front = &*recorder;
  }
  // The lineage first: it has seen everything by the time another watcher ends the program.
  ObserverFan fan{&ThePageLineage().Recorder(), recorder ? &*recorder : nullptr, &script,
                  player ? &*player : nullptr};
  InstallBackend(front);
  SetRunObserver(&fan);
  const int code = RunProgram();
  script.ProgramEnded();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  TellPageProgramEnded(code);
  return code;
}
