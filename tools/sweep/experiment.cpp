/*
 * Reads an experiment from TOML, checks it, and numbers the runs that its grid of settings and its
 * seeds make. ReadExperiment loads the file and passes the text to ParseExperiment, which walks
 * the tables through Read. The helpers below Read report a bad entry by throwing a Fault, which
 * ParseExperiment turns into one line with name, line and key. Setting values are kept both as
 * numbers and as the text to be typed into the program's editor, so each is checked against that
 * editor's limits. PlanOfRun later maps a run number to its seed and its combination of values.
 */
#include "tools/sweep/experiment.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/real_text.h"
#include "ui/editor.h"
#include "ui/setting_rows.h"
#include "ui/value_text.h"

namespace {

// A fault of the file, at a line.
struct Fault {
  // Stays 1 for faults that belong to no particular place in the file.
  int64_t line = 1;
  std::string key;
  std::string message;
};

int64_t LineOf(const toml::node& node) {
  const auto line = node.source().begin.line;
  return line > 0 ? static_cast<int64_t>(line) : 1;
}

// Never returns, so the code after a check may rely on what was checked.
[[noreturn]] void Throw(const toml::node& node, const std::string& key, const std::string& what) {
  throw Fault{LineOf(node), key, what};
}

// value_exact does not convert between types, so 3.0 is refused where 3 is accepted.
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
  // Checked while still 64 bits wide; the cast below would silently wrap a negative or larger
  // number.
  if (seed < 0 || seed > 4294967295)
    Throw(node, key, "a seed is a whole number from 0 to 4294967295");
  return static_cast<uint32_t>(seed);
}

std::vector<uint32_t> Seeds(const toml::node& node) {
  std::vector<uint32_t> seeds;
  if (const toml::array* list = node.as_array()) {
    for (const toml::node& item : *list) seeds.push_back(Seed(item, "seeds"));
    if (seeds.empty()) Throw(node, "seeds", "is an empty list");
    return seeds;
  }
  const toml::table* range = node.as_table();
  if (range == nullptr) Throw(node, "seeds", "is neither a list nor { from = A, to = B }");
  // Other names are refused before the two wanted ones are looked up, so a misspelt key is
  // reported by its own name and line.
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
  if (b - a >= 10000000) Throw(node, "seeds", "holds more than 10000000 seeds");
  // Both ends are included. The counter is 64 bits wide because a 32-bit one would wrap to 0 after
  // 4294967295 and never pass b when b is that number.
  for (uint64_t s = a; s <= b; ++s) seeds.push_back(static_cast<uint32_t>(s));
  return seeds;
}

// Turns one TOML number into a setting's value and its editor text. The checks go from type to
// range to length, and end by reading the text back, so an accepted value is one that typing
// reproduces exactly.
SettingValue Value(const toml::node& node, const std::string& key, const SettingRow& row) {
  SettingValue v;
  if (const auto whole = node.value_exact<int64_t>()) {
    v.value = static_cast<double>(*whole);
    v.text = std::to_string(*whole);
    // A double holds every whole number only up to 2^53: 9007199254740993 would come back as
    // 9007199254740992 and is refused instead of being changed.
    if (static_cast<int64_t>(v.value) != *whole) Throw(node, key, "is too large");
  } else if (const auto real = node.value_exact<double>()) {
    if (row.integer) Throw(node, key, "takes whole numbers only");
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

void ReadSettings(const toml::node& node, Experiment& e) {
  const toml::table* table = node.as_table();
  if (table == nullptr) Throw(node, "settings", "is not a table");
  for (const auto& [name, value] : *table) {
    const std::string key = "settings." + std::string(name.str());
    int index = -1;
    // The position in kGridSettingsInOrder is also the index into the grid, so the order in the
    // file has no effect on the numbering of runs.
    for (int i = 0; i < kGridSettings; ++i) {
      if (name.str() == kGridSettingsInOrder[static_cast<size_t>(i)].name) index = i;
    }
    if (index < 0) Throw(value, key, "is not one of the eight settings");
    const SettingRow& row = Row(kGridSettingsInOrder[static_cast<size_t>(index)].row);
    std::vector<SettingValue>& values = e.grid[static_cast<size_t>(index)];
    if (const toml::array* list = value.as_array()) {
      for (const toml::node& item : *list) values.push_back(Value(item, key, row));
      if (values.empty()) Throw(value, key, "is an empty list: the grid would have no run");
    } else {
      // A single number counts as a list of one. A setting the file does not name keeps an empty
      // list, which the run numbering skips.
      values.push_back(Value(value, key, row));
    }
  }
}

// Fills the experiment key by key. Checks that involve two keys wait until the loop is over, since
// either key may come first.
void Read(const toml::table& root, Experiment& e) {
  bool have_frames = false, have_seeds = false;
  for (const auto& [name, value] : root) {
    const std::string key(name.str());
    if (key == "frames") {
      e.frames = Integer(value, key);
      if (e.frames <= 0) Throw(value, key, "must be at least 1");
      have_frames = true;
    } else if (key == "seeds") {
      e.seeds = Seeds(value);
      have_seeds = true;
    } else if (key == "auto") {
      const auto flag = value.value_exact<bool>();
      if (!flag) Throw(value, key, "is neither true nor false");
      e.auto_mode = *flag;
    } else if (key == "stranger_every") {
      e.stranger_every = Every(value, key);
    } else if (key == "generation_every") {
      e.generation_every = Every(value, key);
    } else if (key == "settings") {
      ReadSettings(value, e);
    } else if (key == "description") {
      if (!value.is_string()) Throw(value, key, "is not a string");
      e.description = *value.value<std::string>();
    } else {
      Throw(value, key, "is not a key of an experiment");
    }
  }
  if (!have_frames) throw Fault{1, "frames", "is missing"};
  if (!have_seeds) throw Fault{1, "seeds", "is missing"};
  // Every key falls in a frame of its own; a B that meets a SPACE goes one frame later, and
  // must not meet another there.
  if (e.generation_every > 0 && e.stranger_every == 1) {
    const toml::node& node = *root.get("generation_every");
    Throw(node, "generation_every", "has no frame left: stranger_every = 1 takes every frame");
  }
  if (e.auto_mode && e.stranger_every == 1) {
    Throw(*root.get("auto"), "auto", "has no frame left: stranger_every = 1 takes frame 1");
  }
  if (e.auto_mode && e.generation_every == 1) {
    Throw(*root.get("auto"), "auto", "has no frame left: generation_every = 1 takes frame 1");
  }
}

}  // namespace

// Rewrites a number such as "1.5e-07" without its exponent. It relies on exactly one digit
// standing before the point; text without an 'e' is returned as it is.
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
  // The three cases by example: "1.5e-07" has point -6 and gives "0.00000015"; "1.25e+20" has
  // point 21 and gets 18 zeros after "125"; "1.25e+01" has point 2 and gives "12.5".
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

// Gives the shortest text without an exponent that still reads back as the same double; both
// branches must keep to this, because Value compares the number read back with the original.
std::string EditorText(double value) {
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  // Large enough for every finite double: the longest shortest-form texts, those of tiny negative
  // numbers, stay below 330 characters.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
#else
  // Every double from 2^53 on is whole, and its exact digits are as short as any other.
  if (std::fabs(value) >= 9007199254740992.0) {
    return (value < 0 ? "-" : "") + WholeRealText(std::fabs(value));
  }
  // Below 2^53 the shortest form may carry an exponent, which FixedNotation removes.
  return FixedNotation(ShortestRealText(value));
#endif
}

// The product of the list lengths, where an empty list counts as 1: lists of 3 and 2 values with
// the rest empty make 6 combinations.
int64_t Experiment::CombinationCount() const {
  int64_t count = 1;
  for (const auto& values : grid) {
    if (!values.empty()) count *= static_cast<int64_t>(values.size());
  }
  return count;
}

int64_t Experiment::RunCount() const {
  return CombinationCount() * static_cast<int64_t>(seeds.size());
}

// Splits the run number like a number with mixed digits, the seed being the fastest. With 2 seeds,
// 2 values for one setting and 3 for a later one, task 10 has index 9: the second seed and
// combination 4 counted from 0. Then 4 % 3 picks the later setting's second value, and 4 / 3 = 1
// picks the earlier one's second. The task must lie between 1 and RunCount.
RunPlan PlanOfRun(const Experiment& e, int64_t task) {
  RunPlan plan;
  plan.task = task;
  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  const int64_t index = task - 1;
  plan.seed = e.seeds[static_cast<size_t>(index % seed_count)];
  int64_t combination = index / seed_count;
  plan.combination = combination + 1;
  for (int i = kGridSettings; i-- > 0;) {  // the last setting varies fastest
    const auto& values = e.grid[static_cast<size_t>(i)];
    // An unused setting takes no part in the division, just as it adds no factor to
    // CombinationCount.
    if (values.empty()) continue;
    const auto n = static_cast<int64_t>(values.size());
    plan.values[static_cast<size_t>(i)] = values[static_cast<size_t>(combination % n)];
    combination /= n;
  }
  return plan;
}

// Starts from a fresh Experiment, so nothing of an earlier one remains. After a false return the
// experiment may be half filled and only the error is of use.
bool ParseExperiment(const std::string& text, const std::string& name, Experiment& experiment,
                     std::string& error) {
  experiment = Experiment{};
  try {
    const toml::table root = toml::parse(text, name);
    Read(root, experiment);
    if (experiment.RunCount() > (int64_t{1} << 40))
      throw Fault{1, "settings", "makes too many runs"};
    return true;
  } catch (const toml::parse_error& e) {
    // Line breaks in the parser's text become spaces, so that the error stays one line.
    std::string message(e.description());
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the experiment file";
    return false;
  }
  // The whole text is loaded first and the path passed on as the name, so messages point into the
  // file itself.
  std::ostringstream text;
  text << in.rdbuf();
  return ParseExperiment(text.str(), path, experiment, error);
}
