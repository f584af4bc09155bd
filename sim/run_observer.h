#pragma once
// Points at which a watcher of the program (the headless runner) is told what happened.
// The program works the same whether or not anyone watches.

#include <cstdint>
#include <initializer_list>
#include <vector>

struct World;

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

 private:
  std::vector<RunObserver*> observers_;
};

void SetRunObserver(RunObserver* observer);  // not owned; nullptr for none
RunObserver& Observer();
