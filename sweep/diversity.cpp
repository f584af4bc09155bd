#include "sweep/diversity.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace {

// The fields of one CSV line; a field in double quotes may hold commas (no quotes within).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool Whole(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// The lines of a table as maps from column name to field, or an error naming the line.
class Table {
 public:
  Table(const std::string& text, const char* name) : name_(name) {
    std::istringstream in(text);
    std::getline(in, header_line_);
    columns_ = Fields(header_line_);
    for (std::string line; std::getline(in, line);) lines_.push_back(Fields(line));
  }
  // The index of `column`, or -1 (and the error set).
  int Column(const std::string& column, std::string& error) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i] == column) return static_cast<int>(i);
    }
    error = std::string(name_) + ": no column '" + column + "'";
    return -1;
  }
  size_t Size() const { return lines_.size(); }
  // The field of line `row` (from 0 after the header); false with the error when missing.
  bool Field(size_t row, int column, std::string& field, std::string& error) const {
    if (column < 0 || static_cast<size_t>(column) >= lines_[row].size() ||
        lines_[row].size() != columns_.size()) {
      error = std::string(name_) + ":" + std::to_string(row + 2) +
              ": not as many fields as "
              "columns";
      return false;
    }
    field = lines_[row][static_cast<size_t>(column)];
    return true;
  }
  bool WholeField(size_t row, int column, int64_t& value, std::string& error) const {
    std::string field;
    if (!Field(row, column, field, error)) return false;
    if (Whole(field, value)) return true;
    error = std::string(name_) + ":" + std::to_string(row + 2) + ": '" + field +
            "' is not a whole number";
    return false;
  }

 private:
  const char* name_;
  std::string header_line_;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> lines_;
};

constexpr int64_t kNever = INT64_MAX;

struct Native {
  int64_t first_parent = 0;
  int64_t born = 0;
  int64_t ended = kNever;  // the generation whose change replaced it
};

}  // namespace

bool FirstAncestors(const std::string& lineage, const std::string& generations,
                    std::vector<DiversityPoint>& points, std::string& error) {
  points.clear();
  error.clear();
  const Table gens(generations, "generations.csv");
  const int g_run = gens.Column("run", error), g_frame = gens.Column("frame", error),
            g_generation = gens.Column("generation", error);
  if (!error.empty()) return false;
  // Per run: the generation that each change's frame began, and the last generation.
  std::map<std::pair<int64_t, int64_t>, int64_t> change_at;
  std::map<int64_t, int64_t> last_generation;
  for (size_t r = 0; r < gens.Size(); ++r) {
    int64_t run = 0, frame = 0, generation = 0;
    if (!gens.WholeField(r, g_run, run, error) || !gens.WholeField(r, g_frame, frame, error) ||
        !gens.WholeField(r, g_generation, generation, error)) {
      return false;
    }
    if (generation > 0) change_at[{run, frame}] = generation;
    last_generation[run] = std::max(last_generation[run], generation);
  }

  const Table rows(lineage, "lineage.csv");
  const int l_id = rows.Column("id", error), l_ancestors = rows.Column("ancestor_list", error),
            l_run = rows.Column("run", error), l_generation = rows.Column("generation", error),
            l_kind = rows.Column("kind", error), l_end = rows.Column("destruction_time", error),
            l_fitness = rows.Column("fitness", error);
  if (!error.empty()) return false;
  std::map<int64_t, std::map<int64_t, Native>> natives;  // by run, then id
  for (size_t r = 0; r < rows.Size(); ++r) {
    std::string kind, ancestors, end, fitness;
    int64_t id = 0, run = 0;
    Native native;
    if (!rows.Field(r, l_kind, kind, error) || !rows.Field(r, l_ancestors, ancestors, error) ||
        !rows.Field(r, l_end, end, error) || !rows.Field(r, l_fitness, fitness, error) ||
        !rows.WholeField(r, l_id, id, error) || !rows.WholeField(r, l_run, run, error) ||
        !rows.WholeField(r, l_generation, native.born, error)) {
      return false;
    }
    if (kind != "native") continue;
    const std::string line = "lineage.csv:" + std::to_string(r + 2) + ": ";
    if (ancestors != "[NONE]") {
      const size_t stop = ancestors.find_first_of(",]");
      if (ancestors.size() < 3 || ancestors[0] != '[' || stop == std::string::npos ||
          !Whole(ancestors.substr(1, stop - 1), native.first_parent)) {
        error = line + "'" + ancestors + "' is not an ancestor list";
        return false;
      }
    }
    // Only a generation change gives a fitness; a native without one lived to its run's end.
    if (!fitness.empty()) {
      int64_t frame = 0;
      const auto change = change_at.find({run, Whole(end, frame) ? frame : -1});
      if (change == change_at.end()) {
        error = line + "no generation change in frame '" + end + "' of run " + std::to_string(run);
        return false;
      }
      native.ended = change->second;
    }
    natives[run][id] = native;
  }

  for (const auto& [run, last] : last_generation) {
    // Parents enter before their children, so each root is known when a child needs it.
    std::map<int64_t, int64_t> root;
    for (const auto& [id, native] : natives[run]) {
      const auto parent = root.find(native.first_parent);
      root[id] = native.first_parent == 0 || parent == root.end() ? id : parent->second;
    }
    for (int64_t g = 0; g <= last; ++g) {
      std::set<int64_t> roots;
      for (const auto& [id, native] : natives[run]) {
        if (native.born <= g && g < native.ended) roots.insert(root[id]);
      }
      points.push_back({run, g, static_cast<int64_t>(roots.size())});
    }
  }
  return true;
}
