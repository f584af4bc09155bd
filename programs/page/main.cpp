// evofield in a web page: the program, the script in the page's address (played first,
// then the person has the program) and the companions beside the picture.

#include <emscripten.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "app/application.h"
#include "harness/companion_watcher.h"
#include "harness/script.h"
#include "harness/script_converter.h"
#include "harness/script_player.h"
#include "harness/scripted_input.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session/session_recorder.h"
#include "harness/session_rig.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"
#include "programs/page/page_lineage.h"
#include "sim/run_observer.h"
#include "sim/settings_table.h"
#include "sim/world.h"
#include "ui/setting_rows.h"

namespace {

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

std::string PageSessionText() {
  char* text = PageSession();
  std::string copy = text;
  std::free(text);
  return copy;
}

SessionRecorder* page_recorder = nullptr;
ScriptConverter* page_converter = nullptr;

// A session from the page, when it can be replayed here; else the page is told why not.
bool PageReplay(Session& session) {
  const std::string text = PageSessionText();
  if (text.empty()) return false;
  std::istringstream in(text);
  std::string error;
  if (ParseSession(in, session, error)) error = HostReplayProblem(session);
  if (error.empty()) return true;
  PageSessionError(("the session was not replayed: " + error).c_str());
  return false;
}

}  // namespace

// Called by the page while the program sleeps: the session recorded so far ("" when the
// page does not record).
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_session_text() {
  static std::string snapshot;
  snapshot = page_recorder != nullptr ? page_recorder->Snapshot() : "";
  return snapshot.c_str();
}

// Called by the page while the program sleeps: a script that does again what the program
// read so far, for the page's Copy link.
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_script_so_far() {
  static std::string snapshot;
  snapshot = page_converter != nullptr ? page_converter->Text() : "";
  return snapshot.c_str();
}

// The genes' names as the program shows them, for the page's inspector and chart: gene
// `gene` (0..6), and the gene of the chart's `k`th average (0..3).
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_gene_count() {
  return static_cast<int>(kGeneNames.size());
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_gene_name(int gene) {
  return kGeneNames[static_cast<size_t>(gene)].title;
}
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_chart_gene(int k) {
  return kShownGenes[static_cast<size_t>(k)];
}

// The value of the setup screen's row `row` (1..8) as the screen shows it, for the page's
// settings form.
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_setting_text(int row) {
  static std::string text;
  text = row >= 1 && row <= kRowCount ? ValueText(TheWorld.Settings, row) : "";
  return text.c_str();
}

int main() {
  Session session;
  const bool replaying = PageReplay(session);
  // A session replayed takes the place of the address's script, which is played first and
  // then hands the program over to the person.
  const Script script = replaying ? Script{} : AddressScript();
  HandOverEnder ender;
  ScriptPlayer player(script, ender);
  auto page = MakeWebBackend();
  ScriptedInput::Hooks script_hooks;
  script_hooks.handed_over = [](const std::string& why) { TellPageScriptDone(why.c_str()); };
  ScriptedInput scripted(*page, player, std::move(script_hooks));
  CompanionWatcher companions;
  SessionRig rig(scripted, {&companions, &scripted});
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
    rig.Replay(session, true, std::move(hooks));
  }
  if (PageRecords() != 0) {
    Session header;
    header.origin = "page";
    rig.RecordInMemory(header, true);
    page_recorder = rig.Recorder();
  }
  // In front of everything: what the program read, whoever gave it, for the page's links.
  ScriptConverter converter(rig.Front());
  page_converter = &converter;
  InstallBackend(&converter);
  // The lineage first: it has seen everything by the time another watcher ends the program.
  ObserverFan fan{&ThePageLineage().Recorder(), &converter, &rig.Observers()};
  SetRunObserver(&fan);
  const int code = RunProgram();
  companions.ProgramEnded();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  page_converter = nullptr;
  page_recorder = nullptr;
  TellPageProgramEnded(code);
  return code;
}
