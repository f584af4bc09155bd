// Whole frames of the frame loop at the largest population (35 creatures watching 10
// neighbours each): drawn with the panel, left undrawn because nobody captures them, and
// traced. The same source builds against earlier versions of the program, which draw
// every frame, so the figures can be compared side by side.
#include <benchmark/benchmark.h>

#include "app/application.h"
#include "outputs/trace.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/population.h"
#include "sim/world.h"

namespace {

class RunningProgram {
 public:
  explicit RunningProgram(bool pictures_wanted) {
    InstallBackend(&backend_);
#if defined(EVOFIELD_BENCH_PICTURES)
    if (!pictures_wanted) backend_.SetPictureQuery([] { return false; });
#else
    (void)pictures_wanted;  // an earlier version draws every frame
#endif
    Keys().Clear();
    TheApplication = Application{};
    TheApplication.Init();
    TheWorld.Settings.PopulationSize = kMaxPopulation;
    TheWorld.Settings.NeighbourCount = 10;
    SetRandomState(0);
    MarkHeap(mark_);
    CreatePopulation(TheWorld);
    TheWorld.ReturnToMenu = false;
  }
  ~RunningProgram() {
    ReleaseHeap(mark_);
    TheApplication.Done();
    InstallBackend(nullptr);
  }

 private:
  HeadlessBackend backend_;
  HeapPosition mark_;
};

void BM_FrameDrawn(benchmark::State& state) {
  RunningProgram program(true);
  for (auto _ : state) {
    TheApplication.RunFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameDrawn);

void BM_FrameNobodyCaptures(benchmark::State& state) {
  RunningProgram program(false);
  for (auto _ : state) {
    TheApplication.RunFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameNobodyCaptures);

// A traced run without screenshots: its frames are not drawn (where the program can tell).
void BM_FrameTraced(benchmark::State& state) {
  RunningProgram program(false);
  TraceWriter trace;
  trace.Open("/dev/null");
  int64_t frame = 0;
  for (auto _ : state) {
    TheApplication.RunFrame();
    trace.Frame(++frame, 0, TheWorld);
    benchmark::ClobberMemory();
  }
  trace.Close();
}
BENCHMARK(BM_FrameTraced);

}  // namespace
