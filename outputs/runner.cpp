/*
 * Follows a run through observer callbacks and turns it into output files and an exit code. During
 * the run, the callbacks feed the lineage, trace, table, screenshots and movie, and gather rows
 * for the plot. EndRun settles the reason and exit code once and leaves by throwing ProgramExit.
 * Finish must come afterwards: it closes the streams first and then writes the whole files, so
 * that a failure in an earlier output is known before the provenance is considered.
 */
#include "outputs/runner.h"

#include <algorithm>
#include <cstdio>

#include "harness/interruption.h"
#include "outputs/newick.h"
#include "outputs/plot.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/png/png_writer.h"
#include "platform/quoted_path.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/state_digest.h"
#include "sim/world.h"

// A writer that is not open is stored as null, so later code tests just the pointer. Members are
// initialised in declaration order, so player_ reads the stall limit before the options are moved
// away.
Runner::Runner(const Script& script, RunnerOptions options, TraceWriter* trace,
               GenerationsCsv* generations)
    : player_(script, *this, options.stall_limit),
      options_(std::move(options)),
      trace_(trace && trace->IsOpen() ? trace : nullptr),
      generations_(generations && generations->IsOpen() ? generations : nullptr) {
  if (!options_.movie_path.empty()) {
    movie_ = std::make_unique<GifMovie>(options_.movie_every, options_.movie_scale);
  }
}

namespace {

// The recorder needs a sink even when just the tree is wanted, and this one drops the rows.
class NoRows : public LineageSink {
 public:
  void Add(const LineageRow& row) override { (void)row; }
};

}  // namespace

// With neither an open table nor a Newick path, lineage_ stays null and the callbacks skip it.
void Runner::RecordLineage(LineageCsv* lineage) {
  const bool tree = !options_.newick_path.empty();
  if (lineage != nullptr && lineage->IsOpen()) {
    lineage_csv_ = lineage;
    lineage_output_ = std::make_unique<LineageOutput>(*lineage);
    lineage_ = std::make_unique<LineageRecorder>(*lineage_output_, tree);
    // The creatures alive at the end are its last rows, also in a run that was cut.
    AddStream([this] {
      lineage_->Finish();
      return lineage_csv_->Close() ? Status() : Status::Failure(lineage_csv_->Error());
    });
  } else if (tree) {
    // The recorder refers to this sink, so a member holds it, declared before lineage_ and thus
    // destroyed after it.
    lineage_discard_ = std::make_unique<NoRows>();
    lineage_ = std::make_unique<LineageRecorder>(*lineage_discard_, tree);
  }
  if (tree) {
    AddFinalFile("the tree",
                 [this](const WholeFileAbandon& abandon) { return WriteNewick(abandon); });
  }
}

void Runner::LineageOutput::Add(const LineageRow& row) {
  if (!csv_.Add(row)) failed_ = true;
}

// Raises a failure that LineageOutput has merely noted. EndRun throws, so the rest of the calling
// callback is skipped.
void Runner::EndIfLineageFailed() {
  if (lineage_output_ && lineage_output_->Failed()) {
    EndRun(EndReason::kError, lineage_csv_->Error());
  }
}

Status Runner::WriteNewick(const WholeFileAbandon& abandon) {
  const int64_t last = lineage_->Generation();
  // A negative choice means the last generation: if the last is 12, -1 gives 12, 5 gives 5, and 15
  // is refused below.
  const int64_t generation = options_.newick_generation < 0 ? last : options_.newick_generation;
  if (lineage_->Tree().empty()) {
    return Status::Failure("--newick: no population was made, so there is no tree");
  }
  if (generation > last) {
    return Status::Failure("--newick-generation: the last run reached generation " +
                           std::to_string(last) + ", not " + std::to_string(generation));
  }
  return WriteWholeFile(options_.newick_path, NewickOfGeneration(lineage_->Tree(), generation),
                        abandon)
      .Within("newick: cannot write " + QuotedPath(options_.newick_path) + ": ");
}

void Runner::CreatureMade(const Creature& creature, const CreatureOrigin& origin) {
  if (lineage_) lineage_->CreatureMade(creature, origin);
}

void Runner::CreatureDestroyed(const Creature& creature) {
  if (lineage_) lineage_->CreatureDestroyed(creature);
}

void Runner::SetupScreenEntered() {
  if (lineage_) lineage_->SetupScreenEntered();
  EndIfLineageFailed();
  in_run_ = false;
}

void Runner::PopulationCreated(const World& world) {
  // Runs count from 1 and generations restart at 0 with each population.
  ++run_;
  generation_ = 0;
  in_run_ = true;
  // The settings as entered: a stranger of automatic mode has already joined the count.
  Settings entered = world.Settings;
  entered.PopulationSize = 0;
  for (int32_t i = 1; i <= std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation); ++i) {
    // Creatures are indexed from 1, and the clamp keeps the loop within the array. If 21 are
    // present and one is not a native, 20 is recorded.
    if ((*world.Creatures)[i]->Kind == kNative) ++entered.PopulationSize;
  }
  options_.provenance.populations.push_back(entered);
  if (trace_ && !trace_->Start(frames_shown_, world)) EndRun(EndReason::kError, trace_->Error());
  const GenerationRow row = MakeGenerationRow(run_, frames_shown_, 0, world, nullptr);
  if (generations_ && !generations_->Add(row)) {
    EndRun(EndReason::kError, generations_->Error());
  }
  if (!options_.plot_path.empty()) rows_.push_back(row);
}

void Runner::GenerationEnding(const World& world) {
  if (lineage_) lineage_->GenerationEnding(world);
  // The summary is taken before the change and kept until GenerationChanged puts it in the row of
  // the new generation.
  ended_generation_ = SummariseFitness(world);
}

void Runner::GenerationChanged(const World& world) {
  if (lineage_) lineage_->GenerationChanged(world);
  EndIfLineageFailed();
  ++generation_;
  // Makes FrameShown trace this frame whatever trace_every is.
  changed_in_frame_ = frame_;
  // The frame goes on to be shown and traced; the run ends after it.
  if (options_.until_generation > 0 && generation_ == options_.until_generation) {
    generation_reached_ = true;
  }
  const GenerationRow row = MakeGenerationRow(run_, frame_, generation_, world, &ended_generation_);
  if (generations_ && !generations_->Add(row)) {
    EndRun(EndReason::kError, generations_->Error());
  }
  if (!options_.plot_path.empty()) rows_.push_back(row);
}

// From here until FrameShown, frame_ is one ahead of what has been shown. Rows of a generation
// change and the question whether a picture is wanted use frame_, while messages and digests use
// frames_shown_.
void Runner::FrameBegins(int64_t frame) {
  if (lineage_) lineage_->FrameBegins(frame);
  frame_ = frame;
}

// The outputs come before the tests that end the run, so the last frame is recorded too. EndRun
// does not return, so the first reason that applies wins: a frame that reaches both the wanted
// generation and the frame limit ends as kGenerations.
void Runner::FrameShown(int64_t frame, const World& world) {
  EndIfLineageFailed();
  frames_shown_ = frame;
  // With trace_every at 10, frames 10 and 20 are traced, and so is frame 13 if a generation
  // changed in it. The first test also keeps a zero away from the remainder.
  const bool traced =
      options_.trace_every <= 1 || frame % options_.trace_every == 0 || changed_in_frame_ == frame;
  if (trace_ && traced && !trace_->Frame(frame, generation_, world)) {
    EndRun(EndReason::kError, trace_->Error());
  }
  if (std::binary_search(options_.screenshot_frames.begin(), options_.screenshot_frames.end(),
                         frame)) {
    const std::string path = options_.screenshot_dir + "/" + ScreenshotName(frame);
    const Status written = WritePagePng(path, Screen().Page(Screen().ShownPage()));
    if (!written) {
      EndRun(EndReason::kError,
             "screenshot: cannot write " + QuotedPath(path) + ": " + written.Message());
    }
  }
  if (InMovie(frame) && !movie_->Add(Screen().Page(Screen().ShownPage()))) {
    EndRun(EndReason::kError,
           "movie: cannot make " + QuotedPath(options_.movie_path) + ": " + movie_->Error());
  }
  if (generation_reached_) EndRun(EndReason::kGenerations, "");
  if (options_.frame_limit > 0 && frame >= options_.frame_limit) EndRun(EndReason::kFrames, "");
  StopIfInterrupted();
}

void Runner::StopIfInterrupted() {
  const int signal_number = PendingInterruption();
  if (signal_number == 0) return;
  EndRun(EndReason::kSignal, "evofield-headless: " + InterruptionMessage(signal_number) +
                                 " after frame " + std::to_string(frames_shown_) +
                                 "; the run was cut short");
}

// Asked while the frame is being drawn, hence frame_. The screenshot and movie tests must match
// those in FrameShown, or a frame would be captured after the backend was told that its picture
// was not wanted.
bool Runner::PictureMayBeCaptured() const {
  return std::binary_search(options_.screenshot_frames.begin(), options_.screenshot_frames.end(),
                            frame_) ||
         player_.CaptureMayCome(frame_) || InMovie(frame_);
}

// Multiples are of the frame number itself, not counted from movie_first: a first frame of 5 with
// every 10 takes 10, 20 and so on.
bool Runner::InMovie(int64_t frame) const {
  return movie_ && frame >= options_.movie_first && frame <= options_.movie_last &&
         frame % options_.movie_every == 0;
}

Status Runner::WriteMovie(const WholeFileAbandon& abandon) {
  const std::string context = "movie: cannot write " + QuotedPath(options_.movie_path) + ": ";
  std::string bytes;
  if (!movie_->Finish(bytes)) return Status::Failure(context + movie_->Error());
  return WriteWholeFile(options_.movie_path, bytes, abandon).Within(context);
}

void Runner::EndRun(EndReason reason, const std::string& message) {
  // Just the first call decides the reason, message and exit code. A later one, made while the
  // program is still unwinding, throws the same code again.
  if (!ended_) {
    ended_ = true;
    end_reason_ = reason;
    if (!message.empty()) {
      std::fprintf(stderr, "%s\n", message.c_str());
      // Remembered so that Fail does not print the same line again when closing the output that
      // ended the run reports the same error.
      reported_ = message;
    }
    // After a failed output or a signal the run simply stops: the trace keeps its whole
    // lines and has no `end` line, as a run that did not finish. So does a replay that
    // parted from its session.
    const bool cut = reason == EndReason::kError || reason == EndReason::kMismatch ||
                     reason == EndReason::kSignal;
    if (!cut && trace_) trace_->End(frames_shown_, EndReasonName(reason), RunDigest());
    switch (reason) {
      case EndReason::kStall:
        exit_code_ = 3;
        break;
      case EndReason::kError:
        exit_code_ = 1;
        break;
      case EndReason::kMismatch:
        exit_code_ = 4;
        break;
      case EndReason::kSignal:
        exit_code_ = InterruptionExitCode(PendingInterruption());
        // Tells Finish to close the streams but write no whole files.
        interrupted_ = true;
        break;
      default:
        exit_code_ = 0;
    }
  }
  throw ProgramExit{exit_code_};
}

// Keeps a code that is already set: a stalled run still exits with 3 when closing a stream fails,
// while a run that ended with 0 now exits with 1.
void Runner::Fail(const std::string& message) {
  if (message != reported_) std::fprintf(stderr, "%s\n", message.c_str());
  reported_ = message;
  if (exit_code_ == 0) exit_code_ = 1;
}

void Runner::AddStream(std::function<Status()> close) {
  streams_.push_back(std::move(close));
}

void Runner::AddFinalFile(std::string what, FinalFile write) {
  final_files_.emplace_back(std::move(what), std::move(write));
}

void Runner::CloseStreams() {
  // The trace last: its `end` line on the disk says that every stream is whole.
  if (generations_ && !generations_->Close()) Fail(generations_->Error());
  // A failed close does not stop the others from being closed.
  for (const auto& close : streams_) {
    if (const Status closed = close(); !closed) Fail(closed.Message());
  }
  if (trace_ && !trace_->Close()) Fail(trace_->Error());
}

void Runner::WriteFinalFiles() {
  struct Final {
    std::string what;
    FinalFile write;
  };
  std::vector<Final> files;
  // Like the plot, a movie is a picture of the whole run: a run stopped by a signal has none.
  if (movie_)
    files.push_back(
        {"the movie", [this](const WholeFileAbandon& abandon) { return WriteMovie(abandon); }});
  if (!options_.plot_path.empty()) {
    files.push_back({"the plot", [this](const WholeFileAbandon& abandon) {
                       return WriteGenerationPlot(options_.plot_path, rows_,
                                                  options_.provenance.populations,
                                                  options_.provenance.seed, abandon)
                           .Within("plot: cannot write " + QuotedPath(options_.plot_path) + ": ");
                     }});
  }
  for (const auto& [what, write] : final_files_) files.push_back({what, write});
  // Last, and only for a run that ended well with every output whole: its presence says
  // that the outputs are complete.
  if (!options_.provenance_path.empty()) {
    files.push_back({"the provenance", [this](const WholeFileAbandon& abandon) {
                       // Read when the file's turn comes, not when the list is built, so a failure
                       // of the movie, the plot or another final file counts. Leaving the file out
                       // is a success and prints nothing.
                       if (exit_code_ != 0) return Status();
                       Provenance& p = options_.provenance;
                       p.version = EVOFIELD_VERSION;
                       p.frames_drawn = frames_shown_;
                       p.end_reason = EndReasonName(end_reason_);
                       p.draws = RandomDraws();
                       p.run_digest = RunDigest();
                       return WriteWholeFile(options_.provenance_path, ProvenanceJson(p), abandon)
                           .Within("provenance: cannot write " +
                                   QuotedPath(options_.provenance_path) + ": ");
                     }});
  }
  const WholeFileAbandon asked_to_stop = [] { return PendingInterruption() != 0; };
  std::vector<std::string> left_out;
  for (const Final& file : files) {
    if (PendingInterruption() == 0) {
      const Status written = file.write(asked_to_stop);
      // A write that fails while a signal is pending is taken as abandoned on request and listed
      // below, not reported as an error. One that succeeded counts as written even if a signal has
      // arrived since.
      if (written || PendingInterruption() == 0) {
        if (!written) Fail(written.Message());
        continue;
      }
    }
    left_out.push_back(file.what);
  }
  if (left_out.empty()) return;
  std::string message = "evofield-headless: " + InterruptionMessage(PendingInterruption()) +
                        " after the run had ended; ";
  for (size_t i = 0; i < left_out.size(); ++i) {
    // Three names become "the movie, the plot and the provenance".
    if (i > 0) message += i + 1 == left_out.size() ? " and " : ", ";
    message += left_out[i];
  }
  message += left_out.size() == 1 ? " was not written" : " were not written";
  // The run's own exit code stands: the run had ended.
  std::fprintf(stderr, "%s\n", message.c_str());
}

int Runner::Finish(int program_code) {
  // Reached with ended_ unset when the program returned by itself, and then its own code is the
  // starting point.
  if (!ended_) {
    ended_ = true;
    exit_code_ = program_code;
    if (trace_) trace_->End(frames_shown_, EndReasonName(EndReason::kQuit), RunDigest());
  }
  // After an error or a stall the whole files are still attempted, apart from the provenance. Just
  // a signal skips them all.
  const bool cut = interrupted_;
  CloseStreams();
  // From here a second signal ends the process with the run's own code.
  if (!cut) NoteRunEnded(exit_code_);
  if (!cut) WriteFinalFiles();
  // Read last, because a whole file that failed may have raised it from 0 to 1.
  return exit_code_;
}

// Depends on frames_shown_ and in_run_ as well as on TheWorld, so the trace and the provenance
// agree as long as none of these changes between the two calls.
std::string Runner::RunDigest() const {
  return DigestState(TheWorld, frames_shown_, in_run_).WholeHex();
}

std::string Runner::ScreenshotName(int64_t frame) {
  char name[40];
  // Pads to six digits, so names sort by frame up to 999999: frame 42 gives frame-000042.png.
  // Longer numbers keep all their digits, and the buffer holds the longest 64-bit value.
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}
