// evofield-headless: the whole program against a software display and a scripted
// keyboard, mouse and clock. The run can be traced frame by frame, photographed, and its
// generations tabulated and plotted.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "harness/interruption.h"
#include "harness/script.h"
#include "harness/scripted_backend.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session_rig.h"
#include "outputs/generations.h"
#include "outputs/handin.h"
#include "outputs/lineage_csv.h"
#include "outputs/output_paths.h"
#include "outputs/plot.h"
#include "outputs/runner.h"
#include "outputs/trace.h"
#include "outputs/trace_compare.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/mouse_driver.h"
#include "platform/png/png_writer.h"
#include "platform/quoted_path.h"
#include "platform/random.h"
#include "platform/status.h"
#include "platform/system.h"
#include "programs/headless/headless_options.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

constexpr int kBadUsage = 2;
// What a run without --script behaves as, for its provenance.
constexpr std::string_view kDefaultScriptText = "key S\n";

int Complain(const std::string& message) {
  return SayFailure("evofield-headless", message, kBadUsage);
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

// Every file the run reads or writes, for the checks made before anything is touched. A
// new output is one more line here.
std::vector<RunnerFile> NamedFiles(const HeadlessOptions& o, const Script& script) {
  using Use = RunnerFile::Use;
  using Dash = RunnerFile::Dash;
  std::vector<RunnerFile> files;
  const auto add = [&files](std::string what, const std::string& path, Use use,
                            Dash dash = Dash::kName, std::string refused_as = {}) {
    if (!path.empty()) files.push_back({std::move(what), path, dash, use, std::move(refused_as)});
  };
  add("--script", o.script_path, Use::kRead, Dash::kStdin);
  add("--trace", o.trace_path, Use::kStream, Dash::kStdout);
  add("--generations", o.generations_path, Use::kStream, Dash::kStdout);
  add("--lineage", o.lineage_path, Use::kStream, Dash::kStdout);
  add("--newick", o.newick_path, Use::kWhole);
  add("--plot", o.plot_path, Use::kWhole);
  add("--movie", o.movie_path, Use::kWhole);
  add("--provenance", o.provenance_path, Use::kWhole);
  add("--replay", o.replay_path, Use::kRead);
  add("--record", o.record_path, Use::kStream);
  add("--to-script", o.to_script_path, Use::kWhole);
  for (const ScriptEvent& event : script.events) {
    if (event.kind != EventKind::kScreenshot) continue;
    const std::string line = "script:" + std::to_string(event.line);
    add("the screenshot of " + line, script.PathOf(event), Use::kWhole, Dash::kName,
        line + ": screenshot");
  }
  for (const int64_t frame : o.screenshot_frames) {
    add("the screenshot of frame " + std::to_string(frame),
        o.screenshot_dir + "/" + Runner::ScreenshotName(frame), Use::kWhole, Dash::kName,
        "--screenshot-frames");
  }
  return files;
}

// Makes the screenshot folder; returns "" or the message.
std::string MakeScreenshotFolder(const HeadlessOptions& o) {
  if (o.screenshot_dir.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(PathOf(o.screenshot_dir), ec);
  if (!std::filesystem::is_directory(PathOf(o.screenshot_dir))) {
    return "--screenshot-dir: cannot use " + QuotedPath(o.screenshot_dir) + ": " +
           (ec ? ec.message() : std::string("not a directory"));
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
  options.newick_path = o.newick_path;
  options.newick_generation = o.newick_generation;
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
  LineageCsv lineage;
};

// A run refused once its outputs are open: they are left as they were before.
int Refuse(Prepared& prepared, const std::string& message) {
  prepared.trace.Discard();
  prepared.generations.Discard();
  prepared.lineage.Discard();
  return Complain(message);
}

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
  // Every file is checked before the first is touched.
  if (const std::string bad = MakeScreenshotFolder(o); !bad.empty()) return Complain(bad);
  if (const Status checked = CheckRunnerFiles(NamedFiles(o, script)); !checked) {
    return Complain(checked.Message());
  }
  if (!PngWritingAvailable()) {
    for (const ScriptEvent& event : script.events) {
      if (event.kind != EventKind::kScreenshot) continue;
      std::fprintf(stderr, "script:%d: screenshot: %s\n", event.line, kNoPngInThisBuild);
      return kBadUsage;
    }
  }
  // Opened, all of them, before any is written: a file that cannot be opened leaves the
  // ones opened before it as they were.
  if (!o.trace_path.empty() && !prepared.trace.Open(o.trace_path)) {
    return Refuse(prepared, prepared.trace.Error());
  }
  if (!o.generations_path.empty() && !prepared.generations.Open(o.generations_path)) {
    return Refuse(prepared, prepared.generations.Error());
  }
  if (!o.lineage_path.empty() && !prepared.lineage.Open(o.lineage_path)) {
    return Refuse(prepared, prepared.lineage.Error());
  }
  if (const int signal_number = PendingInterruption(); signal_number != 0) {
    prepared.trace.Discard();
    prepared.generations.Discard();
    prepared.lineage.Discard();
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
  runner.RecordLineage(&prepared.lineage);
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
  // The written script is one of the files made once the run has ended; a recording is
  // closed with the runner's streams, before the trace's end line reaches the disk.
  std::string summary;
  if (!o.to_script_path.empty()) {
    rig.ConvertToScript(o.to_script_path, prepared.session);
    runner.AddFinalFile("the script", [&rig, &summary](const WholeFileAbandon& abandon) {
      return rig.WriteScript(summary, abandon);
    });
  }
  if (!o.record_path.empty()) {
    Session header;
    header.origin = "headless";
    header.seed = o.seed;
    header.mouse = !o.no_mouse;
    std::string error;
    if (!rig.Record(o.record_path, header, false, error)) return Refuse(prepared, error);
    runner.AddStream([&rig] { return rig.FinishRecording(); });
  }

  InstallBackend(&rig.Front());
  SetRunObserver(&rig.Observers());
  const int program_code = RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  const int code = runner.Finish(program_code);
  if (!summary.empty()) std::fprintf(stderr, "%s\n", summary.c_str());
  return code;
}

constexpr int kNotVerified = 4;
constexpr std::streamsize kLargestHandin = 64 << 20;

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(PathOf(path), std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

int NotVerified(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: not verified: %s\n", QuotedPath(path).c_str(), why.c_str());
  return kNotVerified;
}

// Replays the hand-in's session and holds the table it makes against the handed-in one.
// The replay is the runner's own: a session that parts from it is said as any replay says
// it, with exit code 4.
int VerifyHandin(const std::string& path) {
  std::string text;
  if (!ReadText(path, text)) return Complain("cannot read hand-in " + QuotedPath(path));
  if (static_cast<std::streamsize>(text.size()) > kLargestHandin) {
    return NotVerified(path, "the file is larger than any hand-in (64 MB)");
  }
  Handin handin;
  std::string error;
  if (!ParseHandin(text, handin, error)) return NotVerified(path, error);
  const int steps = LessonStepCount(handin.lesson);
  if (steps == 0) return NotVerified(path, "unknown lesson " + std::to_string(handin.lesson));
  if (handin.step < 1 || handin.step > steps) {
    return NotVerified(path, "lesson " + std::to_string(handin.lesson) + " has no step " +
                                 std::to_string(handin.step));
  }
  if (HandinDigest(handin) != handin.digest) {
    return NotVerified(path,
                       "its digest does not match its name, lesson, step, session, table and "
                       "answers: the file was changed after it was handed in");
  }
  {
    std::istringstream session_text(handin.session);
    Session session;
    if (!ParseSession(session_text, session, error)) {
      return NotVerified(path, "its session is not one: " + error);
    }
  }
  // The replay reads its session from a file and writes its table to one, as any run.
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string stem =
      (folder / ("evofield-verify-" + std::to_string(getpid()) + "-" + handin.digest)).string();
  HeadlessOptions o;
  o.replay_path = stem + ".session";
  o.generations_path = stem + ".csv";
  o.frame_limit = 0;
  const auto clean = [&o] {
    std::error_code ignored;
    std::filesystem::remove(PathOf(o.replay_path), ignored);
    std::filesystem::remove(PathOf(o.generations_path), ignored);
  };
  if (!WriteText(o.replay_path, handin.session)) {
    clean();
    return Complain("cannot write the session to " + QuotedPath(o.replay_path));
  }
  Prepared prepared;
  int code = Prepare(o, prepared);
  if (code == 0) code = Run(o, prepared);
  std::string replayed;
  const bool read = code == 0 && ReadText(o.generations_path, replayed);
  clean();
  if (code != 0) return code;
  if (!read) return Complain("cannot read the replay's table back");
  if (const std::string differs = CompareGenerationTables(replayed, handin.generations);
      !differs.empty()) {
    return NotVerified(path, differs);
  }
  int64_t generations = 0;
  for (size_t at = replayed.find('\n'); at != std::string::npos && at + 1 < replayed.size();
       at = replayed.find('\n', at + 1)) {
    // A row of a generation change has a generation above 0 (the third column).
    const size_t run_end = replayed.find(',', at + 1);
    const size_t frame_end = replayed.find(',', run_end + 1);
    if (replayed.compare(frame_end + 1, 2, "0,") != 0) ++generations;
  }
  std::printf("verified: lesson %d, %lld generations\n", handin.lesson,
              static_cast<long long>(generations));
  return 0;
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
  if (!options.verify_handin_path.empty()) return VerifyHandin(options.verify_handin_path);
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
