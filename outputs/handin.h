#pragma once
// A student's hand-in: who, which lesson step, the session of what they did, the table of
// generations it produced and their answers, tied together by a digest. The checks that
// need no run are here; the replay that proves the table is the runner's.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Handin {
  std::string name;  // as typed
  int lesson = 0;
  int step = 0;
  std::string session;                                       // the session file's text
  std::string generations;                                   // the generations table's text
  std::vector<std::pair<std::string, std::string>> answers;  // id, text, in their order
  std::string digest;                                        // 16 lower-case hex digits
};

inline constexpr std::string_view kHandinFormat = "evofield-handin";
inline constexpr int kHandinVersion = 1;

// Reads a hand-in file's text; false with the reason when it is not one.
bool ParseHandin(std::string_view text, Handin& handin, std::string& error);

// The hand-in as a file (one line of JSON and a line end), with the digest it holds.
std::string HandinJson(const Handin& handin);

// FNV-1a (64 bits) over "evofield-handin 1\n" and then, for the name, the lesson, the
// step (both in decimal), the session, the table, and each answer's id and text in turn:
// its length in bytes in decimal, a colon, its bytes and a line feed.
std::string HandinDigest(const Handin& handin);

// The steps of each lesson of the pack (lessons/NN-name/stepK.script); 0 for no lesson.
int LessonStepCount(int lesson);

// "" when the handed-in table is the replay's, else where the two part.
std::string CompareGenerationTables(std::string_view replayed, std::string_view handed);
