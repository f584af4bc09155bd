#pragma once
// What a host may show beside the picture about the creatures and the generations, copied
// from the program at frame boundaries by its watcher (harness/companion_watcher.h). Hosts only
// read it, so looking never changes a run. Plain numbers, so a page can read them in place.

#include <cstdint>
#include <vector>

// One creature as the last frame left it; all doubles, so a page reads them as one array.
struct CreatureView {
  double id;    // the same while the creature lives (a page follows it from frame to frame)
  double kind;  // 0 native, 1 stranger
  double genes[7];
  double energy, safety, fitness;
  double x, y, vx, vy;
  double neighbours[8];  // slots of the first eight neighbours (from 1), 0 for none
  double neighbour_count;
};
inline constexpr int kCreatureViewDoubles = static_cast<int>(sizeof(CreatureView) / sizeof(double));

// One generation change: the four shown genes' averages and the mean fitness.
struct GenerationPoint {
  double run, generation;
  double averages[4];
  double mean_fitness;
};
inline constexpr int kGenerationPointDoubles =
    static_cast<int>(sizeof(GenerationPoint) / sizeof(double));

struct CompanionData {
  std::vector<CreatureView> creatures;  // the field as last shown
  std::vector<GenerationPoint> chart;   // every generation change since the program started
  uint64_t frame = 0;                   // the frame the creatures are of
};

CompanionData& TheCompanionData();
