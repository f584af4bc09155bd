// evofield-headless: the whole program against a software display and a scripted
// keyboard, mouse and clock. The run can be traced frame by frame, photographed, and its
// generations tabulated and plotted.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "harness/interruption.h"
#include "harness/quoted_path.h"
#include "harness/script.h"
#include "harness/scripted_backend.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session_rig.h"
#include "outputs/generations.h"
#include "outputs/output_paths.h"
#include "outputs/plot.h"
#include "outputs/runner.h"
#include "outputs/trace.h"
#include "outputs/trace_compare.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/mouse_driver.h"
#include "platform/png/png_writer.h"
#include "platform/random.h"
#include "platform/system.h"
#include "programs/headless/headless_options.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

constexpr int kBadUsage = 2;
// What a run without --script behaves as, for its provenance.
constexpr std::string_view kDefaultScriptText = "key S\n";

int Complain(const std::string& message) {
  std::fprintf(stderr, "%s\n", HeadlessMessage(message).c_str());
  return kBadUsage;
}

int Interrupted(int signal_number) {
  Complain(InterruptionMessage(signal_number) + " before the run began");
  return InterruptionExitCode(signal_number);
}

// Reads the script as it arrives, line by line, and stops at its first bad line (so a
// never-ending stream of bad lines is refused at once). Returns 0 with the script read
// and the digest of its bytes, else the exit code, its line said.
int ReadScript(const std::string& path, Script& script, std::string& digest) {
  const bool is_stdin = path == "-";
  const int fd = is_stdin ? kStandardInput : OpenForReading(path);
  if (fd < 0) {
    return Complain("cannot read script " + QuotedPath(path) + ": " + OpenFailure(path, errno));
  }
  ScriptReader reader;
  ScriptDigester digester;
  std::vector<char> chunk(1 << 16);
  int cause = 0;
  bool good = true;
  for (;;) {
    const int64_t got = ReadSome(fd, chunk.data(), chunk.size());
    if (const int signal_number = PendingInterruption(); signal_number != 0) {
      if (!is_stdin) CloseFile(fd);
      return Interrupted(signal_number);
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      cause = got < 0 ? errno : 0;
      break;
    }
    const std::string_view piece(chunk.data(), static_cast<size_t>(got));
    digester.Add(piece);
    good = reader.Feed(piece);
    if (!good) break;
  }
  if (!is_stdin) CloseFile(fd);
  if (good && cause != 0) {
    return Complain("cannot read script " + QuotedPath(path) + ": " + OpenFailure(path, cause));
  }
  if (!good || !reader.Finish()) {
    std::fprintf(stderr, "script:%d: %s\n", reader.Error().line, reader.Error().message.c_str());
    return kBadUsage;
  }
  script = std::move(reader.Result());
  digest = digester.Hex();
  return 0;
}

// Every file the run reads or writes, for the check that no two are the same.
std::vector<RunnerFile> NamedFiles(const HeadlessOptions& o, const Script& script) {
  std::vector<RunnerFile> files;
  if (!o.script_path.empty())
    files.push_back({"--script", o.script_path, RunnerFile::Dash::kStdin});
  if (!o.trace_path.empty()) files.push_back({"--trace", o.trace_path, RunnerFile::Dash::kStdout});
  if (!o.generations_path.empty()) {
    files.push_back({"--generations", o.generations_path, RunnerFile::Dash::kStdout});
  }
  if (!o.plot_path.empty()) files.push_back({"--plot", o.plot_path});
  if (!o.movie_path.empty()) files.push_back({"--movie", o.movie_path});
  if (!o.provenance_path.empty()) files.push_back({"--provenance", o.provenance_path});
  if (!o.replay_path.empty()) files.push_back({"--replay", o.replay_path});
  if (!o.record_path.empty()) files.push_back({"--record", o.record_path});
  if (!o.to_script_path.empty()) files.push_back({"--to-script", o.to_script_path});
  for (const ScriptEvent& event : script.events) {
    if (event.kind != EventKind::kScreenshot) continue;
    files.push_back(
        {"the screenshot of script:" + std::to_string(event.line), script.PathOf(event)});
  }
  for (const int64_t frame : o.screenshot_frames) {
    files.push_back({"the screenshot of frame " + std::to_string(frame),
                     o.screenshot_dir + "/" + Runner::ScreenshotName(frame)});
  }
  return files;
}

// Makes the screenshot folder and checks that every picture (and the provenance) can be
// written where it is to go; returns "" or the message.
std::string CheckPictures(const HeadlessOptions& o, const Script& script) {
  if (!o.screenshot_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(PathOf(o.screenshot_dir), ec);
    if (!std::filesystem::is_directory(PathOf(o.screenshot_dir))) {
      return "--screenshot-dir: cannot use " + QuotedPath(o.screenshot_dir) + ": " +
             (ec ? ec.message() : std::string("not a directory"));
    }
    for (const int64_t frame : o.screenshot_frames) {
      const std::string path = o.screenshot_dir + "/" + Runner::ScreenshotName(frame);
      if (const std::string problem = PictureTargetProblem(path); !problem.empty()) {
        return "--screenshot-frames: cannot write " + QuotedPath(path) + ": " + problem;
      }
    }
  }
  // The plot, the movie and the provenance are all made beside their place and renamed into
  // it.
  for (const auto& [option, file] :
       {std::pair<const char*, const std::string&>{"--plot", o.plot_path},
        {"--movie", o.movie_path},
        {"--provenance", o.provenance_path}}) {
    if (file.empty()) continue;
    if (const std::string problem = PictureTargetProblem(file); !problem.empty()) {
      return std::string(option) + ": cannot write " + QuotedPath(file) + ": " + problem;
    }
  }
  for (const ScriptEvent& event : script.events) {
    if (event.kind != EventKind::kScreenshot) continue;
    const std::string& path = script.PathOf(event);
    if (const std::string problem = PictureTargetProblem(path); !problem.empty()) {
      return "script:" + std::to_string(event.line) + ": screenshot: cannot write " +
             QuotedPath(path) + ": " + problem;
    }
  }
  return {};
}

RunnerOptions RunnerOptionsOf(const HeadlessOptions& o) {
  RunnerOptions options;
  options.frame_limit = o.frame_limit;
  options.until_generation = o.until_generation;
  options.provenance.until_generation = o.until_generation;
  options.screenshot_dir = o.screenshot_dir;
  options.screenshot_frames = o.screenshot_frames;
  options.plot_path = o.plot_path;
  options.movie_path = o.movie_path;
  options.movie_every = o.movie_every;
  options.movie_first = o.movie_first;
  options.movie_last = o.movie_last;
  options.movie_scale = o.movie_scale;
  options.trace_every = o.trace_every;
  options.provenance_path = o.provenance_path;
  options.provenance.seed = o.seed;
  options.provenance.frames = o.frame_limit;
  return options;
}

// Everything the run needs from the files, read and checked before the first is written.
struct Prepared {
  Session session;  // of --replay
  Script script;
  std::string script_digest;
  TraceWriter trace;
  GenerationsCsv generations;
};

// Returns 0 with `prepared` filled, else the exit code, its line said.
int Prepare(HeadlessOptions& o, Prepared& prepared) {
  const bool replay = !o.replay_path.empty();
  if (replay) {
    std::string error;
    if (!LoadSession(o.replay_path, prepared.session, error)) return Complain(error);
    o.seed = prepared.session.seed;
    o.no_mouse = !prepared.session.mouse;
  }
  // Until the run begins a signal also breaks off a read that waits for the script.
  CatchInterruptions(false);
  // The script is read whole and checked before anything runs.
  prepared.script = replay ? Script{} : DefaultScript();
  if (!replay) prepared.script_digest = ScriptDigest(kDefaultScriptText);
  if (!o.script_path.empty()) {
    const int code = ReadScript(o.script_path, prepared.script, prepared.script_digest);
    if (code != 0) return code;
  }
  const Script& script = prepared.script;
  // Every file is checked before the first is written.
  if (const std::string same = FindSameFile(NamedFiles(o, script)); !same.empty()) {
    return Complain(same);
  }
  if (const std::string bad = CheckPictures(o, script); !bad.empty()) return Complain(bad);
  if (!PngWritingAvailable()) {
    for (const ScriptEvent& event : script.events) {
      if (event.kind != EventKind::kScreenshot) continue;
      std::fprintf(stderr, "script:%d: screenshot: %s\n", event.line, kNoPngInThisBuild);
      return kBadUsage;
    }
  }
  if (!o.trace_path.empty() && !prepared.trace.Open(o.trace_path)) {
    return Complain(prepared.trace.Error());
  }
  if (!o.generations_path.empty() && !prepared.generations.Open(o.generations_path)) {
    return Complain(prepared.generations.Error());
  }
  if (const int signal_number = PendingInterruption(); signal_number != 0) {
    return Interrupted(signal_number);
  }
  return 0;
}

// A replay's end and parting end the run as the runner ends it. `more_script`: a script
// goes on where the session ends (else the run ends there with reason `session`).
SessionPlayer::Hooks ReplayHooks(Runner& runner, bool more_script) {
  SessionPlayer::Hooks hooks;
  hooks.mismatch = [&runner](const std::string& message) {
    runner.EndRun(EndReason::kMismatch, message);
  };
  hooks.ended = [&runner, more_script] {
    if (!more_script) runner.EndRun(EndReason::kSession, "");
    return true;
  };
  return hooks;
}

int Run(const HeadlessOptions& o, Prepared& prepared) {
  // From here on reads and writes go on through a signal; the run stops at the next frame
  // boundary or input call.
  CatchInterruptions(true);
  RunnerOptions options = RunnerOptionsOf(o);
  options.provenance.script_digest = prepared.script_digest;
  Runner runner(prepared.script, std::move(options), &prepared.trace, &prepared.generations);
  ScriptedBackend backend(runner.Player(), [&runner] { runner.StopIfInterrupted(); });
  HeadlessBackend& headless = backend.Headless();
  if (o.display_fault == DisplayFault::kRegister) headless.SetDriverAvailable(false);
  if (o.display_fault == DisplayFault::kGraphics) headless.SetDisplayAvailable(false);
  if (o.no_mouse) TheMouseDriver().SetPresent(false);
  // Frames whose picture nobody can capture are computed without their raster work.
  headless.SetPictureQuery([&runner] { return runner.PictureMayBeCaptured(); });
  SetRandomState(o.seed);
  // The program sets it first at its first generation change; the trace shows 0 until then.
  TheWorld.TotalFitness = 0;

  SessionRig rig(backend, {&runner, &backend});
  if (!o.replay_path.empty()) {
    rig.Replay(prepared.session, false, ReplayHooks(runner, !o.script_path.empty()));
  }
  if (!o.to_script_path.empty()) rig.ConvertToScript(o.to_script_path, prepared.session);
  if (!o.record_path.empty()) {
    Session header;
    header.origin = "headless";
    header.seed = o.seed;
    header.mouse = !o.no_mouse;
    std::string error;
    if (!rig.Record(o.record_path, header, false, error)) return Complain(error);
  }

  InstallBackend(&rig.Front());
  SetRunObserver(&rig.Observers());
  const int program_code = RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  int code = runner.Finish(program_code);
  std::string summary, error;
  if (!rig.Finish(summary, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    if (code == 0) code = 1;
  }
  if (!summary.empty()) std::fprintf(stderr, "%s\n", summary.c_str());
  return code;
}

int Main(int argc, char** argv) {
  UseBinaryStandardStreams();
  ParsedCommandLine parsed =
      ParseHeadlessCommandLine(argc, argv, {PngWritingAvailable(), ChartsAvailable()});
  if (!parsed.options) {
    std::fputs(parsed.text.c_str(), parsed.exit_code == 0 ? stdout : stderr);
    if (parsed.exit_code != 0) std::fputc('\n', stderr);
    return parsed.exit_code;
  }
  HeadlessOptions& options = *parsed.options;
  if (!options.compare.empty())
    return CompareTraces(options.compare[0], options.compare[1], options.summary);
  Prepared prepared;
  if (const int code = Prepare(options, prepared); code != 0) return code;
  return Run(options, prepared);
}

}  // namespace

// Memory that runs out, in reading a script or in the run, ends the runner with one line;
// the outputs are closed on the way out and keep their whole lines.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("evofield-headless: out of memory\n", stderr);
  } catch (const std::length_error&) {
    std::fputs("evofield-headless: out of memory\n", stderr);
  }
  return 1;
}
