/*
 * Defines the program's one World, zero-initialised, and gives its parameters their starting
 * values. SetDefaults also overwrites PopulationSize, which is the live count once a population
 * exists.
 */
#include "sim/world.h"

World TheWorld{};

void SetDefaults(World& world) {
  world.Settings = ::Settings{
      .FieldWidth = 480,
      .FieldHeight = 350,
      .EnergyFactor = -5.0,
      .SafetyFactor = 0.0,
      .SurvivorsPercent = 0.1,
      .MutationFactor = 0.3,
      .MaxEnergyDose = 10.0,
      .MaxSafetyDose = 10.0,
      .DriftAcceleration = 0.01,
      .PopulationSize = 20,
      .NeighbourCount = 2,
      .ContactRangeSq = 200,
      .StrangerIdleDose = 0.0,
      .StrangerContactDose = -40.0,
  };
  world.NativeTemplate = {.Energy = 10, .Safety = 10, .Colour = colour::kLightGreen, .Kind = 0};
  world.StrangerTemplate = {.Energy = 10, .Safety = 10, .Colour = colour::kLightMagenta, .Kind = 1};
  // The three genomes line up by gene index: gene 0, Spd, ranges from 1.0 to 8.0 and is 5.0 in
  // strangers.
  world.GeneLow = {1.0, 0.1, 0.05, 0.0, 10.0, -5.0, 10.0};
  world.GeneHigh = {8.0, 2.0, 0.8, 3.0, 40.0, -1.0, 50.0};
  world.StrangerGenome = {5.0, 0.8, 0.3, 1.0, 20.0, -1.0, 30.0};
  world.AutoMode = false;
  world.ShowStatistics = true;
  world.QuitRequested = false;
}
