/*
 * Keeps the one observer that the program reports to, and a fan that passes each report on to
 * several. Until an observer is set, and again after nullptr is passed, reports go to an observer
 * whose methods do nothing, so callers can use Observer() without a test. The fan calls its
 * observers in the order given and owns none of them, so they must outlive it.
 */
#include "sim/run_observer.h"

namespace {
RunObserver nobody;
RunObserver* current = &nobody;
}  // namespace

void SetRunObserver(RunObserver* observer) {
  current = observer ? observer : &nobody;
}
RunObserver& Observer() {
  return *current;
}

ObserverFan::ObserverFan(std::initializer_list<RunObserver*> observers)
    : ObserverFan(std::vector<RunObserver*>(observers)) {}

ObserverFan::ObserverFan(const std::vector<RunObserver*>& observers) {
  for (RunObserver* observer : observers) {
    // Nulls are dropped once here, so the loops below can call through each pointer untested.
    if (observer != nullptr) observers_.push_back(observer);
  }
}
void ObserverFan::SetupScreenEntered() {
  for (RunObserver* o : observers_) o->SetupScreenEntered();
}
void ObserverFan::SetupScreenLeft() {
  for (RunObserver* o : observers_) o->SetupScreenLeft();
}
void ObserverFan::PopulationCreated(const World& world) {
  for (RunObserver* o : observers_) o->PopulationCreated(world);
}
void ObserverFan::GenerationEnding(const World& world) {
  for (RunObserver* o : observers_) o->GenerationEnding(world);
}
void ObserverFan::GenerationChanged(const World& world) {
  for (RunObserver* o : observers_) o->GenerationChanged(world);
}
void ObserverFan::FrameBegins(int64_t frame) {
  for (RunObserver* o : observers_) o->FrameBegins(frame);
}
void ObserverFan::FrameShown(int64_t frame, const World& world) {
  for (RunObserver* o : observers_) o->FrameShown(frame, world);
}
void ObserverFan::ProgramEnded() {
  for (RunObserver* o : observers_) o->ProgramEnded();
}
void ObserverFan::CreatureMade(const Creature& creature, const CreatureOrigin& origin) {
  for (RunObserver* o : observers_) o->CreatureMade(creature, origin);
}
void ObserverFan::CreatureDestroyed(const Creature& creature) {
  for (RunObserver* o : observers_) o->CreatureDestroyed(creature);
}
