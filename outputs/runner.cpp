#include "outputs/runner.h"

#include <algorithm>
#include <cstdio>

#include "harness/interruption.h"
#include "harness/quoted_path.h"
#include "outputs/plot.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/png/png_writer.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/state_digest.h"
#include "sim/world.h"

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

void Runner::SetupScreenEntered() {
  in_run_ = false;
}

void Runner::PopulationCreated(const World& world) {
  ++run_;
  generation_ = 0;
  in_run_ = true;
  // The settings as entered: a stranger of automatic mode has already joined the count.
  Settings entered = world.Settings;
  entered.PopulationSize = 0;
  for (int32_t i = 1; i <= std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation); ++i) {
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
  ended_generation_ = SummariseFitness(world);
}

void Runner::GenerationChanged(const World& world) {
  ++generation_;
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

void Runner::FrameBegins(int64_t frame) {
  frame_ = frame;
}

void Runner::FrameShown(int64_t frame, const World& world) {
  frames_shown_ = frame;
  const bool traced =
      options_.trace_every <= 1 || frame % options_.trace_every == 0 || changed_in_frame_ == frame;
  if (trace_ && traced && !trace_->Frame(frame, generation_, world)) {
    EndRun(EndReason::kError, trace_->Error());
  }
  if (std::binary_search(options_.screenshot_frames.begin(), options_.screenshot_frames.end(),
                         frame)) {
    const std::string path = options_.screenshot_dir + "/" + ScreenshotName(frame);
    const std::string error = WritePagePng(path, Screen().Page(Screen().ShownPage()));
    if (!error.empty()) {
      EndRun(EndReason::kError, "screenshot: cannot write " + QuotedPath(path) + ": " + error);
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

bool Runner::PictureMayBeCaptured() const {
  return std::binary_search(options_.screenshot_frames.begin(), options_.screenshot_frames.end(),
                            frame_) ||
         player_.CaptureMayCome(frame_) || InMovie(frame_);
}

bool Runner::InMovie(int64_t frame) const {
  return movie_ && frame >= options_.movie_first && frame <= options_.movie_last &&
         frame % options_.movie_every == 0;
}

void Runner::WriteMovie() {
  std::string bytes;
  if (!movie_->Finish(bytes)) {
    Fail("movie: cannot write " + QuotedPath(options_.movie_path) + ": " + movie_->Error());
    return;
  }
  const std::string error = WriteMovieFile(options_.movie_path, bytes);
  if (!error.empty()) Fail("movie: cannot write " + QuotedPath(options_.movie_path) + ": " + error);
}

void Runner::EndRun(EndReason reason, const std::string& message) {
  if (!ended_) {
    ended_ = true;
    end_reason_ = reason;
    if (!message.empty()) {
      std::fprintf(stderr, "%s\n", message.c_str());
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
        interrupted_ = true;
        break;
      default:
        exit_code_ = 0;
    }
  }
  throw ProgramExit{exit_code_};
}

void Runner::Fail(const std::string& message) {
  if (message != reported_) std::fprintf(stderr, "%s\n", message.c_str());
  reported_ = message;
  if (exit_code_ == 0) exit_code_ = 1;
}

int Runner::Finish(int program_code) {
  if (!ended_) {
    ended_ = true;
    exit_code_ = program_code;
    if (trace_) trace_->End(frames_shown_, EndReasonName(EndReason::kQuit), RunDigest());
  }
  if (trace_ && !trace_->Close()) Fail(trace_->Error());
  if (generations_ && !generations_->Close()) Fail(generations_->Error());
  // Like the plot, a movie is a picture of the whole run: a run stopped by a signal has none.
  if (movie_ && !interrupted_) {
    if (const int signal_number = PendingInterruption(); signal_number != 0) {
      Fail(InterruptionMessage(signal_number) + " before the movie was written");
      exit_code_ = InterruptionExitCode(signal_number);
      interrupted_ = true;
    } else {
      WriteMovie();
    }
  }
  if (!options_.plot_path.empty() && !interrupted_) {
    // A signal that came after the run's end still leaves the plot out: a picture of a
    // run must not appear when the runner was asked to stop before drawing it.
    if (const int signal_number = PendingInterruption(); signal_number != 0) {
      Fail("evofield-headless: " + InterruptionMessage(signal_number) +
           " before the plot was drawn");
      exit_code_ = InterruptionExitCode(signal_number);
    } else {
      const std::string error = WriteGenerationPlot(
          options_.plot_path, rows_, options_.provenance.populations, options_.provenance.seed);
      if (!error.empty()) {
        Fail("plot: cannot write " + QuotedPath(options_.plot_path) + ": " + error);
      }
    }
  }
  // Last, and only for a run that ended well with every output whole: its presence says
  // that the outputs are complete.
  if (!options_.provenance_path.empty() && exit_code_ == 0) {
    Provenance& p = options_.provenance;
    p.version = EVOFIELD_VERSION;
    p.frames_drawn = frames_shown_;
    p.end_reason = EndReasonName(end_reason_);
    p.draws = RandomDraws();
    p.run_digest = RunDigest();
    const std::string error = WriteFileWhole(options_.provenance_path, ProvenanceJson(p));
    if (!error.empty()) Fail("provenance: " + error);
  }
  return exit_code_;
}

std::string Runner::RunDigest() const {
  return DigestState(TheWorld, frames_shown_, in_run_).WholeHex();
}

std::string Runner::ScreenshotName(int64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}
