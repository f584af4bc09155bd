#pragma once
// The runner's command line read into what the run is to do, with no file touched: a bad
// command line is one line and exit code 2, --help its text and exit code 0. What needs
// the files (the script, the session, the places of the outputs) is checked by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class DisplayFault { kNone, kRegister, kGraphics };

struct HeadlessOptions {
  // Two traces to compare, and nothing else done; empty for a run.
  std::vector<std::string> compare;
  bool summary = false;  // with compare: how the runs diverge, not only where
  // A student's hand-in to replay and check, and nothing else done; empty for a run.
  std::string verify_handin_path;
  std::string script_path;       // "" for the one line 'key S'; "-" for standard input
  int64_t frame_limit = 1000;    // 0: no limit (a replay's default)
  int64_t until_generation = 0;  // 0: none
  uint32_t seed = 0;
  std::string trace_path;  // "" for none; "-" for standard output
  int64_t trace_every = 1;
  std::string screenshot_dir;              // with screenshot_frames
  std::vector<int64_t> screenshot_frames;  // sorted, each once
  std::string generations_path;
  std::string lineage_path;
  std::string newick_path;
  int64_t newick_generation = -1;  // -1: the natives alive at the end
  std::string plot_path;
  std::string provenance_path;
  // The movie: the frames from movie_first to movie_last whose number is a multiple of
  // movie_every, drawn movie_scale times as large.
  std::string movie_path;
  int64_t movie_every = 1;
  int64_t movie_first = 1;
  int64_t movie_last = INT64_MAX;
  int movie_scale = 1;
  bool no_mouse = false;
  DisplayFault display_fault = DisplayFault::kNone;
  std::string record_path;
  std::string replay_path;  // a replay takes its seed and mouse from the session
  std::string to_script_path;
};

// What this build can make, for the options that ask for it.
struct BuildAbilities {
  bool png = true;     // screenshots
  bool charts = true;  // --plot
};

struct ParsedCommandLine {
  std::optional<HeadlessOptions> options;  // set when there is something to run
  int exit_code = 0;                       // when not: 0 for --help, 2 for a bad line
  std::string text;  // --help's text for standard output, or the one line for standard error
};

ParsedCommandLine ParseHeadlessCommandLine(int argc, const char* const* argv,
                                           const BuildAbilities& abilities);

// A message as the runner says it: its name first, on one line.
std::string HeadlessMessage(const std::string& message);
