/*
 * Turns the text of a TOML experiment file into an Experiment, and an Experiment plus a run number
 * into that run's settings and seed. ParseExperiment parses the text, then Read hands each
 * top-level key to its reader in kKeys and afterwards checks the rules that tie several keys
 * together. Readers report a fault by throwing Fault, which ParseExperiment catches and turns into
 * the one-line error. The grid and seed list filled this way are what CombinationCount, RunCount
 * and PlanOfRun work from.
 */
#include "sweep/experiment.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "outputs/generations.h"
#include "platform/gif/gif_movie.h"
#include "platform/random.h"
#include "platform/real_text.h"
#include "platform/whole_file.h"
#include "sweep/run_script.h"
#include "ui/editor.h"
#include "ui/setting_rows.h"
#include "ui/value_text.h"

namespace {

// A fault of the file, at a line.
struct Fault {
  // 1 also stands for a fault with no node to point at, such as a missing key.
  int64_t line = 1;
  std::string key;
  // Reads on from "key 'seeds' ", which ParseExperiment puts before it, as "is an empty list"
  // does.
  std::string message;
};

// The most seeds or replicates an experiment holds (they are held as a list).
constexpr int64_t kMostSeeds = 10000000;

int64_t LineOf(const toml::node& node) {
  const auto line = node.source().begin.line;
  return line > 0 ? static_cast<int64_t>(line) : 1;
}

// Being noreturn, it lets a reader use a value straight after its check, with no else branch.
[[noreturn]] void Throw(const toml::node& node, const std::string& key, const std::string& what) {
  throw Fault{LineOf(node), key, what};
}

// value_exact converts nothing, so 3.0 and "3" are refused where 3 is meant.
int64_t Integer(const toml::node& node, const std::string& key) {
  const auto value = node.value_exact<int64_t>();
  if (!value) Throw(node, key, "is not a whole number");
  return *value;
}

int64_t Every(const toml::node& node, const std::string& key) {
  const int64_t k = Integer(node, key);
  if (k < 0) Throw(node, key, "is below 0 (0 for none)");
  return k;
}

uint32_t Seed(const toml::node& node, const std::string& key) {
  const int64_t seed = Integer(node, key);
  // Checked in 64 bits, before the cast: 4294967296 would otherwise become seed 0.
  if (seed < 0 || seed > 4294967295)
    Throw(node, key, "a seed is a whole number from 0 to 4294967295");
  return static_cast<uint32_t>(seed);
}

// A list or a range of seeds, each given once.
std::vector<uint32_t> Seeds(const toml::node& node) {
  std::vector<uint32_t> seeds;
  if (const toml::array* list = node.as_array()) {
    // The list keeps the order of the file, which decides the run numbers; the set beside it finds
    // duplicates without a scan of the list.
    std::set<uint32_t> seen;
    for (const toml::node& item : *list) {
      seeds.push_back(Seed(item, "seeds"));
      if (!seen.insert(seeds.back()).second) {
        Throw(item, "seeds",
              "gives seed " + std::to_string(seeds.back()) +
                  " twice: its runs would be the same run");
      }
    }
    if (seeds.empty()) Throw(node, "seeds", "is an empty list");
    return seeds;
  }
  const toml::table* range = node.as_table();
  if (range == nullptr) Throw(node, "seeds", "is neither a list nor { from = A, to = B }");
  for (const auto& [name, value] : *range) {
    if (name.str() != "from" && name.str() != "to") {
      Throw(value, "seeds", "has an unknown key '" + std::string(name.str()) + "'");
    }
  }
  const toml::node* from = range->get("from");
  const toml::node* to = range->get("to");
  if (from == nullptr || to == nullptr) Throw(node, "seeds", "needs both 'from' and 'to'");
  const uint32_t a = Seed(*from, "seeds");
  const uint32_t b = Seed(*to, "seeds");
  if (b < a) Throw(node, "seeds", "'to' is below 'from'");
  // Held as a list: a range of more seeds than any sweep runs is refused, not allocated.
  if (b - a >= kMostSeeds) Throw(node, "seeds", "holds more than 10000000 seeds");
  // The counter has 64 bits because b may be 4294967295: a 32-bit one would wrap to 0 there and
  // the loop would not end.
  for (uint64_t s = a; s <= b; ++s) seeds.push_back(static_cast<uint32_t>(s));
  return seeds;
}

// The text is made from the parsed number, not copied from the file (1.50 becomes "1.5"), then
// tested against the setting's range, the editor's length and a reading back, so that value and
// text stay the same number.
SettingValue Value(const toml::node& node, const std::string& key, const SettingField& row) {
  SettingValue v;
  if (const auto whole = node.value_exact<int64_t>()) {
    v.value = static_cast<double>(*whole);
    v.text = std::to_string(*whole);
    // Past 2^53 not every whole number is a double: 9007199254740993 would become 9007199254740992
    // and the run would use another value than the file gives.
    if (static_cast<int64_t>(v.value) != *whole) Throw(node, key, "is too large");
  } else if (const auto real = node.value_exact<double>()) {
    // This refuses 2.0 as well as 2.5: for such a setting the number must be written without a
    // point.
    if (row.Integer()) Throw(node, key, "takes whole numbers only");
    // TOML has inf and nan, and a nan would pass the range check below, where both comparisons are
    // false for it.
    if (!std::isfinite(*real)) Throw(node, key, "is not a finite number");
    v.value = *real;
    v.text = EditorText(*real);
  } else {
    Throw(node, key, "holds something that is not a number");
  }
  if (v.value < row.minimum || v.value > row.maximum) {
    std::ostringstream range;
    range << "value " << v.text << " is out of the range " << row.minimum << " to " << row.maximum;
    Throw(node, key, range.str());
  }
  // The editor holds kEditTextLimit characters, its cursor one of them.
  if (v.text.size() + 1 > kEditTextLimit) {
    Throw(node, key,
          "value " + v.text + " is longer than the editor's " + std::to_string(kEditTextLimit - 1) +
              " characters");
  }
  // What the editor will read from the text must be the value itself.
  const std::optional<double> read = EditTextToReal(v.text);
  if (!read || *read != v.value) Throw(node, key, "value " + v.text + " cannot be typed");
  return v;
}

// A single number and a list both end as a list in e.grid, at the setting's place in
// kGridSettingsInOrder, so the order of the keys in the file does not change the run numbers. A
// setting that is not named keeps its empty list.
void ReadSettings(const toml::node& node, Experiment& e) {
  const toml::table* table = node.as_table();
  if (table == nullptr) Throw(node, "settings", "is not a table");
  for (const auto& [name, value] : *table) {
    const std::string key = "settings." + std::string(name.str());
    int index = -1;
    for (int i = 0; i < kGridSettings; ++i) {
      if (name.str() == kGridSettingsInOrder[static_cast<size_t>(i)]->name) index = i;
    }
    if (index < 0) Throw(value, key, "is not one of the eight settings");
    const SettingField& row = *kGridSettingsInOrder[static_cast<size_t>(index)];
    std::vector<SettingValue>& values = e.grid[static_cast<size_t>(index)];
    if (const toml::array* list = value.as_array()) {
      for (const toml::node& item : *list) {
        const SettingValue v = Value(item, key, row);
        for (const SettingValue& before : values) {
          // Compared as numbers, not as text, so 1 and 1.0 in one list are duplicates.
          if (before.value == v.value) {
            Throw(item, key, "gives value " + v.text + " twice: its runs would be the same runs");
          }
        }
        values.push_back(v);
      }
      if (values.empty()) Throw(value, key, "is an empty list: the grid would have no run");
    } else {
      values.push_back(Value(value, key, row));
    }
  }
}

void ReadChart(const toml::node& node, Experiment& e) {
  const toml::table* table = node.as_table();
  if (table == nullptr) Throw(node, "chart", "is not a table");
  ChartOptions& c = e.chart;
  for (const auto& [name, value] : *table) {
    const std::string key = "chart." + std::string(name.str());
    if (name.str() == "band") {
      const auto band = value.value_exact<std::string>();
      if (!band || (*band != "sd" && *band != "se" && *band != "ci95"))
        Throw(value, key, "is none of \"sd\", \"se\" and \"ci95\"");
      c.band = *band;
    } else if (name.str() == "columns") {
      const toml::array* list = value.as_array();
      if (list == nullptr || list->empty()) Throw(value, key, "is not a list of column names");
      for (const toml::node& item : *list) {
        const auto column = item.value_exact<std::string>();
        const auto& known = GenerationColumns();
        if (!column || *column == "run" || *column == "generation" ||
            std::find(known.begin(), known.end(), *column) == known.end()) {
          Throw(item, key, "holds a name that is not a column of the generations table");
        }
        c.columns.push_back(*column);
      }
    } else if (name.str() == "generations") {
      const toml::array* pair = value.as_array();
      if (pair == nullptr || pair->size() != 2) Throw(value, key, "is not [from, to]");
      c.from = Integer(*pair->get(0), key);
      c.to = Integer(*pair->get(1), key);
      // Both ends are charted, so from = to shows a single generation. The -1 that means "to the
      // last" cannot be written in the file; it is what remains when the key is left out.
      if (c.from < 0 || c.to < c.from) Throw(value, key, "needs 0 <= from <= to");
    } else if (name.str() == "facet") {
      const auto facet = value.value_exact<std::string>();
      // A value that is not a string skips the loop, so facet keeps its default of -1 and gets the
      // same fault as an unknown name.
      for (int i = 0; facet && i < kGridSettings; ++i) {
        if (*facet == kGridSettingsInOrder[static_cast<size_t>(i)]->name) c.facet = i;
      }
      if (c.facet < 0) Throw(value, key, "is not one of the eight settings");
    } else {
      Throw(value, key, "is not a key of a chart");
    }
  }
}

bool Flag(const toml::node& node, const std::string& key) {
  const auto flag = node.value_exact<bool>();
  if (!flag) Throw(node, key, "is neither true nor false");
  return *flag;
}

// The keys of an experiment file, each read by its own line.
struct Key {
  const char* name;
  // A plain function pointer, to which the lambdas below convert because they capture nothing. A
  // reader should judge its own key alone: the others may not have been read yet, so rules between
  // keys belong in Read, after its loop.
  void (*read)(const toml::node& node, const std::string& key, Experiment& e);
};
constexpr Key kKeys[] = {
    {"description",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       // Tested first because the optional on the next line is dereferenced unchecked.
       if (!n.is_string()) Throw(n, k, "is not a string");
       e.description = *n.value<std::string>();
     }},
    {"frames",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       e.frames = Integer(n, k);
       if (e.frames <= 0) Throw(n, k, "must be at least 1");
     }},
    {"generations",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       e.generations = Integer(n, k);
       if (e.generations <= 0) Throw(n, k, "must be at least 1");
     }},
    {"seeds", [](const toml::node& n, const std::string&, Experiment& e) { e.seeds = Seeds(n); }},
    {"replicates",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       e.replicates = Integer(n, k);
       if (e.replicates <= 0) Throw(n, k, "must be at least 1");
       if (e.replicates > kMostSeeds) Throw(n, k, "is above 10000000");
     }},
    {"replicate_spacing",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       const int64_t d = Integer(n, k);
       // 2^32 passes here but is even and fails the next test, so the largest spacing taken is
       // 4294967295.
       if (d < 1 || d > (int64_t{1} << 32)) Throw(n, k, "is not a whole number from 1 to 2^32");
       if (d % 2 == 0) {
         Throw(n, k,
               "must be odd: with an even spacing the replicates' random draws lie in step "
               "with each other instead of apart");
       }
       e.replicate_spacing = static_cast<uint64_t>(d);
     }},
    {"auto",
     [](const toml::node& n, const std::string& k, Experiment& e) { e.auto_mode = Flag(n, k); }},
    {"stranger_every", [](const toml::node& n, const std::string& k,
                          Experiment& e) { e.stranger_every = Every(n, k); }},
    {"generation_every", [](const toml::node& n, const std::string& k,
                            Experiment& e) { e.generation_every = Every(n, k); }},
    {"movie",
     [](const toml::node& n, const std::string& k, Experiment& e) { e.movie = Flag(n, k); }},
    {"movie_every",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       e.movie_every = Integer(n, k);
       if (e.movie_every < 1 || e.movie_every > GifMovie::kMaxFramesPerPicture) {
         Throw(n, k,
               "is not a whole number from 1 to " + std::to_string(GifMovie::kMaxFramesPerPicture));
       }
     }},
    {"lineage",
     [](const toml::node& n, const std::string& k, Experiment& e) { e.lineage = Flag(n, k); }},
    {"settings",
     [](const toml::node& n, const std::string&, Experiment& e) { ReadSettings(n, e); }},
    {"chart", [](const toml::node& n, const std::string&, Experiment& e) { ReadChart(n, e); }},
    {"slurm_time",
     [](const toml::node& n, const std::string& k, Experiment& e) {
       const auto text = n.value_exact<std::string>();
       if (!text || !IsSlurmTime(*text)) Throw(n, k, "is not a time \"HH:MM:SS\"");
       e.slurm_time = *text;
     }},
};

// The bytes of the key schedule, counted as it is made, up to just past `limit`.
int64_t ScheduleBytes(const Experiment& e, int64_t limit) {
  int64_t bytes = 0;
  ForEachFrameKey(e, [&](int64_t frame, const char* key) {
    bytes += static_cast<int64_t>(ScheduleLine(frame, key).size());
    // Ends the count once it is past the limit, so a very long schedule is not made in full. A
    // result above `limit` therefore says only "too large" and is not the whole size.
    return bytes <= limit;
  });
  return bytes;
}

// Works in two steps: each key is read on its own, then the finished Experiment is checked as a
// whole. A new rule that looks at two keys goes after the loop, and after any check whose outcome
// it relies on.
void Read(const toml::table& root, Experiment& e) {
  for (const auto& [name, value] : root) {
    const std::string key(name.str());
    const Key* known = nullptr;
    for (const Key& k : kKeys) {
      if (key == k.name) known = &k;
    }
    if (known == nullptr) Throw(value, key, "is not a key of an experiment");
    known->read(value, key, e);
  }
  // Dereferences without a test, so it may be called only for a key known to be in the file:
  // through given(), or because the field no longer holds its default.
  const auto node = [&](const char* key) -> const toml::node& { return *root.get(key); };
  const auto given = [&](const char* key) { return root.get(key) != nullptr; };
  if (!given("frames") && !given("generations")) {
    throw Fault{1, "frames", "is missing (give frames, generations or both)"};
  }
  if (given("seeds") && given("replicates")) {
    Throw(node("replicates"), "replicates", "cannot go with seeds: give one of them");
  }
  if (!given("seeds") && !given("replicates")) {
    throw Fault{1, "seeds", "is missing (give seeds or replicates)"};
  }
  if (given("replicate_spacing") && !given("replicates")) {
    Throw(node("replicate_spacing"), "replicate_spacing", "needs replicates");
  }
  if (e.replicates > 0) {
    // Replicate k starts k * D draws after state 0; past 2^32 / D the cycle comes round.
    if (static_cast<uint64_t>(e.replicates) > (uint64_t{1} << 32) / e.replicate_spacing) {
      Throw(node("replicates"), "replicates",
            "is above 2^32 / replicate_spacing = " +
                std::to_string((uint64_t{1} << 32) / e.replicate_spacing) +
                ": the replicates would come round to each other's draws");
    }
    for (int64_t k = 1; k <= e.replicates; ++k) {
      // From here on replicates are a seed list like any other, so RunCount and PlanOfRun need no
      // case for them.
      e.seeds.push_back(ReplicateState(static_cast<uint64_t>(k), e.replicate_spacing));
    }
  }
  // A run's keys are placed up to its frame limit, and a run that never reaches its
  // generation (no stranger dies, say) must still end: frames is its upper bound.
  if (e.chart.facet >= 0 && e.grid[static_cast<size_t>(e.chart.facet)].size() < 2) {
    Throw(*root.get("chart")->as_table()->get("facet"), "chart.facet",
          "is a setting with fewer than two values in the grid");
  }
  // The reader refuses 0 and less, so 0 means that frames was left out; generations must then be
  // in the file, or the first check would have thrown.
  if (e.frames == 0) {
    Throw(node("generations"), "generations",
          "needs frames too, the upper bound of each run's length");
  }
  // Asks whether the key was written, since the field's default of 1 looks the same as movie_every
  // = 1.
  if (given("movie_every") && !e.movie)
    Throw(node("movie_every"), "movie_every", "needs movie = true");
  // An interval equal to frames is accepted. Getting here with a value above frames, which is at
  // least 1 by now, also means that the key was given.
  if (e.generation_every > e.frames) {
    Throw(node("generation_every"), "generation_every",
          "is above frames: no run would get to press B");
  }
  // Every key falls in a frame of its own; a B that meets a SPACE goes one frame later, and
  // must not meet another there.
  if (e.generation_every > 0 && e.stranger_every == 1) {
    Throw(node("generation_every"), "generation_every",
          "has no frame left: stranger_every = 1 takes every frame");
  }
  if (e.auto_mode && e.stranger_every == 1) {
    Throw(node("auto"), "auto", "has no frame left: stranger_every = 1 takes frame 1");
  }
  if (e.auto_mode && e.generation_every == 1) {
    Throw(node("auto"), "auto", "has no frame left: generation_every = 1 takes frame 1");
  }
  // The schedule is the same in every run; the settings typed before it take little room.
  constexpr int64_t kSettingsRoom = 4096;
  // The schedule may take 16000000 - 4096 = 15995904 bytes. The same number is passed as the
  // limit, so the count stops as soon as the answer is known.
  if (ScheduleBytes(e, kRunScriptLimit - kSettingsRoom) > kRunScriptLimit - kSettingsRoom) {
    // Names the key with the shorter interval, which asks for more key presses: with
    // stranger_every = 100 and generation_every = 5000 it is stranger_every. A tie also goes to
    // stranger_every.
    const bool strangers =
        e.stranger_every > 0 && (e.generation_every == 0 || e.stranger_every <= e.generation_every);
    const char* key = strangers ? "stranger_every" : "generation_every";
    Throw(node(key), key,
          "makes a run script larger than 16 MB (a key every " +
              std::to_string(strangers ? e.stranger_every : e.generation_every) + " frames for " +
              std::to_string(e.frames) + " frames): take a longer interval or fewer frames");
  }
}

}  // namespace

// Moves the decimal point as text, without going through a double again, so no digit can change. A
// text without an exponent is returned as it is.
std::string FixedNotation(const std::string& shortest) {
  const size_t e = shortest.find('e');
  if (e == std::string::npos) return shortest;
  const bool negative = shortest[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (shortest[i] != '.') digits += shortest[i];
  }
  // d.ddd * 10^exponent: the point goes after digit 1 + exponent.
  const long point = 1 + std::strtol(shortest.c_str() + e + 1, nullptr, 10);
  const long count = static_cast<long>(digits.size());
  std::string text = negative ? "-" : "";
  // 1.5e-05 has the digits 15 and point -4, so "0." and four zeros go before them: 0.000015. 2e+03
  // has one digit and point 4, so three zeros follow: 2000. 1.25e+01 has point 2, inside the
  // digits: 12.5.
  if (point <= 0) {
    text += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= count) {
    text += digits + std::string(static_cast<size_t>(point - count), '0');
  } else {
    text += digits.substr(0, static_cast<size_t>(point)) + "." +
            digits.substr(static_cast<size_t>(point));
  }
  return text;
}

bool IsSlurmTime(const std::string& text) {
  const size_t first = text.find(':');
  // The hours take one to six digits and have no upper bound below that. What follows must be
  // exactly ":MM:SS", so "30:00" is refused for its missing part.
  if (first == 0 || first == std::string::npos || first > 6) return false;
  for (size_t i = 0; i < first; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const std::string rest = text.substr(first);
  return rest.size() == 6 && rest[0] == ':' && rest[3] == ':' && rest[1] >= '0' && rest[1] <= '5' &&
         rest[2] >= '0' && rest[2] <= '9' && rest[4] >= '0' && rest[4] <= '5' && rest[5] >= '0' &&
         rest[5] <= '9';
}

std::string EditorText(double value) {
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  // Enough for any finite double: the largest has 309 digits before the point, and the smallest
  // ones need some 325 characters in their shortest fixed form.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
#else
  // Every double from 2^53 on is whole, and its exact digits are as short as any other.
  if (std::fabs(value) >= 9007199254740992.0) {
    return (value < 0 ? "-" : "") + WholeRealText(std::fabs(value));
  }
  // Below 2^53 the shortest text may come with an exponent, as for 0.00001, which FixedNotation
  // then writes out.
  return FixedNotation(ShortestRealText(value));
#endif
}

namespace {
// a * b, held at INT64_MAX: a count too large to run is still a count.
int64_t HeldProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  // Neither factor is negative here, so an overflow can only be upwards and INT64_MAX is the right
  // end to hold at.
  return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}
}  // namespace

int64_t Experiment::CombinationCount() const {
  int64_t count = 1;
  for (const auto& values : grid) {
    // A setting left out counts as one choice, its default; multiplying by its size of 0 would
    // make the whole grid empty.
    if (!values.empty()) count = HeldProduct(count, static_cast<int64_t>(values.size()));
  }
  return count;
}

int64_t Experiment::RunCount() const {
  return HeldProduct(CombinationCount(), static_cast<int64_t>(seeds.size()));
}

uint32_t ReplicateState(uint64_t k, uint64_t spacing) {
  return RandomStateAfter(0, k * spacing);
}

// Undoes the numbering by division, with the seed as the fastest digit. Needs at least one seed
// and a task from 1 to RunCount(). With 10 seeds, task 25 has index 24: seed 4 counted from 0, and
// combination 2 from 0, stored as 3.
RunPlan PlanOfRun(const Experiment& e, int64_t task) {
  RunPlan plan;
  plan.task = task;
  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  const int64_t index = task - 1;
  plan.seed = e.seeds[static_cast<size_t>(index % seed_count)];
  int64_t combination = index / seed_count;
  plan.combination = combination + 1;
  // Takes the combination apart like a number whose digits have different bases. For two settings
  // of 2 and 3 values, combination 2 gives 2 % 3 = 2, the third value of the last setting, and
  // then 2 / 3 = 0, the first value of the other.
  for (int i = kGridSettings; i-- > 0;) {  // the last setting varies fastest
    const auto& values = e.grid[static_cast<size_t>(i)];
    if (values.empty()) continue;
    const auto n = static_cast<int64_t>(values.size());
    plan.values[static_cast<size_t>(i)] = values[static_cast<size_t>(combination % n)];
    combination /= n;
  }
  return plan;
}

bool ParseExperiment(const std::string& text, const std::string& name, Experiment& experiment,
                     std::string& error) {
  // Starts from the defaults, because the readers append to lists and the checks tell a missing
  // key by its default. After a fault the caller's experiment may be partly filled.
  experiment = Experiment{};
  try {
    const toml::table root = toml::parse(text, name);
    Read(root, experiment);
    // RunCount holds at INT64_MAX, so a grid too large for 64 bits is still found to be above 2^40
    // instead of wrapping round to a small count.
    if (experiment.RunCount() > (int64_t{1} << 40))
      throw Fault{1, "settings", "makes more than 2^40 runs"};
    return true;
  } catch (const toml::parse_error& e) {
    std::string message(e.description());
    // The parser's description may span lines, while callers are promised an error of one line.
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    error = name + ":" + std::to_string(e.source().begin.line) + ": " + message;
  } catch (const Fault& f) {
    error = name + ":" + std::to_string(f.line) + ": key '" + f.key + "' " + f.message;
  }
  return false;
}

bool ReadExperiment(const std::string& path, Experiment& experiment, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = path + ": cannot read the experiment file";
    return false;
  }
  return ParseExperiment(text, path, experiment, error);
}
