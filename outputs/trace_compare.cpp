/*
 * Compares two traces line by line and reports where they part. CompareTraces reads both files
 * through ReadTrace, hands the texts to CompareTraceTexts and prints the result. There two cursors
 * move through the lines like a merge: equal lines are passed over, others are parsed into Json
 * trees, and frames that one side lacks are skipped. EachDifference walks a pair of trees and
 * calls a visitor for each Part, which sets the first place of difference and, for a summary,
 * feeds NoteLargest.
 */
#include "outputs/trace_compare.h"

#if defined(EVOFIELD_HAVE_ZSTD)
#include <zstd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "outputs/json_text.h"
#include "platform/real_text.h"
#include "platform/whole_file.h"

namespace {

// Just enough JSON for a trace line: numbers and the words true, false and null are kept
// as their text, which the trace writes in one form for each value.
struct Json {
  // The default matters: the parser sets a kind for strings, arrays and objects but leaves scalars
  // as they start.
  enum class Kind { kScalar, kString, kArray, kObject } kind = Kind::kScalar;
  std::string text;
  std::vector<Json> items;        // an array's, or an object's values
  std::vector<std::string> keys;  // an object's names, one for each of its items

  // Gives the first item of that name, or null. Values other than objects have no keys, so they
  // give null too. The pointer is good as long as this value lives unchanged.
  const Json* Member(const std::string& name) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &items[i];
    }
    return nullptr;
  }
};

// Descends through one line with at_ as its only position: a successful call leaves at_ just
// behind what it read, and a failed one ends the whole parse. The text is held by reference and
// must outlive the parser, while the resulting Json owns copies.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}
  std::optional<Json> Whole() {
    Json value;
    if (!Value(value, 0)) return std::nullopt;
    Blanks();
    // Anything but blanks behind the value makes the line invalid.
    if (at_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r')) ++at_;
  }
  bool String(std::string& out) {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    for (++at_; at_ < s_.size(); ++at_) {
      const char c = s_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      // Escapes are kept as written, not decoded. The character behind the backslash is taken
      // along with it, so the quote in a\"b does not end the string.
      if (c == '\\') {
        if (++at_ >= s_.size()) return false;
        out += '\\';
      }
      out += s_[at_];
    }
    return false;
  }
  bool Value(Json& v, int depth) {
    // Bounds the recursion, so a deeply nested line fails instead of using up the stack. The
    // outermost value has depth 0.
    if (depth > 64) return false;
    Blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '"') {
      v.kind = Json::Kind::kString;
      return String(v.text);
    }
    if (c == '[' || c == '{') {
      const bool object = c == '{';
      v.kind = object ? Json::Kind::kObject : Json::Kind::kArray;
      ++at_;
      Blanks();
      // An empty list or object has to be caught here, because the loop below demands a value
      // first.
      if (at_ < s_.size() && s_[at_] == (object ? '}' : ']')) {
        ++at_;
        return true;
      }
      for (;;) {
        Json item;
        std::string key;
        if (object) {
          Blanks();
          if (!String(key)) return false;
          Blanks();
          if (at_ >= s_.size() || s_[at_++] != ':') return false;
        }
        if (!Value(item, depth + 1)) return false;
        if (object) v.keys.push_back(std::move(key));
        v.items.push_back(std::move(item));
        Blanks();
        if (at_ >= s_.size()) return false;
        const char next = s_[at_++];
        if (next == (object ? '}' : ']')) return true;
        if (next != ',') return false;
      }
    }
    // A scalar runs to the next delimiter or blank, and its spelling is not checked here; Number
    // decides later whether it is numeric. An empty run fails, as after the comma in [1,].
    const size_t start = at_;
    while (at_ < s_.size() && std::strchr(",]} \t\r", s_[at_]) == nullptr) ++at_;
    v.text = s_.substr(start, at_ - start);
    return !v.text.empty();
  }

  const std::string& s_;
  size_t at_ = 0;
};

// The short form for messages: a list is shown by its length alone, which is what differs when
// EachDifference reports an array against an array.
std::string Shown(const Json& v) {
  switch (v.kind) {
    case Json::Kind::kScalar:
      return v.text;
    case Json::Kind::kString:
      return '"' + v.text + '"';
    case Json::Kind::kArray:
      return "a list of " + std::to_string(v.items.size());
    case Json::Kind::kObject:
      return "an object";
  }
  return "";
}

// A difference at `path` ("creatures[6].vx", "settings.MutationFactor"), as the two sides
// show it; the visitor returns false to stop.
struct Part {
  // The two sides point into the trees being compared, so a Part must not be kept beyond them.
  std::string path;
  const Json* a = nullptr;  // null: missing in A
  const Json* b = nullptr;
};
using PartVisitor = std::function<bool(const Part&)>;

std::string Joined(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Visits every difference within two values, in order; false when the visitor stopped.
bool EachDifference(const Json& a, const Json& b, const std::string& path,
                    const PartVisitor& visit) {
  // Different kinds count as one difference, with no descent into either side.
  if (a.kind != b.kind) return visit({path, &a, &b});
  switch (a.kind) {
    case Json::Kind::kScalar:
    case Json::Kind::kString:
      // Texts are compared, not numbers, so 1 and 1.0 differ here.
      return a.text == b.text || visit({path, &a, &b});
    case Json::Kind::kArray:
      // The shared length is compared first, then the lengths. Lists of 3 and 5 items are compared
      // at 0 to 2, and then the list itself is reported as a difference.
      for (size_t i = 0; i < a.items.size() && i < b.items.size(); ++i) {
        if (!EachDifference(a.items[i], b.items[i], path + "[" + std::to_string(i) + "]", visit))
          return false;
      }
      return a.items.size() == b.items.size() || visit({path, &a, &b});
    case Json::Kind::kObject:
      // Members are matched by name, so their order does not matter. This pass finds changed
      // members and those missing in B; the next finds those missing in A.
      for (size_t i = 0; i < a.keys.size(); ++i) {
        const Json* other = b.Member(a.keys[i]);
        if (other == nullptr) {
          if (!visit({Joined(path, a.keys[i]), &a.items[i], nullptr})) return false;
        } else if (!EachDifference(a.items[i], *other, Joined(path, a.keys[i]), visit)) {
          return false;
        }
      }
      for (size_t i = 0; i < b.keys.size(); ++i) {
        if (a.Member(b.keys[i]) == nullptr &&
            !visit({Joined(path, b.keys[i]), nullptr, &b.items[i]}))
          return false;
      }
      return true;
  }
  return true;
}

std::string PartText(const Part& part) {
  // The null sides are handled first, because the last line dereferences both.
  if (part.b == nullptr) return "missing in B";
  if (part.a == nullptr) return "missing in A";
  return Shown(*part.a) + " against " + Shown(*part.b);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline, and a final one adds no empty line: "a\nb\n" gives two lines. A
  // carriage return stays and is skipped by the parser as a blank.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "frame 120" or "the run's start after frame 40" or "the end line".
std::string LineName(const Json& line) {
  const Json* type = line.Member("type");
  const Json* frame = line.Member("frame");
  const std::string number = frame != nullptr ? frame->text : "?";
  if (type != nullptr && type->text == "start") return "the start of a run after frame " + number;
  if (type != nullptr && type->text == "end") return "the end line (frame " + number + ")";
  return "frame " + number;
}

// "slot 7, field vx" from "creatures[6].vx"; other paths as they are.
std::string FieldName(const std::string& path) {
  const std::string lead = "creatures[";
  if (path.rfind(lead, 0) != 0) return "field " + path;
  const size_t close = path.find(']');
  // Indexes count from 0 and slots from 1. Only the first bracket is cut off, so
  // "creatures[6].genes[2]" becomes "slot 7, field genes[2]".
  const int slot = std::stoi(path.substr(lead.size(), close - lead.size())) + 1;
  std::string rest = path.substr(close + 1);
  if (!rest.empty() && rest[0] == '.') rest.erase(0, 1);
  return "slot " + std::to_string(slot) + (rest.empty() ? "" : ", field " + rest);
}

// The field of a path, the same for every creature: "vx" from "creatures[6].vx".
std::string FieldKind(const std::string& path) {
  const std::string lead = "creatures[";
  if (path.rfind(lead, 0) != 0) return path;
  // Later brackets stay, so "creatures[6].genes[2]" gives "genes[2]" and each gene gets an entry
  // of its own in the summary.
  std::string rest = path.substr(path.find(']') + 1);
  if (!rest.empty() && rest[0] == '.') rest.erase(0, 1);
  return rest.empty() ? "creatures" : rest;
}

bool IsFrame(const Json& line) {
  const Json* type = line.Member("type");
  return type != nullptr && type->text == "frame";
}

int64_t FrameOf(const Json& line) {
  const Json* frame = line.Member("frame");
  if (frame == nullptr) return -1;
  // from_chars leaves the value alone when it finds no number, so -1 stands for an unreadable
  // frame as well as for a missing one.
  int64_t value = -1;
  std::from_chars(frame->text.data(), frame->text.data() + frame->text.size(), value);
  return value;
}

bool IsEnd(const Json& line) {
  const Json* type = line.Member("type");
  return type != nullptr && type->text == "end";
}

std::optional<double> Number(const Json* v) {
  if (v == nullptr || v->kind != Json::Kind::kScalar) return std::nullopt;
  double value = 0;
  const char* const end = v->text.data() + v->text.size();
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  const auto result = std::from_chars(v->text.data(), end, value);
  // The whole text has to be used up, so words such as true are not numbers.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
#else
  // strtod reads more than a JSON number (spaces in front, "inf", hexadecimal): a number
  // starts with a digit or '-' and holds no letter but an exponent's e.
  const std::string& text = v->text;
  if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')) ||
      text.find_first_not_of("0123456789+-.eE") != std::string::npos) {
    return std::nullopt;
  }
  char* stop = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would be
  // mistaken for a failure.
  errno = 0;
  value = std::strtod(text.c_str(), &stop);
  if (stop != end || errno == ERANGE) return std::nullopt;
#endif
  return value;
}

// Notes a difference in the summary: the largest of each field.
void NoteLargest(TraceDifference& result, const Json& line, const Part& part) {
  const std::string field = FieldKind(part.path);
  auto it = std::find_if(result.largest.begin(), result.largest.end(),
                         [&](const TraceDifference::Largest& l) { return l.field == field; });
  if (it == result.largest.end()) {
    // A size of -1 lets the first numeric difference in, even one of 0, as between 1 and 1.0.
    result.largest.push_back({field, "", -1});
    // push_back may move the elements, so the iterator is taken anew.
    it = result.largest.end() - 1;
  }
  const std::optional<double> a = Number(part.a), b = Number(part.b);
  std::string at = LineName(line);
  if (part.path.rfind("creatures[", 0) == 0) {
    // Keeps the part before the comma: "slot 7, field vx" becomes "slot 7". Without a comma the
    // whole name stays.
    at += ", " + FieldName(part.path).substr(0, FieldName(part.path).find(','));
  }
  if (a && b) {
    const double size = std::fabs(*a - *b);
    // Strictly greater, so among equal sizes the earliest is kept.
    if (size > it->size) {
      it->size = size;
      std::string text;
      AppendReal(text, size);
      it->shown = text + " (" + at + ": " + PartText(part) + ")";
    }
  } else if (it->shown.empty()) {
    it->shown = "differs (" + at + ": " + PartText(part) + ")";
  }
}

}  // namespace

// Without `whole` it returns at the first difference; with it, it reads on to gather counts and
// the largest differences. Input that is not JSON ends it early, with the message in `where` and
// bad_input set.
TraceDifference CompareTraceTexts(const std::string& a, const std::string& b, bool whole) {
  const std::vector<std::string> la = Lines(a), lb = Lines(b);
  TraceDifference result;
  size_t i = 0, j = 0;
  for (; i < la.size() && j < lb.size(); ++i, ++j) {
    const std::string number = std::to_string(i + 1);
    std::optional<Json> ja, jb;
    if (la[i] == lb[j]) {
      // Equal text: equal lines, but a frame line still counts as compared.
      if (la[i].find("\"type\":\"frame\"") != std::string::npos) ++result.compared_frames;
      continue;
    }
    if (!(ja = Parser(la[i]).Whole())) return {false, "A: line " + number + " is not JSON", true};
    if (!(jb = Parser(lb[j]).Whole())) {
      return {false, "B: line " + std::to_string(j + 1) + " is not JSON", true};
    }
    // A frame that only one trace holds (the other keeps every K-th frame) is left out.
    const bool fa = IsFrame(*ja), fb = IsFrame(*jb);
    // The side with the lower frame number is skipped, and a frame that faces a start or end line
    // is skipped until the other side reaches such a line too. With frames 1, 2, 3 in A and 2 in
    // B, frame 1 counts as only in A and frame 2 is then compared.
    if (fa && (!fb || FrameOf(*ja) < FrameOf(*jb))) {
      ++result.only_in_a;
      // Cancels the loop's step for B so that its line is met again. At j = 0 this wraps around,
      // and the ++j brings it back to 0, which is well defined for size_t.
      --j;
      continue;
    }
    if (fb && (!fa || FrameOf(*jb) < FrameOf(*ja))) {
      ++result.only_in_b;
      --i;
      continue;
    }
    if (fa) ++result.compared_frames;
    // Two runs that reached one state end alike, whatever ended them.
    const Json* reason_a = ja->Member("reason");
    const Json* reason_b = jb->Member("reason");
    const Json* digest_a = ja->Member("digest");
    const Json* digest_b = jb->Member("digest");
    // Needs equal digests and different reasons; with equal reasons there is nothing to excuse.
    const bool same_end = IsEnd(*ja) && IsEnd(*jb) && digest_a != nullptr && digest_b != nullptr &&
                          digest_a->text == digest_b->text && reason_a != nullptr &&
                          reason_b != nullptr && reason_a->text != reason_b->text;
    bool differs = false;
    EachDifference(*ja, *jb, "", [&](const Part& part) {
      if (same_end && part.path == "reason") {
        result.end_reasons = reason_a->text + " against " + reason_b->text;
        // Goes on without marking a difference, so other fields of the end line, such as the frame
        // number, still count.
        return true;
      }
      // Only the very first difference sets the place. `identical` is cleared after the visit, so
      // `differs` has to keep out later parts of the same line.
      if (!differs && result.identical) {
        result.where = LineName(*ja) + " (line " + number + "): " + FieldName(part.path) + ": " +
                       PartText(part);
      }
      differs = true;
      if (!whole) return false;
      NoteLargest(result, *ja, part);
      return true;
    });
    if (!differs) continue;  // two texts for one value (spacing), or only the end's reason
    if (result.identical) result.identical = false;
    // Counts the line once however many fields differ, and the step from 0 to 1 marks the first
    // such frame. Start and end lines leave both values alone.
    if (fa && result.differing_frames++ == 0) result.first_frame = FrameOf(*ja);
    if (!whole) return result;
  }
  // One trace goes on past the other: frames only it holds, then its end.
  for (; i < la.size() || j < lb.size(); i < la.size() ? ++i : ++j) {
    const bool in_a = i < la.size();
    const std::string& text = in_a ? la[i] : lb[j];
    const std::optional<Json> line = Parser(text).Whole();
    if (!line) {
      return {false,
              std::string(in_a ? "A" : "B") + ": line " + std::to_string((in_a ? i : j) + 1) +
                  " is not JSON",
              true};
    }
    // Once frames have been left out, the traces are taken to keep different frames, so further
    // ones are only counted. If none were left out, a surplus frame is a real difference.
    if (IsFrame(*line) && result.only_in_a + result.only_in_b > 0) {
      ++(in_a ? result.only_in_a : result.only_in_b);
      continue;
    }
    // An earlier difference keeps its place; the early end is named only when all before it
    // matched.
    if (result.identical) {
      result.identical = false;
      result.where = std::string(in_a ? "B" : "A") + " ends before line " +
                     std::to_string((in_a ? i : j) + 1) + ", " + LineName(*line) + " of " +
                     (in_a ? "A" : "B");
    }
    if (!whole) return result;
    if (IsFrame(*line) && result.differing_frames++ == 0) result.first_frame = FrameOf(*line);
  }
  return result;
}

namespace {

// The whole text of a trace file, plain or compressed with zstd (told by its first bytes).
bool ReadTrace(const std::string& path, std::string& text, std::string& error) {
  std::string bytes;
  if (const Status read = ReadWholeFile(path, bytes); !read) {
    error = "cannot read '" + path + "': " + read.Message();
    return false;
  }
  // The size is tested first so that a short file is not read past its end. The casts are needed
  // because a signed char holding 0xB5 is negative and would not equal it.
  const bool compressed = bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x28 &&
                          static_cast<unsigned char>(bytes[1]) == 0xB5 &&
                          static_cast<unsigned char>(bytes[2]) == 0x2F &&
                          static_cast<unsigned char>(bytes[3]) == 0xFD;
  if (!compressed) {
    text = std::move(bytes);
    return true;
  }
#if defined(EVOFIELD_HAVE_ZSTD)
  ZSTD_DStream* stream = ZSTD_createDStream();
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  std::vector<char> chunk(ZSTD_DStreamOutSize());
  size_t last = 0;
  // Each call takes some input and fills at most one chunk, and only the output.pos bytes it
  // produced are appended. The loop runs on past the end of a zstd frame, so several in a row are
  // joined into one text.
  while (input.pos < input.size) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    last = ZSTD_decompressStream(stream, &output, &input);
    if (ZSTD_isError(last)) {
      error = "'" + path + "' is not a whole zstd stream: " + ZSTD_getErrorName(last);
      ZSTD_freeDStream(stream);
      return false;
    }
    text.append(chunk.data(), output.pos);
  }
  ZSTD_freeDStream(stream);
  // The call returns 0 when a frame is fully decoded and flushed, so any other last value means
  // that the input stopped midway.
  if (last != 0) {
    error = "'" + path + "' ends inside a zstd frame";
    return false;
  }
  return true;
#else
  error = "'" + path + "' is compressed with zstd, and this build reads no zstd";
  return false;
#endif
}

}  // namespace

// Returns the exit code: 0 for identical traces, 1 for a difference, 2 when a file could not be
// read or parsed. Results go to stdout and trouble to stderr, so the two can be told apart.
int CompareTraces(const std::string& path_a, const std::string& path_b, bool summary) {
  std::string texts[2];
  const std::string* paths[2] = {&path_a, &path_b};
  for (int i = 0; i < 2; ++i) {
    std::string error;
    if (!ReadTrace(*paths[i], texts[i], error)) {
      std::fprintf(stderr, "evofield-headless: --compare: %s\n", error.c_str());
      return 2;
    }
  }
  const TraceDifference d = CompareTraceTexts(texts[0], texts[1], summary);
  // Has to come before the result is printed, because `where` then holds an error message and not
  // a place.
  if (d.bad_input) {
    std::fprintf(stderr, "evofield-headless: --compare: %s\n", d.where.c_str());
    return 2;
  }
  std::string notes;
  if (d.only_in_a + d.only_in_b > 0) {
    notes += "; compared at the " + std::to_string(d.compared_frames) + " frames both hold (" +
             std::to_string(d.only_in_a) + " only in A, " + std::to_string(d.only_in_b) +
             " only in B)";
  }
  // Both notes are added to either outcome, since traces can count as identical although frames
  // were left out or the end reasons differ.
  if (!d.end_reasons.empty()) notes += "; same end state, ended by " + d.end_reasons;
  if (d.identical) {
    std::printf("the traces are identical%s\n", notes.c_str());
    return 0;
  }
  std::printf("the traces part at %s%s\n", d.where.c_str(), notes.c_str());
  if (summary) {
    // Left out when no frame line differs, for example when only the settings in a start line do.
    if (d.first_frame >= 0) {
      std::printf("first frame that differs: %lld\n", static_cast<long long>(d.first_frame));
    }
    std::printf("frames that differ: %lld of %lld compared\n",
                static_cast<long long>(d.differing_frames),
                static_cast<long long>(d.compared_frames));
    for (const TraceDifference::Largest& l : d.largest) {
      std::printf("largest difference of %s: %s\n", l.field.c_str(), l.shown.c_str());
    }
  }
  return 1;
}
