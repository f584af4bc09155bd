/*
 * Turns a hand-in into JSON text and back, and makes the checks that need no replay. ParseHandin
 * tests the form only and keeps the digest as the file gives it; comparing that with HandinDigest
 * is a separate step. HandinJson computes the digest afresh from the other fields.
 * CompareGenerationTables works on plain text, line by line, and reports the first place where the
 * two tables part.
 */
#include "outputs/handin.h"

#include <array>
#include <nlohmann/json.hpp>

#include "outputs/provenance.h"

namespace {

using Json = nlohmann::json;

// The length in front keeps neighbouring pieces apart: "ab" then "c" feeds 2:ab and 1:c, while "a"
// then "bc" feeds 1:a and 2:bc, so moving text between fields changes what is digested.
void AddPiece(ScriptDigester& digester, std::string_view bytes) {
  digester.Add(std::to_string(bytes.size()));
  digester.Add(":");
  digester.Add(bytes);
  digester.Add("\n");
}

bool TextField(const Json& object, const char* key, std::string& out, std::string& error) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    error = std::string("it has no text '") + key + "'";
    return false;
  }
  out = found->get<std::string>();
  return true;
}

// Accepts 0 to 1000000, which makes the cast to int lossless. A number written as 3.0 is refused,
// since the parser stores it as floating point.
bool WholeField(const Json& object, const char* key, int& out, std::string& error) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer() || found->get<int64_t>() < 0 ||
      found->get<int64_t>() > 1000000) {
    error = std::string("it has no whole number '") + key + "'";
    return false;
  }
  out = static_cast<int>(found->get<int64_t>());
  return true;
}

// Splits at line feeds, keeping every line (the last one too when nothing follows it).
std::vector<std::string_view> Lines(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\nb" and "a\nb\n" both give two lines,
  // and an empty text gives none.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// "run 1, generation 7" for a data line of the table.
std::string RowName(std::string_view line) {
  // Takes the first and third cells, run and generation, and skips the frame between them:
  // "2,350,7,40" gives "run 2, generation 7".
  const size_t run_end = line.find(',');
  if (run_end == std::string_view::npos) return "a line that is no row";
  const size_t frame_end = line.find(',', run_end + 1);
  if (frame_end == std::string_view::npos) return "a line that is no row";
  const size_t generation_end = line.find(',', frame_end + 1);
  return "run " + std::string(line.substr(0, run_end)) + ", generation " +
         std::string(line.substr(frame_end + 1, generation_end == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : generation_end - frame_end - 1));
}

}  // namespace

bool ParseHandin(std::string_view text, Handin& handin, std::string& error) {
  const Json file = Json::parse(text, nullptr, false);
  if (file.is_discarded() || !file.is_object()) {
    error = "it is not a hand-in file (not a JSON object)";
    return false;
  }
  std::string format;
  int version = 0;
  if (!TextField(file, "format", format, error) || format != kHandinFormat) {
    error = "it is not a hand-in file (no \"format\": \"evofield-handin\")";
    return false;
  }
  if (!WholeField(file, "version", version, error)) return false;
  if (version != kHandinVersion) {
    error = "it is a hand-in of version " + std::to_string(version) +
            ", newer than this program reads (" + std::to_string(kHandinVersion) + ")";
    return false;
  }
  // Filled apart from `handin`, so a failure at any later field leaves the caller's object as it
  // was.
  Handin read;
  if (!TextField(file, "name", read.name, error) ||
      !WholeField(file, "lesson", read.lesson, error) ||
      !WholeField(file, "step", read.step, error) ||
      !TextField(file, "session", read.session, error) ||
      !TextField(file, "generations", read.generations, error) ||
      !TextField(file, "digest", read.digest, error)) {
    return false;
  }
  const auto answers = file.find("answers");
  if (answers == file.end() || !answers->is_array()) {
    error = "it has no list 'answers'";
    return false;
  }
  for (const Json& answer : *answers) {
    std::string id, answer_text;
    if (!answer.is_object() || !TextField(answer, "id", id, error) ||
        !TextField(answer, "text", answer_text, error)) {
      // Replaces the message TextField left, which would not say that an answer was at fault.
      error = "an answer is not an object with the texts 'id' and 'text'";
      return false;
    }
    read.answers.emplace_back(std::move(id), std::move(answer_text));
  }
  handin = std::move(read);
  return true;
}

std::string HandinJson(const Handin& handin) {
  Json answers = Json::array();
  for (const auto& [id, text] : handin.answers) answers.push_back({{"id", id}, {"text", text}});
  // The keys in the order a person reads them.
  Json file = Json::object();
  file["format"] = kHandinFormat;
  file["version"] = kHandinVersion;
  file["name"] = handin.name;
  file["lesson"] = handin.lesson;
  file["step"] = handin.step;
  file["answers"] = answers;
  file["generations"] = handin.generations;
  file["session"] = handin.session;
  // Computed from the other fields; handin.digest is not read, so callers need not fill it.
  file["digest"] = HandinDigest(handin);
  // Indent -1 keeps everything on one line; bytes that are not valid UTF-8 become replacement
  // characters where dump would otherwise throw.
  return file.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string HandinDigest(const Handin& handin) {
  ScriptDigester digester;
  digester.Add(std::string(kHandinFormat) + " " + std::to_string(kHandinVersion) + "\n");
  AddPiece(digester, handin.name);
  AddPiece(digester, std::to_string(handin.lesson));
  AddPiece(digester, std::to_string(handin.step));
  AddPiece(digester, handin.session);
  AddPiece(digester, handin.generations);
  // The order of the pieces is part of the digest, so the same answers in another order give
  // another value.
  for (const auto& [id, text] : handin.answers) {
    AddPiece(digester, id);
    AddPiece(digester, text);
  }
  return digester.Hex();
}

int LessonStepCount(int lesson) {
  // Indexed by lesson - 1: lesson 4 reads index 3 and has 2 steps, while lessons 0 and 6 return 0
  // above.
  static constexpr std::array<int, 5> kSteps = {3, 3, 3, 2, 2};
  if (lesson < 1 || lesson > static_cast<int>(kSteps.size())) return 0;
  return kSteps[static_cast<size_t>(lesson - 1)];
}

std::string CompareGenerationTables(std::string_view replayed, std::string_view handed) {
  const std::vector<std::string_view> want = Lines(replayed);
  const std::vector<std::string_view> got = Lines(handed);
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i] == got[i]) continue;
    if (i == 0) return "the table's header is not the generations table's";
    return "the table differs from the replay's at line " + std::to_string(i + 1) + " (" +
           RowName(want[i]) + ")";
  }
  if (got.size() < want.size()) {
    return "the table ends at line " + std::to_string(got.size()) + ", the replay's goes on to " +
           RowName(want.back());
  }
  if (got.size() > want.size()) {
    return "the table has rows the replay does not make, from line " +
           std::to_string(want.size() + 1);
  }
  // Lines drops the final line feed, so this catches one table ending in it and the other not; a
  // carriage return would already have shown as a differing line.
  if (replayed != handed) return "the table's line ends differ from the replay's";
  return {};
}
