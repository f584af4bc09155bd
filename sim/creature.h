#pragma once
// One creature of the field: position, velocity, scores, neighbours and genes.
// Creatures live in the population's arena (platform/heap.h): they are made by the three
// Init functions and destroyed one at a time by Done, or all at once by the heap release.

#include <cstdint>

#include "sim/world.h"

// A creature's neighbour list: NeighbourCount non-owning references, slots counted from 1.
struct NeighbourList {
  Creature** entries = nullptr;
  Creature*& operator[](int32_t i) { return entries[i - 1]; }
  Creature* operator[](int32_t i) const { return entries[i - 1]; }
};

class Creature {
 public:
  NeighbourList Neighbours;
  int32_t Kind = 0;  // kNative or kStranger
  uint8_t Colour = 0;
  int32_t Fitness = 0;  // as of the last UpdateFitness
  int32_t Energy = 0;
  int32_t Safety = 0;
  double X = 0, Y = 0;          // field pixels
  double PrevX = 0, PrevY = 0;  // position before the latest move
  double VX = 0, VY = 0;        // pixels per frame
  ::Settings* Settings = nullptr;
  Genome Genes{};

  // The three constructors. Each draws its random numbers in a fixed order:
  //   InitRandom:     7 RandomReal (genes), RandomInt(W), RandomInt(H), RandomReal x2 (VX, VY)
  //   InitWithGenome: RandomInt(W), RandomInt(H), RandomReal x2
  //   InitCrossover:  RandomInt(7), RandomInt(W), RandomInt(H), RandomReal x2
  static Creature* InitRandom(const CreatureTemplate& tmpl, ::Settings& settings);
  static Creature* InitWithGenome(const Genome& genome, const CreatureTemplate& tmpl,
                                  ::Settings& settings);
  // `point`, when given, receives k: genes 0..k-1 came from `first`, k..6 from `second`.
  static Creature* InitCrossover(const Creature& first, const Creature& second,
                                 const CreatureTemplate& tmpl, ::Settings& settings,
                                 int32_t* point = nullptr);

  // Each gene: one Chance(MutationFactor); when it hits, one more draw for the new value.
  // Returns the genes replaced, bit i for gene i.
  uint8_t Mutate();
  // Fitness := trunc(Energy * EnergyFactor + Safety * SafetyFactor), saturated to 32 bits.
  void UpdateFitness();
  // The fitness that UpdateFitness would store, leaving Fitness alone.
  int32_t FitnessOfScores() const;
  // Tells the run observer, then frees the neighbour array and the creature itself.
  void Done();

  // Squared distance in whole pixels (differences truncated, 32-bit arithmetic).
  int32_t DistanceSq(const Creature& other) const;
  // Adopt closer neighbours of neighbours, and strangers; then drop self-references.
  void RefineNeighbours();
  // Confine to the field (stored back), then draw the trail line and the two circles.
  void Draw();
  // Score exchange and steering for every neighbour slot, speed limit, walls,
  // movement cost, centre drift, advance.
  void Move();
};

// One random draw; true when it is below p.
bool Chance(double p);
