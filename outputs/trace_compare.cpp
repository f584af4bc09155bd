#include "outputs/trace_compare.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Just enough JSON for a trace line: numbers and the words true, false and null are kept
// as their text, which the trace writes in one form for each value.
struct Json {
  enum class Kind { kScalar, kString, kArray, kObject } kind = Kind::kScalar;
  std::string text;
  std::vector<Json> items;        // an array's, or an object's values
  std::vector<std::string> keys;  // an object's names, one for each of its items

  const Json* Member(const std::string& name) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &items[i];
    }
    return nullptr;
  }
};

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}
  std::optional<Json> Whole() {
    Json value;
    if (!Value(value, 0)) return std::nullopt;
    Blanks();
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
      if (c == '\\') {
        if (++at_ >= s_.size()) return false;
        out += '\\';
      }
      out += s_[at_];
    }
    return false;
  }
  bool Value(Json& v, int depth) {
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
    const size_t start = at_;
    while (at_ < s_.size() && std::strchr(",]} \t\r", s_[at_]) == nullptr) ++at_;
    v.text = s_.substr(start, at_ - start);
    return !v.text.empty();
  }

  const std::string& s_;
  size_t at_ = 0;
};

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

// The path of the first difference within two values, or nullopt when they are equal.
std::optional<std::pair<std::string, std::string>> FirstDifference(const Json& a, const Json& b,
                                                                   const std::string& path) {
  const auto differs = [&](std::string path_text) {
    return std::make_optional(
        std::make_pair(std::move(path_text), Shown(a) + " against " + Shown(b)));
  };
  if (a.kind != b.kind) return differs(path);
  switch (a.kind) {
    case Json::Kind::kScalar:
    case Json::Kind::kString:
      if (a.text != b.text) return differs(path);
      return std::nullopt;
    case Json::Kind::kArray:
      for (size_t i = 0; i < a.items.size() && i < b.items.size(); ++i) {
        if (auto d = FirstDifference(a.items[i], b.items[i], path + "[" + std::to_string(i) + "]"))
          return d;
      }
      if (a.items.size() != b.items.size()) return differs(path);
      return std::nullopt;
    case Json::Kind::kObject:
      for (size_t i = 0; i < a.keys.size(); ++i) {
        const std::string& key = a.keys[i];
        const Json* other = b.Member(key);
        if (other == nullptr) return std::make_pair(path + key, std::string("missing in B"));
        if (auto d = FirstDifference(a.items[i], *other, path + key)) return d;
      }
      for (const std::string& key : b.keys) {
        if (a.Member(key) == nullptr) {
          return std::make_pair(path + key, std::string("missing in A"));
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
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
  const int slot = std::stoi(path.substr(lead.size(), close - lead.size())) + 1;
  std::string rest = path.substr(close + 1);
  if (!rest.empty() && rest[0] == '.') rest.erase(0, 1);
  return "slot " + std::to_string(slot) + (rest.empty() ? "" : ", field " + rest);
}

}  // namespace

TraceDifference CompareTraceTexts(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = Lines(a), lb = Lines(b);
  TraceDifference result;
  for (size_t i = 0; i < la.size() || i < lb.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    if (i < la.size() && i < lb.size() && la[i] == lb[i]) continue;
    std::optional<Json> ja, jb;
    if (i < la.size() && !(ja = Parser(la[i]).Whole())) {
      return {false, "A: line " + number + " is not JSON", true};
    }
    if (i < lb.size() && !(jb = Parser(lb[i]).Whole())) {
      return {false, "B: line " + number + " is not JSON", true};
    }
    result.identical = false;
    if (!ja || !jb) {
      const Json& last = ja ? *ja : *jb;
      result.where = std::string(ja ? "B" : "A") + " ends before line " + number + ", " +
                     LineName(last) + " of " + (ja ? "A" : "B");
      return result;
    }
    auto d = FirstDifference(*ja, *jb, "");
    // Two texts for one value (spacing) are not a difference of the runs.
    if (!d) {
      result.identical = true;
      continue;
    }
    // Paths come as "creatures[6]genes[2]"; dots make them read as fields.
    std::string path = d->first;
    std::string dotted;
    for (size_t c = 0; c < path.size(); ++c) {
      dotted += path[c];
      if (path[c] == ']' && c + 1 < path.size() && path[c + 1] != '[') dotted += '.';
    }
    path = dotted;
    result.where = LineName(*ja) + " (line " + number + "): " + FieldName(path) + ": " + d->second;
    return result;
  }
  result.identical = true;
  return result;
}

int CompareTraces(const std::string& path_a, const std::string& path_b) {
  std::string texts[2];
  const std::string* paths[2] = {&path_a, &path_b};
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(*paths[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "evofield-headless: --compare: cannot read '%s': %s\n",
                   paths[i]->c_str(), std::strerror(errno));
      return 2;
    }
    texts[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const TraceDifference d = CompareTraceTexts(texts[0], texts[1]);
  if (d.bad_input) {
    std::fprintf(stderr, "evofield-headless: --compare: %s\n", d.where.c_str());
    return 2;
  }
  if (d.identical) {
    std::printf("the traces are identical\n");
    return 0;
  }
  std::printf("the traces part at %s\n", d.where.c_str());
  return 1;
}
