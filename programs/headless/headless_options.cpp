/*
 * Turns the command line of the headless runner into a set of options ready to run, or into a text
 * and an exit code. CLI11 first stores the numbers and lists as plain text in Typed; Check then
 * reads them with strict rules of its own and reports the first fault. The flags that say which
 * options were given must be filled in between those two steps, because some defaults depend on
 * them. Verifying a hand-in and comparing traces leave early, before any number is read.
 */
#include "programs/headless/headless_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <sstream>

#include "harness/script.h"
#include "platform/gif/gif_movie.h"
#include "platform/png/png_writer.h"
#include "platform/status.h"

namespace {

// The exit code of every refused command line, whether CLI11 or the checks here refused it.
constexpr int kBadUsage = 2;

// The options as typed, before they are read into numbers and lists.
struct Typed {
  // Paths, switches and the compared names are stored here directly by the parser; the numeric
  // fields are filled in only by Check and CheckMovie.
  HeadlessOptions options;
  std::string frames = "1000";
  std::string seed = "0";
  std::string trace_every = "1";
  std::string until_generation;
  std::string newick_generation;
  std::string screenshot_frames;
  std::string movie_every = "1";
  std::string movie_frames;
  std::string movie_scale = "1";
  std::string display_fault;
  // The first of --movie-every, --movie-frames and --movie-scale given, or nullptr.
  const char* movie_detail_given = nullptr;
  // These flags tell a typed value from an equal default: "--frames 1000" keeps its limit in a
  // replay, while the default 1000 gives way to no limit.
  bool frames_given = false;
  bool until_generation_given = false;
  bool newick_generation_given = false;
  bool seed_given = false;
  bool trace_every_given = false;
};

// Accepts decimal digits alone, up to and including `max`. The unsigned from_chars takes no sign
// or leading space, a number too large for 64 bits sets an error, and "12x" stops before the end
// of the text, so each of these gives nullopt. Callers that store the result in a signed or
// narrower type pass a `max` that fits it, which keeps their casts exact. Zero passes; a caller
// that needs at least 1 tests for it.
std::optional<uint64_t> WholeNumber(const std::string& text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > max) {
    return std::nullopt;
  }
  return value;
}

// Reads the list into ascending order without repeats: "5,2,5" becomes 2, 5. An empty item, as in
// "5,,6", fails, but one comma at the very end is accepted because getline finds no further item.
// On failure `frames` may already hold the earlier items, so the caller must give up on it.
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

// The parser keeps references to the fields of `typed`, so that object must stay alive and in
// place until parsing is done. Values meant as numbers are bound to strings, which leaves their
// ranges and the wording of their faults to Check.
void AddOptions(CLI::App& app, Typed& typed) {
  HeadlessOptions& o = typed.options;
  app.add_option("--script", o.script_path,
                 "input script; - reads standard input (default: the one line 'key S')")
      ->type_name("FILE");
  app.add_option("--frames", typed.frames,
                 "end after frame N has been shown; 0 for no limit (default 1000)")
      ->type_name("N");
  app.add_option("--until-generation", typed.until_generation,
                 "end the run in the frame whose generation change makes generation N (end "
                 "reason 'generations'); without --frames there is no frame limit")
      ->type_name("N");
  app.add_option("--trace", o.trace_path,
                 "write the JSON Lines trace to FILE; - for stdout; a name ending in .zst is "
                 "compressed with zstd")
      ->type_name("FILE");
  app.add_option("--trace-every", typed.trace_every,
                 "trace only frames whose number is a multiple of K, and every frame with a "
                 "generation change (default 1: every frame)")
      ->type_name("K");
  app.add_option("--seed", typed.seed, "starting state of the random source, 0 to 4294967295")
      ->type_name("S");
  app.add_option("--screenshot-dir", o.screenshot_dir,
                 "directory for the pictures of --screenshot-frames")
      ->type_name("DIR");
  app.add_option("--screenshot-frames", typed.screenshot_frames,
                 "comma list of frames: a PNG of the shown page after each, frame-NNNNNN.png")
      ->type_name("LIST");
  app.add_option("--generations", o.generations_path,
                 "write one CSV row per population and per generation change to FILE")
      ->type_name("FILE");
  app.add_option("--lineage", o.lineage_path,
                 "write one CSV row per creature (its parents, crossover, mutations, genes and "
                 "end), in the ALife Data Standards phylogeny form, to FILE; - for stdout")
      ->type_name("FILE");
  app.add_option("--newick", o.newick_path,
                 "at the end, write the family tree of the last run's natives to FILE as "
                 "Newick")
      ->type_name("FILE");
  app.add_option("--newick-generation", typed.newick_generation,
                 "with --newick: the tree of generation G's natives (default: those alive at "
                 "the end)")
      ->type_name("G");
  app.add_option(
         "--plot", o.plot_path,
         "draw the per-generation charts into FILE: SVG for a name ending in .svg, else PNG")
      ->type_name("FILE");
  app.add_option("--provenance", o.provenance_path,
                 "when the run ends well, write its program version, settings, seed, frames and "
                 "script digest to FILE as JSON, last of all outputs")
      ->type_name("FILE");
  app.add_option("--movie", o.movie_path,
                 "write an animated GIF of the shown page to FILE, at the program's pace, once "
                 "the run has ended")
      ->type_name("FILE");
  app.add_option("--movie-every", typed.movie_every,
                 "the movie holds only frames whose number is a multiple of K, each shown K "
                 "frames long (1 to 10000; default 1: every frame)")
      ->type_name("K");
  app.add_option("--movie-frames", typed.movie_frames,
                 "the movie holds only the frames from A to B (either may be left out)")
      ->type_name("A-B");
  app.add_option("--movie-scale", typed.movie_scale,
                 "the movie's pictures at 1 or 2 times the size (default 1)")
      ->type_name("N");
  app.add_flag("--no-mouse", o.no_mouse, "run without a mouse driver");
  // The parser itself refuses other words, so Check only has to compare with these two and takes
  // an empty text as no fault wanted.
  app.add_option("--display-fault", typed.display_fault,
                 "make the display fail at start-up: register or graphics")
      ->check(CLI::IsMember({"register", "graphics"}))
      ->type_name("KIND");
  app.add_option("--record", o.record_path, "record the run as a session file")->type_name("FILE");
  app.add_option("--replay", o.replay_path,
                 "replay a session file, checking its checkpoints; no frame limit unless "
                 "--frames, no script unless --script (which goes on where it ends)")
      ->type_name("FILE");
  app.add_option("--to-script", o.to_script_path,
                 "with --replay: write a runner script that does what the session did")
      ->type_name("OUT");
  // Exactly two names are required, so a list that is not empty after parsing holds both traces.
  app.add_option("--compare", o.compare,
                 "compare two traces: the first frame, slot and field where they differ")
      ->expected(2)
      ->type_name("A B");
  app.add_option("--verify-handin", o.verify_handin_path,
                 "replay a student's hand-in file and check its table and its digest: one line, "
                 "exit code 0 when verified, 4 when not")
      ->type_name("FILE");
  app.add_flag("--summary", o.summary,
               "with --compare: also how the runs diverge (the frames that differ, and the "
               "largest difference of each field)");
}

// The movie's frames and size; "" or what is wrong.
std::string CheckMovie(Typed& typed) {
  HeadlessOptions& o = typed.options;
  // Tested before the values, so a movie detail without a movie is reported as such even when its
  // value is also wrong.
  if (typed.movie_detail_given != nullptr && o.movie_path.empty()) {
    return std::string(typed.movie_detail_given) + " needs --movie";
  }
  // This runs without a movie too, on the default "1", so the options always leave here with a
  // usable step. Zero needs its own test because WholeNumber only has an upper bound.
  const auto every = WholeNumber(typed.movie_every, GifMovie::kMaxFramesPerPicture);
  if (!every || *every == 0) {
    return "--movie-every: '" + Printable(typed.movie_every) +
           "' is not a whole number from 1 to " + std::to_string(GifMovie::kMaxFramesPerPicture);
  }
  o.movie_every = static_cast<int64_t>(*every);
  const auto scale = WholeNumber(typed.movie_scale, GifMovie::kMaxScale);
  if (!scale || *scale == 0)
    return "--movie-scale: '" + Printable(typed.movie_scale) + "' is not 1 or 2";
  o.movie_scale = static_cast<int>(*scale);
  // Without a range the first and last frame keep the values that HeadlessOptions gives them.
  if (typed.movie_frames.empty()) return {};
  // A-B, A- or -B.
  const size_t dash = typed.movie_frames.find('-');
  // Without a dash, substr takes the whole text as the first part and the test below refuses it.
  // "100-200" gives both ends, "-50" starts at frame 1, and "100-" runs to the largest frame
  // number.
  const std::string first = typed.movie_frames.substr(0, dash);
  const std::string last = dash == std::string::npos ? "" : typed.movie_frames.substr(dash + 1);
  const auto a = first.empty() ? std::optional<uint64_t>{1} : WholeNumber(first, INT64_MAX);
  const auto b = last.empty() ? std::optional<uint64_t>{INT64_MAX} : WholeNumber(last, INT64_MAX);
  // The ends are compared only once both are known to be numbers. "9-3" is refused for its order,
  // and "1-2-3" because its second part, "2-3", is no number.
  if (dash == std::string::npos || !a || !b || *a > *b) {
    return "--movie-frames: '" + Printable(typed.movie_frames) +
           "' is not a range of frames A-B with A at most B";
  }
  o.movie_first = static_cast<int64_t>(*a);
  o.movie_last = static_cast<int64_t>(*b);
  return {};
}

// Reads the typed options into `typed.options`; returns "" or what is wrong, the first
// fault in the order the options are checked.
std::string Check(Typed& typed, const BuildAbilities& abilities) {
  // The order of the steps matters: a replay and a generation limit may each replace the default
  // frame limit, so both come before the frames are read.
  HeadlessOptions& o = typed.options;
  const bool replay = !o.replay_path.empty();
  // The flag is tested, not the value, so even "--seed 0", equal to the default, is refused with a
  // replay.
  if (replay && (typed.seed_given || o.no_mouse)) {
    return "--replay: the session holds its own seed and mouse";
  }
  // A replay runs to the session's end, and on with a script only when one is given.
  if (replay && !typed.frames_given) typed.frames = "0";
  if (!o.to_script_path.empty() && !replay) return "--to-script needs --replay";
  // A build without a PNG library (the one for Node.js) says so before anything runs.
  if (!abilities.png && (!typed.screenshot_frames.empty() || !o.screenshot_dir.empty())) {
    return std::string("--screenshot-frames: ") + kNoPngInThisBuild;
  }
  if (typed.until_generation_given) {
    const auto until_generation = WholeNumber(typed.until_generation, INT64_MAX);
    if (!until_generation || *until_generation == 0) {
      return "--until-generation: '" + Printable(typed.until_generation) +
             "' is not a whole number from 1 up";
    }
    o.until_generation = static_cast<int64_t>(*until_generation);
    // The generation ends the run; a frame limit is there only when one is given.
    if (!typed.frames_given) typed.frames = "0";
  }
  // By now the text is the typed limit, or "0" for a replay or a generation limit without one, or
  // the default. With "--until-generation 5" alone the limit becomes 0, meaning none; adding
  // "--frames 2000" keeps both limits.
  const auto frames = WholeNumber(typed.frames, INT64_MAX);
  if (!frames) return "--frames: '" + Printable(typed.frames) + "' is not a whole number";
  o.frame_limit = static_cast<int64_t>(*frames);
  // The bound is the largest 32-bit value, so the cast below loses nothing.
  const auto seed = WholeNumber(typed.seed, 4294967295u);
  if (!seed) {
    return "--seed: '" + Printable(typed.seed) + "' is not a whole number from 0 to 4294967295";
  }
  o.seed = static_cast<uint32_t>(*seed);
  // A directory given without a list passes and leaves the list of frames empty.
  if (!typed.screenshot_frames.empty()) {
    if (o.screenshot_dir.empty()) return "--screenshot-frames needs --screenshot-dir";
    if (!ParseFrameList(typed.screenshot_frames, o.screenshot_frames)) {
      return "--screenshot-frames: '" + Printable(typed.screenshot_frames) +
             "' is not a comma list of frame numbers";
    }
  }
  if (!o.plot_path.empty() && !abilities.charts) {
    return "--plot: this build draws no charts (they are drawn with cairo)";
  }
  // The default "1" is read here as well, so a run without a trace still gets a step of at least
  // 1. A bad number is reported before a missing --trace.
  const auto trace_every = WholeNumber(typed.trace_every, INT64_MAX);
  if (!trace_every || *trace_every == 0) {
    return "--trace-every: '" + Printable(typed.trace_every) + "' is not a whole number from 1 up";
  }
  if (typed.trace_every_given && o.trace_path.empty()) return "--trace-every needs --trace";
  o.trace_every = static_cast<int64_t>(*trace_every);
  if (typed.newick_generation_given) {
    if (o.newick_path.empty()) return "--newick-generation needs --newick";
    // Generation 0 is allowed here, unlike for --until-generation. The bound is one below the
    // largest int64_t, so the number after it still fits.
    const auto generation = WholeNumber(typed.newick_generation, INT64_MAX - 1);
    if (!generation) {
      return "--newick-generation: '" + Printable(typed.newick_generation) +
             "' is not a whole number";
    }
    o.newick_generation = static_cast<int64_t>(*generation);
  }
  // The problem's text is passed on unchanged; an empty one means that the movie's fields are
  // filled in.
  if (const std::string problem = CheckMovie(typed); !problem.empty()) return problem;
  if (typed.display_fault == "register") o.display_fault = DisplayFault::kRegister;
  if (typed.display_fault == "graphics") o.display_fault = DisplayFault::kGraphics;
  return {};
}

}  // namespace

std::string HeadlessMessage(const std::string& message) {
  return FailureLine("evofield-headless", message);
}

// Fills in either the options for a run, or an exit code with the text to show. Each early return
// hands back one of these outcomes, and the order of the tests decides which message a command
// line with several faults gets.
ParsedCommandLine ParseHeadlessCommandLine(int argc, const char* const* argv,
                                           const BuildAbilities& abilities) {
  CLI::App app{
      "Runs evofield against a software display and a scripted keyboard, mouse and clock."};
  app.name("evofield-headless");
  // Options begin with "-" on every host: on Windows CLI11 would also take "/name" for
  // one, and so an absolute path given as an option's second value.
  app.allow_windows_style_options(false);
  Typed typed;
  AddOptions(app, typed);
  ParsedCommandLine parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help too, but with exit code 0; any other code is a usage fault and is
    // replaced by the runner's own.
    if (e.get_exit_code() != 0) {
      parsed.exit_code = kBadUsage;
      parsed.text = HeadlessMessage(e.what());
      return parsed;
    }
    // The help text is caught in a stream, so nothing is printed here and the caller decides where
    // it goes.
    std::ostringstream out, err;  // --help
    parsed.exit_code = app.exit(e, out, err);
    parsed.text = out.str();
    return parsed;
  }
  if (!typed.options.verify_handin_path.empty()) {
    // Counts the options that were really given; --verify-handin is one of them, so any number but
    // 1 means that it has company.
    const std::vector<CLI::Option*> given =
        app.get_options([](const CLI::Option* option) { return option->count() > 0; });
    if (given.size() != 1) {
      parsed.exit_code = kBadUsage;
      parsed.text = HeadlessMessage("--verify-handin takes no other option");
      return parsed;
    }
    parsed.options = std::move(typed.options);
    return parsed;
  }
  // A comparison needs no run settings, so it returns before Check, taking the --summary switch
  // along with it.
  if (!typed.options.compare.empty()) {
    parsed.options = std::move(typed.options);
    return parsed;
  }
  // A comparison has already returned, so --summary at this point stands without one.
  if (typed.options.summary) {
    parsed.exit_code = kBadUsage;
    parsed.text = HeadlessMessage("--summary needs --compare");
    return parsed;
  }
  // Only the parser knows what was typed, so the flags are taken from its counts, after parsing
  // and before Check reads them.
  typed.frames_given = app.count("--frames") > 0;
  typed.until_generation_given = app.count("--until-generation") > 0;
  typed.newick_generation_given = app.count("--newick-generation") > 0;
  typed.seed_given = app.count("--seed") > 0;
  typed.trace_every_given = app.count("--trace-every") > 0;
  // The order of this list decides which option is named, not the order typed: "--movie-scale 2
  // --movie-every 3" without --movie complains about --movie-every. The kept pointer is to a
  // string literal, so it stays valid after the loop.
  for (const char* option : {"--movie-every", "--movie-frames", "--movie-scale"}) {
    if (typed.movie_detail_given == nullptr && app.count(option) > 0) {
      typed.movie_detail_given = option;
    }
  }
  if (const std::string problem = Check(typed, abilities); !problem.empty()) {
    parsed.exit_code = kBadUsage;
    parsed.text = HeadlessMessage(problem);
    return parsed;
  }
  // Moved only after Check has filled in every number; `typed` is not used again.
  parsed.options = std::move(typed.options);
  return parsed;
}
