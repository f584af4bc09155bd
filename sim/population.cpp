#include "sim/population.h"

#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/frame_key.h"
#include "sim/generation.h"
#include "sim/run_observer.h"

void CreatePopulation(World& world) {
  // Both arrays are discarded only with the whole heap, never singly.
  world.Creatures = HeapNew<CreatureArray>();
  world.Offspring = HeapNew<CreatureArray>();
  CreatureArray& creatures = *world.Creatures;
  for (int32_t i = 1; i <= world.Settings.PopulationSize; ++i) {
    creatures[i] = Creature::InitRandom(world.NativeTemplate, world.Settings);
    CreatureOrigin origin;
    origin.mutated_genes = creatures[i]->Mutate();
    Observer().CreatureMade(*creatures[i], origin);
  }
  AssignNeighbours(world);
  UpdateGeneStats(world);
  world.GenerationOver = false;
  if (world.AutoMode) AddStranger(world);
}

void AssignNeighbours(World& world) {
  CreatureArray& creatures = *world.Creatures;
  const int32_t size = world.Settings.PopulationSize;
  // Nothing is excluded: a creature may get itself, or one creature in several slots.
  for (int32_t i = 1; i <= size; ++i) {
    for (int32_t j = 1; j <= world.Settings.NeighbourCount; ++j) {
      const int32_t k = RandomInt(size);
      creatures[i]->Neighbours[j] = creatures[k + 1];
    }
  }
}

void AddStranger(World& world) {
  if (world.Settings.PopulationSize < kMaxPopulation) {
    ++world.Settings.PopulationSize;
    (*world.Creatures)[world.Settings.PopulationSize] =
        Creature::InitWithGenome(world.StrangerGenome, world.StrangerTemplate, world.Settings);
    Observer().CreatureMade(*(*world.Creatures)[world.Settings.PopulationSize], CreatureOrigin{});
  }
  // A full population still gets new neighbours.
  AssignNeighbours(world);
}

void UpdateGeneStats(World& world) {
  for (GeneStat& stat : world.GeneStats) stat.Sum = 0;
  const CreatureArray& creatures = *world.Creatures;
  const int32_t size = world.Settings.PopulationSize;
  for (int32_t i = 1; i <= size; ++i) {
    for (size_t e = 0; e < kShownGenes.size(); ++e) {
      world.GeneStats[e].Sum = world.GeneStats[e].Sum + creatures[i]->Genes[kShownGenes[e]];
    }
  }
  for (GeneStat& stat : world.GeneStats) stat.Average = stat.Sum / size;
}

namespace {

void Perform(World& world, FrameKey key) {
  switch (key) {
    case FrameKey::kAddStranger:
      AddStranger(world);
      break;
    case FrameKey::kToggleAutoMode:
      world.AutoMode = !world.AutoMode;
      break;
    case FrameKey::kNextGeneration:
      NextGeneration(world);
      break;
    case FrameKey::kReturnToMenu:
      // The rest of this frame still runs; the frame loop returns at the next frame.
      world.ReturnToMenu = true;
      break;
    case FrameKey::kNothing:
      break;
  }
}

// Dead strangers go; the creature of the highest slot fills each gap and is examined next.
bool RemoveDead(World& world) {
  CreatureArray& creatures = *world.Creatures;
  int32_t& size = world.Settings.PopulationSize;
  bool removed = false;
  int32_t i = 1;
  while (i <= size) {
    if (creatures[i]->Colour == kDeadColour) {
      creatures[i]->Done();
      creatures[i] = creatures[size];
      creatures[size] = nullptr;  // the slot above the count holds nothing
      --size;
      removed = true;
    } else {
      ++i;
    }
  }
  return removed;
}

}  // namespace

void FrameStep(World& world) {
  CreatureArray& creatures = *world.Creatures;
  const int32_t n = world.Settings.PopulationSize;
  for (int32_t i = 1; i <= n; ++i) {
    Creature& creature = *creatures[i];
    creature.RefineNeighbours();
    creature.Move();
    creature.Draw();
  }

  // One draw in every frame, whatever its outcome.
  if (Chance(0.05)) AssignNeighbours(world);

  // One code per frame: an extended key is handled over two frames.
  if (KeyAvailable()) Perform(world, FrameKeyFromCode(ReadKeyCode()));

  if (RemoveDead(world)) AssignNeighbours(world);

  if (world.GenerationOver && world.AutoMode) NextGeneration(world);
}
