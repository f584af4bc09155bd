#pragma once
// The fourteen settings listed once, in the order in which Settings declares them: the name
// each goes by outside the program (the keys of the traces' and provenance files' JSON, the
// charts' subtitle, an experiment's grid), its member, whether it is a whole number, and for
// the eight that the setup screen edits their row there, label and range. The genes' names
// likewise. Whatever lists the settings or the genes goes through these tables.

#include <array>
#include <cstdint>

#include "sim/world.h"

enum class SettingKind : uint8_t { kInteger, kReal };

struct SettingField {
  const char* name;  // as Settings spells it
  SettingKind kind;
  int32_t Settings::*integer_member;  // an integer setting's
  double Settings::*real_member;      // a real setting's
  int32_t row;                        // on the setup screen, 1 at the top; 0: fixed
  const char* label;                  // the setup screen's; "" for a fixed setting
  double minimum;                     // an edited setting's range
  double maximum;

  constexpr bool Integer() const { return kind == SettingKind::kInteger; }
  constexpr bool Edited() const { return row != 0; }
  // The setting's value in `settings`, an integer one converted exactly.
  double ValueIn(const Settings& settings) const {
    return Integer() ? static_cast<double>(settings.*integer_member) : settings.*real_member;
  }
};

inline constexpr int kSettingCount = 14;
inline constexpr int kEditedSettingCount = 8;

// "Survivers percent:" is spelled as the program has always shown it.
inline constexpr std::array<SettingField, kSettingCount> kSettingsTable = {{
    {"FieldWidth", SettingKind::kInteger, &Settings::FieldWidth, nullptr, 0, "", 0, 0},
    {"FieldHeight", SettingKind::kInteger, &Settings::FieldHeight, nullptr, 0, "", 0, 0},
    {"EnergyFactor", SettingKind::kReal, nullptr, &Settings::EnergyFactor, 3,
     "Energy factor:", -100000, 100000},
    {"SafetyFactor", SettingKind::kReal, nullptr, &Settings::SafetyFactor, 4,
     "Safety factor:", -100000, 100000},
    {"SurvivorsPercent", SettingKind::kReal, nullptr, &Settings::SurvivorsPercent, 5,
     "Survivers percent:", 0, 1},
    {"MutationFactor", SettingKind::kReal, nullptr, &Settings::MutationFactor, 8,
     "Mutation factor:", 0, 1},
    {"MaxEnergyDose", SettingKind::kReal, nullptr, &Settings::MaxEnergyDose, 6,
     "Max energy dose:", -100000, 100000},
    {"MaxSafetyDose", SettingKind::kReal, nullptr, &Settings::MaxSafetyDose, 7,
     "Max safety dose:", -100000, 100000},
    {"DriftAcceleration", SettingKind::kReal, nullptr, &Settings::DriftAcceleration, 0, "", 0, 0},
    {"PopulationSize", SettingKind::kInteger, &Settings::PopulationSize, nullptr, 1,
     "Population Size:", 2, 35},
    {"NeighbourCount", SettingKind::kInteger, &Settings::NeighbourCount, nullptr, 2,
     "Num of neighbors:", 1, 10},
    {"ContactRangeSq", SettingKind::kInteger, &Settings::ContactRangeSq, nullptr, 0, "", 0, 0},
    {"StrangerIdleDose", SettingKind::kReal, nullptr, &Settings::StrangerIdleDose, 0, "", 0, 0},
    {"StrangerContactDose", SettingKind::kReal, nullptr, &Settings::StrangerContactDose, 0, "", 0,
     0},
}};

// The eight edited settings, in the order in which Settings declares them.
constexpr std::array<const SettingField*, kEditedSettingCount> EditedSettings() {
  std::array<const SettingField*, kEditedSettingCount> edited{};
  size_t n = 0;
  for (const SettingField& field : kSettingsTable) {
    if (field.Edited()) edited[n++] = &field;
  }
  return edited;
}

// The edited setting of setup-screen row `row`, 1 <= row <= 8.
constexpr const SettingField& SettingOfRow(int32_t row) {
  for (const SettingField& field : kSettingsTable) {
    if (field.row == row) return field;
  }
  return kSettingsTable[0];  // no such row
}

// The seven genes, indexed as gene:: numbers them (Genome): their names as the program shows
// them and as the generations table's columns name them, and the unit of their values.
struct GeneField {
  const char* title;   // "Spd"
  const char* column;  // "spd", as in mean_spd
  const char* unit;    // "" for the doses and factors
};
// Spd bounds a velocity and Rebound is one; the other genes are doses and factors.
inline constexpr std::array<GeneField, 7> kGeneNames = {{
    {"Spd", "spd", "pixels per frame"},
    {"Rebound", "rebound", "pixels per frame"},
    {"Acc", "acc", ""},
    {"Dll", "dll", ""},
    {"Hunt", "hunt", ""},
    {"Cll", "cll", ""},
    {"Clash", "clash", ""},
}};
