/*
 * Writes a run as JSON text, one object to a line: Start gives the settings and opening state,
 * Frame a snapshot of the world, End the closing reason. Each of the three builds its whole record
 * in line_, ends it with a newline and hands it to file_ in a single Write, whose result it
 * returns. Start and Frame share AppendCreatures for the population. Commas, quotes and brackets
 * are placed by hand, so a new member must bring its own separator.
 */
#include "tools/trace.h"

#include "platform/random.h"
#include "sim/creature.h"
#include "tools/json_text.h"

namespace {

// Both lambdas append a quoted name, a colon and the value but no comma. The commas stand between
// the calls, so that none is left before the closing brace.
void AppendSettings(std::string& out, const Settings& s) {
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

// The slot (from 1) that holds `creature`, or 0 if it is in none.
int32_t SlotOf(const World& world, const Creature* creature) {
  // Compares addresses, not contents, in a linear search; writing one snapshot therefore costs up
  // to population times neighbours times population steps. world.Creatures must exist here, which
  // holds because AppendCreatures calls this only from inside its loop over that array.
  for (int32_t i = 1; i <= world.Settings.PopulationSize; ++i) {
    if ((*world.Creatures)[i] == creature) return i;
  }
  return 0;
}

}  // namespace

void TraceWriter::AppendCreatures(std::string& out, const World& world, bool with_fitness) {
  out += '[';
  // No population array exists before the first population is made.
  const int32_t count = world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  // Slots count from 1 while JSON arrays count from 0, so the creature in slot 1 becomes element
  // 0. A reader must subtract 1 from a neighbour number to find that creature in this array.
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& c = *(*world.Creatures)[i];
    if (i > 1) out += ',';
    out += "{\"kind\":";
    AppendInt(out, c.Kind);
    out += ",\"colour\":";
    AppendInt(out, c.Colour);
    out += ",\"energy\":";
    AppendInt(out, c.Energy);
    out += ",\"safety\":";
    AppendInt(out, c.Safety);
    if (with_fitness) {
      out += ",\"fitness\":";
      AppendInt(out, c.Fitness);
    }
    out += ",\"x\":";
    AppendReal(out, c.X);
    out += ",\"y\":";
    AppendReal(out, c.Y);
    out += ",\"px\":";
    AppendReal(out, c.PrevX);
    out += ",\"py\":";
    AppendReal(out, c.PrevY);
    out += ",\"vx\":";
    AppendReal(out, c.VX);
    out += ",\"vy\":";
    AppendReal(out, c.VY);
    out += ",\"genes\":[";
    for (size_t g = 0; g < c.Genes.size(); ++g) {
      if (g > 0) out += ',';
      AppendReal(out, c.Genes[g]);
    }
    out += "],\"neighbours\":[";
    // Neighbours are counted from 1 as well, and each creature lists exactly NeighbourCount of
    // them. A pointer that matches no slot is written as 0, so the list keeps its length.
    for (int32_t j = 1; j <= world.Settings.NeighbourCount; ++j) {
      if (j > 1) out += ',';
      AppendInt(out, SlotOf(world, c.Neighbours[j]));
    }
    out += "]}";
  }
  out += ']';
}

bool TraceWriter::Start(int64_t frames_before, const World& world) {
  // Replaces the previous record left in line_; appending here instead would write the earlier
  // lines again.
  line_.assign("{\"type\":\"start\",\"frame\":");
  AppendInt(line_, frames_before);
  line_ += ",\"settings\":";
  AppendSettings(line_, world.Settings);
  line_ += ",\"auto\":";
  AppendBool(line_, world.AutoMode);
  line_ += ",\"rng\":";
  AppendInt(line_, RandomState());
  line_ += ",\"pop\":";
  AppendInt(line_, world.Settings.PopulationSize);
  line_ += ",\"creatures\":";
  // Fitness is left out of the opening state; Frame passes true and includes it.
  AppendCreatures(line_, world, false);
  line_ += "}\n";
  return file_.Write(line_);
}

bool TraceWriter::Frame(int64_t frame, int64_t generation, const World& world) {
  line_.assign("{\"type\":\"frame\",\"frame\":");
  AppendInt(line_, frame);
  line_ += ",\"pop\":";
  AppendInt(line_, world.Settings.PopulationSize);
  line_ += ",\"auto\":";
  AppendBool(line_, world.AutoMode);
  line_ += ",\"generation_over\":";
  AppendBool(line_, world.GenerationOver);
  line_ += ",\"generation\":";
  AppendInt(line_, generation);
  line_ += ",\"total_fitness\":";
  AppendReal(line_, world.TotalFitness);
  line_ += ",\"rng\":";
  AppendInt(line_, RandomState());
  line_ += ",\"creatures\":";
  AppendCreatures(line_, world, true);
  line_ += "}\n";
  return file_.Write(line_);
}

bool TraceWriter::End(int64_t frames, std::string_view reason, std::string_view digest) {
  line_.assign("{\"type\":\"end\",\"frame\":");
  AppendInt(line_, frames);
  line_ += ",\"reason\":\"";
  // Copied between the quotes without escaping, so the reason must hold no quote, backslash or
  // control character; the same goes for the digest.
  line_ += reason;
  line_ += '"';
  // A string: a JavaScript number holds only 53 of its 64 bits.
  if (!digest.empty()) {
    line_ += ",\"digest\":\"";
    line_ += digest;
    line_ += '"';
  }
  line_ += "}\n";
  return file_.Write(line_);
}
