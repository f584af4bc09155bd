/*
 * Builds the JSON text of a data package by plain string appending, from the tables it is handed,
 * with no file access of its own. DataPackageJson walks the tables and their columns in the given
 * order, asks FieldMeasure for the type, meaning and unit behind each column name, and passes each
 * text that comes from outside through AppendString, so that quotes in a title or description
 * cannot break the JSON. The punctuation is written by hand, so a new key needs its own comma and
 * bracket.
 */
#include "sweep/data_package.h"

#include <cstdio>

#include "sweep/measures.h"

namespace {

// Appends the text as a quoted JSON string. Bytes from 0x80 up are copied unchanged, so UTF-8 text
// stays UTF-8.
void AppendString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
    // control characters below, hence the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// A column of a collected table: a measure itself, or a statistic of one ("avg_spd_ci_low").
Measure FieldMeasure(const std::string& column) {
  // No two of these endings can match the same column, so their order does not matter.
  static const std::pair<const char*, const char*> kStatistics[] = {
      {"_mean", "the mean across the seeds of "},
      {"_sd", "the sample standard deviation across the seeds (n - 1) of "},
      {"_se", "the standard error of the mean across the seeds of "},
      {"_ci_low", "the lower end of the 95 % confidence interval (Student's t) of the mean of "},
      {"_ci_high", "the upper end of the 95 % confidence interval (Student's t) of the mean of "},
      {"_n", "the seeds with a value of "}};
  static const std::pair<const char*, Measure> kTests[] = {
      {"setting", {"the setting whose values are compared", "", "string"}},
      {"value_a", {"the first value compared", "", "number"}},
      {"value_b", {"the second value compared", "", "number"}},
      {"n_a", {"the runs with a value under value_a", "", "integer"}},
      {"n_b", {"the runs with a value under value_b", "", "integer"}},
      {"mean_a", {"the mean under value_a", "", "number"}},
      {"mean_b", {"the mean under value_b", "", "number"}},
      {"difference", {"mean_a - mean_b", "", "number"}},
      {"welch_t", {"Welch's t statistic", "", "number"}},
      {"welch_df", {"the degrees of freedom of Welch's t (Welch-Satterthwaite)", "", "number"}},
      {"welch_p", {"the two-sided p-value of Welch's t-test", "", "number"}},
      {"wilcox_w",
       {"the Mann-Whitney W: the rank sum of the runs under value_a less its least", "", "number"}},
      {"wilcox_p",
       {"the two-sided p-value of the Mann-Whitney test (exact below 50 runs a side without "
        "ties, else normal with corrections for ties and continuity)",
        "", "number"}},
      {"cohens_d", {"Cohen's d: the difference over the pooled standard deviation", "", "number"}},
      {"seeds", {"the runs that reached the generation", "", "integer"}},
  };
  // Whole names go first, before the column is looked up as a measure or taken apart at its
  // ending.
  for (const auto& [name, measure] : kTests) {
    if (column == name) return measure;
  }
  // A measure known under its full name keeps its own description, even if that name happens to
  // end like a statistic.
  const Measure own = MeasureOf(column);
  if (!own.description.empty()) return own;
  for (const auto& [suffix, says] : kStatistics) {
    const std::string end = suffix;
    // The strict comparison keeps the base from being empty: a column named just "_n" is not a
    // statistic.
    if (column.size() > end.size() &&
        column.compare(column.size() - end.size(), end.size(), end) == 0) {
      const std::string base = column.substr(0, column.size() - end.size());
      const Measure measure = MeasureOf(base);
      if (measure.description.empty()) continue;
      // A count of seeds has no unit, whatever its measure has: for "avg_spd_n" the base is
      // "avg_spd" and the type integer, while "avg_spd_sd" keeps the unit of "avg_spd".
      const bool count = end == "_n";
      return {says + base, count ? "" : measure.unit, count ? "integer" : "number"};
    }
  }
  // An unknown column still gets a field in the schema, with an empty description.
  return own;
}

}  // namespace

std::string DataPackageJson(const std::string& name, const std::string& title,
                            const std::vector<TableFile>& tables) {
  std::string package_name;
  for (const char c : name) {
    const bool fine =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    // Capitals are lowered rather than replaced, so "My Run 2" becomes "my-run-2". The loop goes
    // by bytes, so a letter of two bytes in UTF-8 gives two dashes.
    package_name += fine ? c : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : '-';
  }
  std::string out = "{\n  \"profile\": \"tabular-data-package\",\n  \"name\": ";
  AppendString(out, package_name.empty() ? "experiment" : package_name);
  out += ",\n  \"title\": ";
  AppendString(out, title);
  out += ",\n  \"resources\": [";
  for (size_t t = 0; t < tables.size(); ++t) {
    const TableFile& table = tables[t];
    // The comma goes before each entry but the first, which leaves none after the last; the fields
    // below do the same.
    out += t > 0 ? ",\n    {\n" : "\n    {\n";
    out += "      \"name\": ";
    AppendString(out, table.name);
    out += ",\n      \"path\": ";
    AppendString(out, table.path);
    out += ",\n      \"profile\": \"tabular-data-resource\",\n      \"format\": \"csv\",\n";
    out += "      \"mediatype\": \"text/csv\",\n      \"encoding\": \"utf-8\",\n";
    out += "      \"description\": ";
    AppendString(out, table.description);
    // An empty cell is declared as a missing value, so a reader does not take it for text or a
    // malformed number.
    out += ",\n      \"schema\": {\n        \"missingValues\": [\"\"],\n        \"fields\": [";
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const Measure m = FieldMeasure(table.columns[c]);
      out += c > 0 ? ",\n          {\"name\": " : "\n          {\"name\": ";
      AppendString(out, table.columns[c]);
      out += ", \"type\": ";
      AppendString(out, m.type);
      out += ", \"description\": ";
      AppendString(out, m.description);
      // The unit key is left out when there is none, instead of being written as an empty string.
      if (!m.unit.empty()) {
        out += ", \"unit\": ";
        AppendString(out, m.unit);
      }
      out += '}';
    }
    out += "\n        ]\n      }\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}
