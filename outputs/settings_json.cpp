#include "outputs/settings_json.h"

#include "outputs/json_text.h"

void AppendSettingsJson(std::string& out, const Settings& s) {
  const auto integer = [&out](const char* name, int64_t value) {
    out += '"';
    out += name;
    out += "\":";
    AppendInt(out, value);
  };
  const auto real = [&out](const char* name, double value) {
    out += '"';
    out += name;
    out += "\":";
    AppendReal(out, value);
  };
  out += '{';
  integer("FieldWidth", s.FieldWidth);
  out += ',';
  integer("FieldHeight", s.FieldHeight);
  out += ',';
  real("EnergyFactor", s.EnergyFactor);
  out += ',';
  real("SafetyFactor", s.SafetyFactor);
  out += ',';
  real("SurvivorsPercent", s.SurvivorsPercent);
  out += ',';
  real("MutationFactor", s.MutationFactor);
  out += ',';
  real("MaxEnergyDose", s.MaxEnergyDose);
  out += ',';
  real("MaxSafetyDose", s.MaxSafetyDose);
  out += ',';
  real("DriftAcceleration", s.DriftAcceleration);
  out += ',';
  integer("PopulationSize", s.PopulationSize);
  out += ',';
  integer("NeighbourCount", s.NeighbourCount);
  out += ',';
  integer("ContactRangeSq", s.ContactRangeSq);
  out += ',';
  real("StrangerIdleDose", s.StrangerIdleDose);
  out += ',';
  real("StrangerContactDose", s.StrangerContactDose);
  out += '}';
}
