#pragma once
// Watches the program through the run observer: writes the trace, the generations table
// and the screenshots of chosen frames, and ends the run at the frame limit. Its script
// player is played by the scripted input in front of the backend, which tells it the
// program's phases too.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/run_end.h"
#include "harness/script_player.h"
#include "outputs/generations.h"
#include "outputs/lineage.h"
#include "outputs/lineage_csv.h"
#include "outputs/provenance.h"
#include "outputs/trace.h"
#include "platform/gif/gif_movie.h"
#include "platform/status.h"
#include "platform/whole_file.h"
#include "sim/run_observer.h"

struct RunnerOptions {
  int64_t frame_limit = 1000;  // 0: no limit
  // The run ends in the frame whose generation change makes this generation; 0: never.
  int64_t until_generation = 0;
  std::string screenshot_dir;              // with screenshot_frames
  std::vector<int64_t> screenshot_frames;  // sorted
  std::string plot_path;                   // "" for none
  std::string provenance_path;             // "" for none
  // The trace keeps the frames whose number is a multiple of this, and every frame in which
  // a generation change happened; 1 keeps them all.
  int64_t trace_every = 1;
  // The movie holds the frames from movie_first to movie_last whose number is a multiple of
  // movie_every, drawn movie_scale times as large.
  std::string movie_path;  // "" for none
  int64_t movie_every = 1;
  int64_t movie_first = 1;
  int64_t movie_last = INT64_MAX;
  int movie_scale = 1;
  // The family tree in Newick at the end, of the natives of the last run's generation
  // `newick_generation` (-1: of those alive at its end); "" for none.
  std::string newick_path;
  int64_t newick_generation = -1;
  Provenance provenance;  // its seed, frames and script digest
  int64_t stall_limit = ScriptPlayer::kDefaultStallLimit;
};

class Runner : public RunObserver, public RunEnder {
 public:
  // `trace` and `generations` may be null; open ones are written and closed by Finish.
  Runner(const Script& script, RunnerOptions options, TraceWriter* trace,
         GenerationsCsv* generations);

  ScriptPlayer& Player() { return player_; }

  // Records the lineage into `lineage` (open, or null for none) and, with a Newick path in
  // the options, keeps the tree for it. Before the run; closed and written by Finish.
  void RecordLineage(LineageCsv* lineage);

  void SetupScreenEntered() override;
  void PopulationCreated(const World& world) override;
  void GenerationEnding(const World& world) override;
  void GenerationChanged(const World& world) override;
  void FrameBegins(int64_t frame) override;
  void FrameShown(int64_t frame, const World& world) override;
  void CreatureMade(const Creature& creature, const CreatureOrigin& origin) override;
  void CreatureDestroyed(const Creature& creature) override;

  // Whether the picture of the frame being drawn can be captured, by the script, by
  // --screenshot-frames or by the movie: the runner's answer to the backend's PictureWanted.
  bool PictureMayBeCaptured() const;

  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override;

  // Ends the run if a signal has asked it to stop (see harness/interruption.h). Called at
  // every frame boundary and input call.
  void StopIfInterrupted();

  // A stream written besides the runner's own (a recording): closed with them, before the
  // trace's `end` line reaches the disk.
  void AddStream(std::function<Status()> close);
  // A whole file written once the run has ended, after the plot and before the provenance;
  // `what` names it when a signal leaves it out.
  using FinalFile = std::function<Status(const WholeFileAbandon& abandon)>;
  void AddFinalFile(std::string what, FinalFile write);

  // After the program has returned `program_code`: records a quit if nothing else ended
  // the run, closes every output and returns the exit code of the process.
  //
  // Once the trace's `end` line is on the disk the run has ended, and the exit code is
  // the run's own: a signal after that only leaves out the whole files not yet written
  // (the plot, the final files, the provenance), and says so in one line.
  int Finish(int program_code);

  static std::string ScreenshotName(int64_t frame);  // frame-NNNNNN.png

  // The digest of the program's state as it stands, for the trace's `end` line.
  std::string RunDigest() const;
  // A population is live: from its creation to the next setup screen.
  bool InRun() const { return in_run_; }
  // EndRun has been called: the run did not end by the program's own quitting.
  bool Ended() const { return ended_; }

 private:
  void Fail(const std::string& message);
  void CloseStreams();
  void WriteFinalFiles();
  bool InMovie(int64_t frame) const;
  Status WriteMovie(const WholeFileAbandon& abandon);
  Status WriteNewick(const WholeFileAbandon& abandon);
  void EndIfLineageFailed();

  // Rows of the lineage to its file. Rows are written while creatures are destroyed, in the
  // middle of the program's work, so a write that fails ends the run only at the next point
  // where the program's records are whole (EndIfLineageFailed).
  class LineageOutput : public LineageSink {
   public:
    explicit LineageOutput(LineageCsv& csv) : csv_(csv) {}
    void Add(const LineageRow& row) override;
    bool Failed() const { return failed_; }

   private:
    LineageCsv& csv_;
    bool failed_ = false;
  };

  ScriptPlayer player_;
  RunnerOptions options_;
  TraceWriter* trace_;
  GenerationsCsv* generations_;
  std::unique_ptr<GifMovie> movie_;
  std::vector<GenerationRow> rows_;  // for the plot
  std::vector<std::function<Status()>> streams_;
  std::vector<std::pair<std::string, FinalFile>> final_files_;
  FitnessSummary ended_generation_;  // of the generation change under way
  LineageCsv* lineage_csv_ = nullptr;
  std::unique_ptr<LineageOutput> lineage_output_;
  std::unique_ptr<LineageSink> lineage_discard_;  // for a Newick without a table
  // Told first of everything, so it has seen what happened when an output ends the run.
  std::unique_ptr<LineageRecorder> lineage_;

  int64_t run_ = 0;
  int64_t generation_ = 0;
  int64_t frame_ = 0;                // the frame being drawn
  int64_t frames_shown_ = 0;         // frames drawn so far
  int64_t changed_in_frame_ = 0;     // the frame of the last generation change
  bool generation_reached_ = false;  // until_generation, in the frame being drawn
  bool in_run_ = false;
  bool ended_ = false;
  EndReason end_reason_ = EndReason::kQuit;
  bool interrupted_ = false;
  int exit_code_ = 0;
  std::string reported_;  // the last line written to standard error, said only once
};
