#include "sim/generation.h"

#include "platform/random.h"
#include "sim/creature.h"
#include "sim/exchange_sort.h"
#include "sim/population.h"
#include "sim/run_observer.h"
#include "sim/saturate.h"

void NextGeneration(World& world) {
  CreatureArray& creatures = *world.Creatures;
  CreatureArray& offspring = *world.Offspring;
  int32_t& size = world.Settings.PopulationSize;

  // Strangers hold the highest slots; the natives stop the loop.
  while (size > 0 && creatures[size]->Kind == kStranger) {
    creatures[size]->Done();
    creatures[size] = nullptr;
    --size;
  }
  Observer().GenerationEnding(world);

  world.TotalFitness = EvaluateFitness(world);

  // Every child is bred from the old generation in its current order, before any
  // creature is replaced.
  for (int32_t i = 1; i <= size; ++i) BreedChild(offspring[i], world);

  const double share = world.Settings.SurvivorsPercent;
  if (share > 0) {
    SortByFitness(creatures, world);
    int32_t survivors = TruncToInt32(size * share);
    if (survivors > size) survivors = size;
    if (survivors < 0) survivors = 0;
    // The children bred for the survivors' slots drew their numbers only to be discarded.
    for (int32_t i = 1; i <= survivors; ++i) {
      offspring[i]->Done();
      creatures[i]->Energy = world.NativeTemplate.Energy;
      creatures[i]->Safety = world.NativeTemplate.Safety;
    }
    for (int32_t i = survivors + 1; i <= size; ++i) {
      creatures[i]->Done();
      creatures[i] = offspring[i];
    }
  } else {
    for (int32_t i = 1; i <= size; ++i) {
      creatures[i]->Done();
      creatures[i] = offspring[i];
    }
  }
  for (int32_t i = 1; i <= kMaxPopulation; ++i) offspring[i] = nullptr;

  // The survivors' lists still point at destroyed creatures: rewrite them all first.
  AssignNeighbours(world);
  UpdateGeneStats(world);
  world.GenerationOver = false;
  if (world.AutoMode) AddStranger(world);
  Observer().GenerationChanged(world);
}

double EvaluateFitness(World& world) {
  CreatureArray& creatures = *world.Creatures;
  const int32_t size = world.Settings.PopulationSize;
  int32_t min = kInt32Max;
  double total = 0;
  for (int32_t i = 1; i <= size; ++i) {
    Creature& creature = *creatures[i];
    creature.UpdateFitness();
    if (creature.Fitness < min) min = creature.Fitness;
    total = total + creature.Fitness;
  }
  // Shift so that the least fit scores 0; a minimum of 0 or more shifts nothing. The
  // shift of a minimum near the bottom of the range is clamped, not wrapped.
  if (min < 0) {
    const int64_t shift = -static_cast<int64_t>(min);
    for (int32_t i = 1; i <= size; ++i) {
      creatures[i]->Fitness = SaturateToInt32(creatures[i]->Fitness + shift);
    }
    total = total + SaturateToInt32(shift * size);
  }
  return total;
}

int32_t SelectParent(World& world) {
  const CreatureArray& creatures = *world.Creatures;
  const int32_t size = world.Settings.PopulationSize;
  const int32_t r = TruncToInt32(RandomReal() * world.TotalFitness);
  int32_t result = size;  // stands when no running sum reaches r
  int32_t sum = 0;
  for (int32_t i = 1; i <= size; ++i) {
    sum = SaturateToInt32(static_cast<int64_t>(sum) + creatures[i]->Fitness);
    if (sum >= r) {
      result = i;
      break;
    }
  }
  return result;
}

void BreedChild(Creature*& slot, World& world) {
  const CreatureArray& creatures = *world.Creatures;
  const int32_t a = SelectParent(world);
  const int32_t b = SelectParent(world);  // may equal a
  CreatureOrigin origin{creatures[a], creatures[b]};
  Creature* child = Creature::InitCrossover(*creatures[a], *creatures[b], world.NativeTemplate,
                                            world.Settings, &origin.crossover_point);
  origin.mutated_genes = child->Mutate();
  Observer().CreatureMade(*child, origin);
  slot = child;
}

void SortByFitness(CreatureArray& creatures, World& world) {
  ExchangeSortByFitness(
      world.Settings.PopulationSize, [&](int32_t i) -> Creature*& { return creatures[i]; },
      [](const Creature* creature) { return creature->Fitness; });
}
