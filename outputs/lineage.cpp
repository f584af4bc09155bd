#include "outputs/lineage.h"

#include <algorithm>

#include "sim/creature.h"

LineageRecorder::LineageRecorder(LineageSink& sink, bool keep_tree)
    : sink_(sink), keep_tree_(keep_tree) {}

void LineageRecorder::SetupScreenEntered() {
  // The run is over once its frame loop has returned, though its creatures stay in memory
  // until the setup screen is left.
  if (in_run_) WriteLiving(true);
  in_run_ = false;
}

void LineageRecorder::GenerationEnding(const World& world) {
  ++generation_;
  in_change_ = true;
  const CreatureArray& creatures = *world.Creatures;
  for (int32_t i = 1; i <= world.Settings.PopulationSize; ++i) {
    const auto found = living_.find(creatures[i]);
    if (found != living_.end()) found->second.fitness = creatures[i]->FitnessOfScores();
  }
}

void LineageRecorder::GenerationChanged(const World& world) {
  (void)world;
  PlaceChildren();
  in_change_ = false;
}

void LineageRecorder::FrameBegins(int64_t frame) {
  frame_ = frame;
}

void LineageRecorder::CreatureMade(const Creature& creature, const CreatureOrigin& origin) {
  if (!in_run_) StartRun();
  LineageRow row;
  row.origin_time = frame_;
  row.run = run_;
  row.generation = generation_;
  row.kind = creature.Kind;
  row.crossover_point = origin.crossover_point;
  row.mutated_genes = origin.mutated_genes;
  row.genes = creature.Genes;
  if (origin.first_parent != nullptr) {
    // Parents are always among the living: children are bred before anyone is replaced.
    const auto first = living_.find(origin.first_parent);
    const auto second = living_.find(origin.second_parent);
    if (first != living_.end()) row.first_parent = first->second.id;
    if (second != living_.end()) row.second_parent = second->second.id;
    // Whether it enters is known only once the survivors have kept their slots.
    children_.push_back({&creature, row});
    return;
  }
  // A stranger of automatic mode joins after the children of its generation change.
  PlaceChildren();
  Enter(creature, row);
}

void LineageRecorder::CreatureDestroyed(const Creature& creature) {
  const auto child = std::find_if(children_.begin(), children_.end(),
                                  [&](const Child& c) { return c.creature == &creature; });
  if (child != children_.end()) {
    // Bred for a survivor's slot, it never entered.
    children_.erase(child);
    return;
  }
  Leave(creature);
}

void LineageRecorder::Finish() {
  if (finished_) return;
  finished_ = true;
  if (in_run_) WriteLiving(false);
}

const LineageRow* LineageRecorder::Living(const Creature& creature) const {
  const auto found = living_.find(&creature);
  return found != living_.end() ? &found->second : nullptr;
}

std::vector<LineageRow> LineageRecorder::LivingRows() const {
  std::vector<LineageRow> rows;
  rows.reserve(living_.size());
  for (const auto& [creature, row] : living_) rows.push_back(row);
  std::sort(rows.begin(), rows.end(),
            [](const LineageRow& a, const LineageRow& b) { return a.id < b.id; });
  return rows;
}

void LineageRecorder::StartRun() {
  in_run_ = true;
  ++run_;
  next_id_ = 1;
  generation_ = 0;
  in_change_ = false;
  living_.clear();
  children_.clear();
  tree_.clear();
}

void LineageRecorder::Enter(const Creature& creature, LineageRow row) {
  row.id = next_id_++;
  if (keep_tree_) {
    tree_.push_back({row.first_parent, row.generation, kStillAlive, row.kind == kNative});
  }
  living_[&creature] = row;
}

void LineageRecorder::PlaceChildren() {
  for (Child& child : children_) Enter(*child.creature, child.row);
  children_.clear();
}

void LineageRecorder::Leave(const Creature& creature) {
  const auto found = living_.find(&creature);
  if (found == living_.end()) return;
  LineageRow row = found->second;
  living_.erase(found);
  row.has_destruction_time = true;
  row.destruction_time = frame_;
  // The strangers are discarded before the change begins; only natives are scored.
  if (in_change_) {
    row.has_fitness = true;
    if (keep_tree_) tree_[row.id - 1].ended_in = generation_;
  }
  sink_.Add(row);
}

void LineageRecorder::WriteLiving(bool run_ended) {
  for (LineageRow& row : LivingRows()) {
    // A row whose destruction time is empty belongs to a creature alive when the program
    // ended.
    if (run_ended) {
      row.has_destruction_time = true;
      row.destruction_time = frame_;
    }
    sink_.Add(row);
  }
  living_.clear();
  children_.clear();
}
