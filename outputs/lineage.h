#pragma once
// The family tree of a run: every creature that enters a population gets an id, and when it
// leaves, one row says where it came from (its parents, the crossover point, the genes that
// mutation replaced), what genes it was made with and how it ended.
//
// The ids live here, beside the program's records, and never in them: the recorder only
// watches (sim/run_observer.h), so the program draws the same numbers and computes the same
// values whether or not anyone records its lineage.

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "sim/run_observer.h"
#include "sim/world.h"

// Nothing ended it: alive at the end of its run, or when the program ended.
inline constexpr int64_t kStillAlive = std::numeric_limits<int64_t>::max();

struct LineageRow {
  int64_t id = 0;             // from 1 within its run, in the order of entering
  int64_t first_parent = 0;   // 0: none (the first population, strangers)
  int64_t second_parent = 0;  // 0: none; may equal first_parent
  int64_t origin_time = 0;    // the frame it entered (for a new population: frames drawn)
  int64_t run = 0;            // from 1, one more for every population a setup screen makes
  int64_t generation = 0;     // the generation it was born into
  int32_t kind = kNative;
  int32_t crossover_point = -1;  // -1: not made by a crossover
  uint8_t mutated_genes = 0;     // bit i: mutation replaced gene i
  Genome genes{};                // as made
  bool has_destruction_time = false;
  int64_t destruction_time = 0;  // the frame it left
  bool has_fitness = false;      // ended by a generation change
  int32_t fitness = 0;  // as earned, before the change raised the least fit to 0 (kept from
                        // the start of each change; written only when one ended it)
};

// Where rows go as creatures leave.
class LineageSink {
 public:
  virtual ~LineageSink() = default;
  virtual void Add(const LineageRow& row) = 0;
};

// One creature of the last run, as the tree needs it.
struct LineageNode {
  int64_t first_parent = 0;
  int64_t generation = 0;
  int64_t ended_in = kStillAlive;  // the generation whose change ended it
  bool native = true;
};

class LineageRecorder : public RunObserver {
 public:
  // `keep_tree`: keep a node of every creature of the run (for --newick); without it only
  // the living are held.
  LineageRecorder(LineageSink& sink, bool keep_tree);

  void SetupScreenEntered() override;
  void GenerationEnding(const World& world) override;
  void GenerationChanged(const World& world) override;
  void FrameBegins(int64_t frame) override;
  void CreatureMade(const Creature& creature, const CreatureOrigin& origin) override;
  void CreatureDestroyed(const Creature& creature) override;

  // The program has ended: the rows of the creatures still alive, without a destruction
  // time, in the order of their ids. Once only.
  void Finish();

  // The row of a living creature as it was made, or null for one the recorder does not
  // know (a child bred only to be discarded has no row).
  const LineageRow* Living(const Creature& creature) const;
  // The rows of the living in the order of their ids, as Finish would write them.
  std::vector<LineageRow> LivingRows() const;
  // A population is live: from its first creature to the next setup screen.
  bool InRun() const { return in_run_; }
  int64_t Run() const { return run_; }
  // Every creature of the last run, node id - 1 for id (empty without keep_tree).
  const std::vector<LineageNode>& Tree() const { return tree_; }
  // The generation changes of the last run.
  int64_t Generation() const { return generation_; }

 private:
  void StartRun();
  void Enter(const Creature& creature, LineageRow row);
  void PlaceChildren();
  void Leave(const Creature& creature);
  void WriteLiving(bool run_ended);

  struct Child {
    const Creature* creature;
    LineageRow row;
  };

  LineageSink& sink_;
  bool keep_tree_;
  bool in_run_ = false;
  bool in_change_ = false;  // between the start and the end of a generation change
  bool finished_ = false;
  int64_t run_ = 0;
  int64_t next_id_ = 1;
  int64_t generation_ = 0;
  int64_t frame_ = 0;  // the frame being drawn, or the last one drawn between frames
  std::unordered_map<const Creature*, LineageRow> living_;
  std::vector<Child> children_;  // bred at this change, not yet placed
  std::vector<LineageNode> tree_;
};
