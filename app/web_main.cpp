// evofield in a web page: the program, the script in the page's address (played first,
// then the person has the program) and the companions beside the picture.

#include <sstream>
#include <string>

#include "app/application.h"
#include "app/companion_watcher.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"
#include "sim/run_observer.h"
#include "sim/world.h"
#include "tools/run_end.h"
#include "tools/script.h"
#include "tools/script_player.h"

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

}  // namespace

int main() {
  PageScript script(AddressScript());
  auto backend = MakeWebBackend(&script);
  InstallBackend(backend.get());
  SetRunObserver(&script);
  const int code = RunProgram();
  script.ProgramEnded();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  TellPageProgramEnded(code);
  return code;
}
