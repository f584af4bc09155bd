#pragma once
// Points at which a watcher of the program (the headless runner) is told what happened.
// The program works the same whether or not anyone watches.

#include <cstdint>
#include <initializer_list>
#include <vector>

class Creature;
struct World;

// How a creature came into the population, told as it is made: what a family tree needs and
// the creature record does not keep.
struct CreatureOrigin {
  const Creature* first_parent = nullptr;  // both null for a creature made without parents
  const Creature* second_parent = nullptr;
  int32_t crossover_point = -1;  // genes 0..k-1 from the first parent; -1 without a crossover
  uint8_t mutated_genes = 0;     // bit i set: mutation replaced gene i
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void SetupScreenEntered() {}
  // The setup screen has returned (evolution started or quit chosen); no input call of it
  // follows.
  virtual void SetupScreenLeft() {}
  // A setup screen has created a new population; no frame of it has been drawn yet, and the
  // wait for the buttons' release that ends the setup phase is still to come.
  virtual void PopulationCreated(const World& world) { (void)world; }
  // A generation change has begun: the strangers are gone, and the natives of the ending
  // generation still have the scores they earned, their fitnesses not yet worked out.
  virtual void GenerationEnding(const World& world) { (void)world; }
  // The end of a generation change.
  virtual void GenerationChanged(const World& world) { (void)world; }
  // Frame `frame` (counted from 1 since the program started) begins.
  virtual void FrameBegins(int64_t frame) { (void)frame; }
  // Frame `frame` has been drawn, its panel included, and shown.
  virtual void FrameShown(int64_t frame, const World& world) {
    (void)frame;
    (void)world;
  }
  // The user quit at a setup screen: the main loop has returned.
  virtual void ProgramEnded() {}
  // A creature has been made (and, for a native, mutated): a native of a new population, a
  // child of a generation change (also one bred only to be discarded for a survivor), or a
  // stranger. Its genes are final; it is not yet in its slot.
  virtual void CreatureMade(const Creature& creature, const CreatureOrigin& origin) {
    (void)creature;
    (void)origin;
  }
  // A creature is about to be destroyed one by one (not with the whole population).
  virtual void CreatureDestroyed(const Creature& creature) { (void)creature; }
};

// Several watchers, each told in the order given; null entries are skipped. Every
// notification above is passed on (a new one must be added here too).
class ObserverFan : public RunObserver {
 public:
  ObserverFan(std::initializer_list<RunObserver*> observers);
  explicit ObserverFan(const std::vector<RunObserver*>& observers);
  void SetupScreenEntered() override;
  void SetupScreenLeft() override;
  void PopulationCreated(const World& world) override;
  void GenerationEnding(const World& world) override;
  void GenerationChanged(const World& world) override;
  void FrameBegins(int64_t frame) override;
  void FrameShown(int64_t frame, const World& world) override;
  void ProgramEnded() override;
  void CreatureMade(const Creature& creature, const CreatureOrigin& origin) override;
  void CreatureDestroyed(const Creature& creature) override;

 private:
  std::vector<RunObserver*> observers_;
};

void SetRunObserver(RunObserver* observer);  // not owned; nullptr for none
RunObserver& Observer();
