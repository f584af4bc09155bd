#pragma once
// An experiment: a grid of settings, a list of seeds, the frames of each run and what the
// runs do besides starting, read from a TOML file that a person writes and shares.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/settings_table.h"

// One value of a setting as the experiment gives it.
struct SettingValue {
  double value = 0;
  std::string text;  // as it is typed into the setup screen's editor
};

// The eight settings of the setup screen, in the order in which Settings declares them.
inline constexpr int kGridSettings = kEditedSettingCount;
inline constexpr std::array<const SettingField*, kGridSettings> kGridSettingsInOrder =
    EditedSettings();

// Replicate k of an experiment with `replicates` starts k times this many draws after
// state 0, so two replicates share draws only when a run makes more than this many. The
// spacing is odd: the random source works modulo 2^32, and with a spacing of 2^t times an
// odd number the replicates' states differ by multiples of 2^t in step with k, so that with
// 2^22 every draw of replicate k would be replicate 1's shifted k - 1 times by one amount
// (replicates on a straight line, not independent). An odd spacing leaves that tie in the
// lowest two bits alone.
inline constexpr uint64_t kDefaultReplicateSpacing = (uint64_t{1} << 22) + 1;
// A run script larger than this is refused when the experiment is read.
inline constexpr int64_t kRunScriptLimit = 16000000;

// How `collect` draws the experiment's chart (the file's [chart] section).
struct ChartOptions {
  std::string band = "sd";           // "sd", "se" or "ci95": the band around each mean
  std::vector<std::string> columns;  // the runner's columns charted; empty: the default ones
  int64_t from = 0, to = -1;         // the generations shown; to -1: to the last
  int facet = -1;  // a setting in kGridSettingsInOrder: a small panel per value; -1: none
};

struct Experiment {
  std::string description;  // a line for people; the charts' title
  int64_t frames = 0;       // the frame limit of each run, also with `generations`
  int64_t generations = 0;  // each run ends at this generation; 0: at the frame limit
  // The starting states of the random source, one run each per settings combination: the
  // `seeds` as given, or the replicates' states.
  std::vector<uint32_t> seeds;
  int64_t replicates = 0;  // 0: the seeds were given
  uint64_t replicate_spacing = kDefaultReplicateSpacing;
  bool auto_mode = false;
  int64_t stranger_every = 0;    // 0: none
  int64_t generation_every = 0;  // 0: none
  // Each run's movie, runs/I/movie.gif, of the frames whose number is a multiple of
  // movie_every.
  bool movie = false;
  int64_t movie_every = 1;
  bool lineage = false;  // each run writes its lineage (runs/I/lineage.csv)
  // Per grid setting, the values given; empty for a setting left out, which keeps its
  // default and is not typed.
  std::array<std::vector<SettingValue>, kGridSettings> grid;
  ChartOptions chart;
  std::string slurm_time;  // "HH:MM:SS": each Slurm task's time limit; "" for the cluster's

  // Settings combinations times seeds, held at INT64_MAX where it would pass it.
  int64_t RunCount() const;
  int64_t CombinationCount() const;
};

// The starting state of replicate k (from 1): k * spacing draws after state 0.
uint32_t ReplicateState(uint64_t k, uint64_t spacing);

// The settings and seed of one run.
struct RunPlan {
  int64_t task = 0;                                               // from 1
  int64_t combination = 0;                                        // from 1
  std::array<std::optional<SettingValue>, kGridSettings> values;  // empty: the default
  uint32_t seed = 0;
};

// Runs are numbered from 1: combinations in the order of kGridSettingsInOrder, the last
// varying fastest, and within each combination the seeds in order. Computed from the
// number alone, so that no list of runs is ever held.
RunPlan PlanOfRun(const Experiment& experiment, int64_t task);

// Reads an experiment file. On a fault: false, with `error` one line naming the file's
// line and key ("exp.toml:7: key 'seeds': 'to' is below 'from'").
bool ReadExperiment(const std::string& path, Experiment& experiment, std::string& error);
bool ParseExperiment(const std::string& text, const std::string& name, Experiment& experiment,
                     std::string& error);

// Whether `text` is a time limit as Slurm takes it here: hours, then minutes and seconds
// below 60 ("12:00:00", "0:30:00").
bool IsSlurmTime(const std::string& text);

// The text of the real `value` as the editor takes it: the shortest fixed-point form that
// reads back as the same double.
std::string EditorText(double value);

// A text of ShortestRealText's in fixed notation ("1e-05" is "0.00001"): EditorText where
// the library has no floating-point to_chars.
std::string FixedNotation(const std::string& shortest);
