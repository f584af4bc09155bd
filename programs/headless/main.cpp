// evofield-headless: the whole program against a software display and a scripted
// keyboard, mouse and clock. The run can be traced frame by frame, photographed, and its
// generations tabulated and plotted.

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "harness/interruption.h"
#include "harness/quoted_path.h"
#include "harness/script.h"
#include "harness/scripted_backend.h"
#include "outputs/generations.h"
#include "outputs/output_paths.h"
#include "outputs/plot.h"
#include "outputs/runner.h"
#include "outputs/session_rig.h"
#include "outputs/trace.h"
#include "outputs/trace_compare.h"
#include "platform/backend.h"
#include "platform/mouse_driver.h"
#include "platform/png/png_writer.h"
#include "platform/random.h"
#include "platform/system.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

constexpr int kBadUsage = 2;
// What a run without --script behaves as, for its provenance.
constexpr std::string_view kDefaultScriptText = "key S\n";

int Complain(const std::string& message) {
  std::string line = "evofield-headless: " + message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "%s\n", line.c_str());
  return kBadUsage;
}

std::optional<uint64_t> WholeNumber(const std::string& text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > max) {
    return std::nullopt;
  }
  return value;
}

int Interrupted(int signal_number);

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

struct CommandLine {
  std::string script_path;
  std::string trace_path;
  std::string trace_every = "1";
  std::string frames = "1000";
  std::string until_generation;
  std::string seed = "0";
  std::string screenshot_dir;
  std::string screenshot_frames;
  std::string generations_path;
  std::string lineage_path;
  std::string newick_path;
  std::string newick_generation;
  std::string plot_path;
  std::string provenance_path;
  std::string display_fault;
  bool no_mouse = false;
  std::string record_path;
  std::string replay_path;
  std::vector<std::string> compare;
  std::string to_script_path;
};

bool ParseFrameList(const std::string& text, std::vector<int64_t>& frames) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto frame = WholeNumber(item, INT64_MAX);
    if (!frame) return false;
    frames.push_back(static_cast<int64_t>(*frame));
  }
  std::sort(frames.begin(), frames.end());
  // A frame named twice is one picture.
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return !frames.empty();
}

// Every file the run reads or writes, for the check that no two are the same.
std::vector<RunnerFile> NamedFiles(const CommandLine& cl, const RunnerOptions& options,
                                   const Script& script) {
  std::vector<RunnerFile> files;
  if (!cl.script_path.empty()) {
    files.push_back({"--script", cl.script_path, RunnerFile::Dash::kStdin});
  }
  if (!cl.trace_path.empty())
    files.push_back({"--trace", cl.trace_path, RunnerFile::Dash::kStdout});
  if (!cl.generations_path.empty()) {
    files.push_back({"--generations", cl.generations_path, RunnerFile::Dash::kStdout});
  }
  if (!cl.lineage_path.empty()) {
    files.push_back({"--lineage", cl.lineage_path, RunnerFile::Dash::kStdout});
  }
  if (!cl.newick_path.empty()) files.push_back({"--newick", cl.newick_path});
  if (!cl.plot_path.empty()) files.push_back({"--plot", cl.plot_path});
  if (!cl.provenance_path.empty()) files.push_back({"--provenance", cl.provenance_path});
  if (!cl.replay_path.empty()) files.push_back({"--replay", cl.replay_path});
  if (!cl.record_path.empty()) files.push_back({"--record", cl.record_path});
  if (!cl.to_script_path.empty()) files.push_back({"--to-script", cl.to_script_path});
  for (const ScriptEvent& event : script.events) {
    if (event.kind != EventKind::kScreenshot) continue;
    files.push_back(
        {"the screenshot of script:" + std::to_string(event.line), script.PathOf(event)});
  }
  for (const int64_t frame : options.screenshot_frames) {
    files.push_back({"the screenshot of frame " + std::to_string(frame),
                     cl.screenshot_dir + "/" + Runner::ScreenshotName(frame)});
  }
  return files;
}

// Makes the screenshot folder and checks that every picture (and the provenance) can be
// written where it is to go; returns "" or the message.
std::string CheckPictures(const CommandLine& cl, RunnerOptions& options, const Script& script) {
  if (!cl.screenshot_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(PathOf(cl.screenshot_dir), ec);
    if (!std::filesystem::is_directory(PathOf(cl.screenshot_dir))) {
      return "--screenshot-dir: cannot use " + QuotedPath(cl.screenshot_dir) + ": " +
             (ec ? ec.message() : std::string("not a directory"));
    }
    options.screenshot_dir = cl.screenshot_dir;
    for (const int64_t frame : options.screenshot_frames) {
      const std::string path = cl.screenshot_dir + "/" + Runner::ScreenshotName(frame);
      if (const std::string problem = PictureTargetProblem(path); !problem.empty()) {
        return "--screenshot-frames: cannot write " + QuotedPath(path) + ": " + problem;
      }
    }
  }
  // The plot and the provenance are both made beside their place and renamed into it.
  for (const auto& [option, file] :
       {std::pair<const char*, const std::string&>{"--plot", cl.plot_path},
        {"--provenance", cl.provenance_path},
        {"--newick", cl.newick_path}}) {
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

int Interrupted(int signal_number) {
  Complain(InterruptionMessage(signal_number) + " before the run began");
  return InterruptionExitCode(signal_number);
}

int Main(int argc, char** argv) {
  UseBinaryStandardStreams();
  CLI::App app{
      "Runs evofield against a software display and a scripted keyboard, mouse and clock."};
  app.name("evofield-headless");
  // Options begin with "-" on every host: on Windows CLI11 would also take "/name" for
  // one, and so an absolute path given as an option's second value.
  app.allow_windows_style_options(false);
  CommandLine cl;
  app.add_option("--script", cl.script_path,
                 "input script; - reads standard input (default: the one line 'key S')")
      ->type_name("FILE");
  app.add_option("--frames", cl.frames,
                 "end after frame N has been shown; 0 for no limit (default 1000)")
      ->type_name("N");
  app.add_option("--until-generation", cl.until_generation,
                 "end the run in the frame whose generation change makes generation N (end "
                 "reason 'generations'); without --frames there is no frame limit")
      ->type_name("N");
  app.add_option("--trace", cl.trace_path,
                 "write the JSON Lines trace to FILE; - for stdout; a name ending in .zst is "
                 "compressed with zstd")
      ->type_name("FILE");
  app.add_option("--trace-every", cl.trace_every,
                 "trace only frames whose number is a multiple of K, and every frame with a "
                 "generation change (default 1: every frame)")
      ->type_name("K");
  app.add_option("--seed", cl.seed, "starting state of the random source, 0 to 4294967295")
      ->type_name("S");
  app.add_option("--screenshot-dir", cl.screenshot_dir,
                 "directory for the pictures of --screenshot-frames")
      ->type_name("DIR");
  app.add_option("--screenshot-frames", cl.screenshot_frames,
                 "comma list of frames: a PNG of the shown page after each, frame-NNNNNN.png")
      ->type_name("LIST");
  app.add_option("--generations", cl.generations_path,
                 "write one CSV row per population and per generation change to FILE")
      ->type_name("FILE");
  app.add_option("--lineage", cl.lineage_path,
                 "write one CSV row per creature (its parents, crossover, mutations, genes and "
                 "end), in the ALife Data Standards phylogeny form, to FILE")
      ->type_name("FILE");
  app.add_option("--newick", cl.newick_path,
                 "at the end, write the family tree of the last run's natives to FILE as "
                 "Newick")
      ->type_name("FILE");
  app.add_option("--newick-generation", cl.newick_generation,
                 "with --newick: the tree of generation G's natives (default: those alive at "
                 "the end)")
      ->type_name("G");
  app.add_option(
         "--plot", cl.plot_path,
         "draw the per-generation charts into FILE: SVG for a name ending in .svg, else PNG")
      ->type_name("FILE");
  app.add_option("--provenance", cl.provenance_path,
                 "when the run ends well, write its program version, settings, seed, frames and "
                 "script digest to FILE as JSON, last of all outputs")
      ->type_name("FILE");
  app.add_flag("--no-mouse", cl.no_mouse, "run without a mouse driver");
  app.add_option("--display-fault", cl.display_fault,
                 "make the display fail at start-up: register or graphics")
      ->check(CLI::IsMember({"register", "graphics"}))
      ->type_name("KIND");
  app.add_option("--record", cl.record_path, "record the run as a session file")->type_name("FILE");
  app.add_option("--replay", cl.replay_path,
                 "replay a session file, checking its checkpoints; no frame limit unless "
                 "--frames, no script unless --script (which goes on where it ends)")
      ->type_name("FILE");
  app.add_option("--to-script", cl.to_script_path,
                 "with --replay: write a runner script that does what the session did")
      ->type_name("OUT");
  app.add_option("--compare", cl.compare,
                 "compare two traces: the first frame, slot and field where they differ")
      ->expected(2)
      ->type_name("A B");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return Complain(e.what());
  }

  if (!cl.compare.empty()) return CompareTraces(cl.compare[0], cl.compare[1]);

  const bool replay = !cl.replay_path.empty();
  Session session;
  if (replay) {
    if (app.count("--seed") > 0 || cl.no_mouse) {
      return Complain("--replay: the session holds its own seed and mouse");
    }
    std::string error;
    if (!LoadSession(cl.replay_path, session, error)) return Complain(error);
    cl.seed = std::to_string(session.seed);
    cl.no_mouse = !session.mouse;
    // A replay runs to the session's end, and on with a script only when one is given.
    if (app.count("--frames") == 0) cl.frames = "0";
  }
  if (!cl.to_script_path.empty() && !replay) return Complain("--to-script needs --replay");

  // A build without a PNG library (the one for Node.js) says so before anything runs.
  if (!PngWritingAvailable() && (!cl.screenshot_frames.empty() || !cl.screenshot_dir.empty())) {
    return Complain(std::string("--screenshot-frames: ") + kNoPngInThisBuild);
  }

  std::optional<uint64_t> until_generation;
  if (app.count("--until-generation") > 0) {
    until_generation = WholeNumber(cl.until_generation, INT64_MAX);
    if (!until_generation || *until_generation == 0) {
      return Complain("--until-generation: '" + Printable(cl.until_generation) +
                      "' is not a whole number from 1 up");
    }
    // The generation ends the run; a frame limit is there only when one is given.
    if (app.count("--frames") == 0) cl.frames = "0";
  }
  const auto frames = WholeNumber(cl.frames, INT64_MAX);
  if (!frames) return Complain("--frames: '" + Printable(cl.frames) + "' is not a whole number");
  const auto seed = WholeNumber(cl.seed, 4294967295u);
  if (!seed) {
    return Complain("--seed: '" + Printable(cl.seed) + "' is not a whole number from 0 to " +
                    "4294967295");
  }
  RunnerOptions options;
  options.frame_limit = static_cast<int64_t>(*frames);
  options.until_generation = static_cast<int64_t>(until_generation.value_or(0));
  options.provenance.until_generation = options.until_generation;
  options.plot_path = cl.plot_path;
  if (!cl.screenshot_frames.empty()) {
    if (cl.screenshot_dir.empty()) return Complain("--screenshot-frames needs --screenshot-dir");
    if (!ParseFrameList(cl.screenshot_frames, options.screenshot_frames)) {
      return Complain("--screenshot-frames: '" + Printable(cl.screenshot_frames) +
                      "' is not a comma list of frame numbers");
    }
  }
  if (!cl.plot_path.empty() && !ChartsAvailable()) {
    return Complain("--plot: this build draws no charts (they are drawn with cairo)");
  }
  const auto trace_every = WholeNumber(cl.trace_every, INT64_MAX);
  if (!trace_every || *trace_every == 0) {
    return Complain("--trace-every: '" + Printable(cl.trace_every) +
                    "' is not a whole number from 1 up");
  }
  if (app.count("--trace-every") > 0 && cl.trace_path.empty()) {
    return Complain("--trace-every needs --trace");
  }
  options.trace_every = static_cast<int64_t>(*trace_every);
  if (app.count("--newick-generation") > 0) {
    if (cl.newick_path.empty()) return Complain("--newick-generation needs --newick");
    const auto generation = WholeNumber(cl.newick_generation, INT64_MAX - 1);
    if (!generation) {
      return Complain("--newick-generation: '" + Printable(cl.newick_generation) +
                      "' is not a whole number");
    }
    options.newick_generation = static_cast<int64_t>(*generation);
  }
  options.newick_path = cl.newick_path;
  options.provenance_path = cl.provenance_path;
  options.provenance.seed = static_cast<uint32_t>(*seed);
  options.provenance.frames = options.frame_limit;

  // Until the run begins a signal also breaks off a read that waits for the script.
  CatchInterruptions(false);
  // The script is read whole and checked before anything runs.
  Script script = replay ? Script{} : DefaultScript();
  if (!replay) options.provenance.script_digest = ScriptDigest(kDefaultScriptText);
  if (!cl.script_path.empty()) {
    const int code = ReadScript(cl.script_path, script, options.provenance.script_digest);
    if (code != 0) return code;
  }

  // Every file is checked before the first is written.
  std::vector<RunnerFile> files = NamedFiles(cl, options, script);
  if (const std::string same = FindSameFile(files); !same.empty()) return Complain(same);
  if (const std::string bad = CheckPictures(cl, options, script); !bad.empty()) {
    return Complain(bad);
  }
  if (!PngWritingAvailable()) {
    for (const ScriptEvent& event : script.events) {
      if (event.kind != EventKind::kScreenshot) continue;
      std::fprintf(stderr, "script:%d: screenshot: %s\n", event.line, kNoPngInThisBuild);
      return kBadUsage;
    }
  }

  TraceWriter trace;
  if (!cl.trace_path.empty() && !trace.Open(cl.trace_path)) return Complain(trace.Error());
  GenerationsCsv generations;
  if (!cl.generations_path.empty() && !generations.Open(cl.generations_path)) {
    return Complain(generations.Error());
  }
  LineageCsv lineage;
  if (!cl.lineage_path.empty() && !lineage.Open(cl.lineage_path)) {
    return Complain(lineage.Error());
  }
  if (const int signal_number = PendingInterruption(); signal_number != 0) {
    return Interrupted(signal_number);
  }
  // From here on reads and writes go on through a signal; the run stops at the next frame
  // boundary or input call.
  CatchInterruptions(true);

  Runner runner(script, std::move(options), &trace, &generations);
  runner.RecordLineage(&lineage);
  ScriptedBackend backend(runner.Player(), [&runner] { runner.StopIfInterrupted(); });
  if (cl.display_fault == "register") backend.SetDriverAvailable(false);
  if (cl.display_fault == "graphics") backend.SetDisplayAvailable(false);
  if (cl.no_mouse) TheMouseDriver().SetPresent(false);
  // Frames whose picture nobody can capture are computed without their raster work.
  backend.SetPictureQuery([&runner] { return runner.PictureMayBeCaptured(); });
  SetRandomState(static_cast<uint32_t>(*seed));
  // The program sets it first at its first generation change; the trace shows 0 until then.
  TheWorld.TotalFitness = 0;

  SessionRig rig(runner, backend, replay ? &session : nullptr, !cl.script_path.empty());
  if (!cl.to_script_path.empty()) rig.ConvertToScript(cl.to_script_path, session);
  if (!cl.record_path.empty()) {
    Session header;
    header.origin = "headless";
    header.seed = static_cast<uint32_t>(*seed);
    header.mouse = !cl.no_mouse;
    std::string error;
    if (!rig.Record(cl.record_path, header, error)) return Complain(error);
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
