#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/real_text.h"
#include "tools/charts.h"
#include "tools/sweep/experiment.h"
#include "tools/sweep/run_script.h"
#include "tools/sweep/shell_quote.h"

namespace {

Experiment Parse(const std::string& text) {
  Experiment e;
  std::string error;
  EXPECT_TRUE(ParseExperiment(text, "t.toml", e, error)) << error;
  return e;
}

TEST(PlanOfRun, SettingsInDeclaredOrderLastFastestSeedsInnermost) {
  const Experiment e = Parse(
      "frames = 5\nseeds = [9, 4]\n[settings]\nPopulationSize = [10, 20]\n"
      "EnergyFactor = [1, 2, 3]\n");
  ASSERT_EQ(e.RunCount(), 12);
  std::vector<std::string> order;
  for (int64_t task = 1; task <= e.RunCount(); ++task) {
    const RunPlan plan = PlanOfRun(e, task);
    order.push_back(plan.values[0]->text + "/" + plan.values[6]->text + "/" +
                    std::to_string(plan.seed));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"1/10/9", "1/10/4", "1/20/9", "1/20/4", "2/10/9", "2/10/4",
                                      "2/20/9", "2/20/4", "3/10/9", "3/10/4", "3/20/9", "3/20/4"}));
  EXPECT_FALSE(PlanOfRun(e, 1).values[1].has_value());  // left out: the default, not typed
}

TEST(RunScript, KeysAtTheirFramesAndBOneLaterWhereASpaceFalls) {
  const Experiment e = Parse(
      "frames = 12\nseeds = [0]\nauto = true\nstranger_every = 4\ngeneration_every = 6\n"
      "[settings]\nSurvivorsPercent = [0.25]\n");
  const std::string script = RunScript(e, PlanOfRun(e, 1));
  // Survivers percent: hot key U, shown "0.100" (five characters) before it is typed.
  std::string typed = "key U            # SurvivorsPercent\n";
  for (int i = 0; i < 5; ++i) typed += "key BACKSPACE\n";
  typed += "type 0.25\nkey ENTER\nkey S\n";
  EXPECT_NE(script.find(typed), std::string::npos) << script;
  const std::string actions = script.substr(script.find("key S\n") + 6);
  EXPECT_EQ(actions,
            "at 1\nkey A\nat 4\nkey SPACE\nat 6\nkey B\nat 8\nkey SPACE\nat 12\nkey SPACE\n");
  const Experiment clash =
      Parse("frames = 13\nseeds = [0]\nstranger_every = 6\ngeneration_every = 12\n");
  EXPECT_NE(RunScript(clash, PlanOfRun(clash, 1)).find("at 12\nkey SPACE\nat 13\nkey B\n"),
            std::string::npos);
}

TEST(EditorText, ShortestFixedFormThatReadsBack) {
  EXPECT_EQ(EditorText(0.1), "0.1");
  EXPECT_EQ(EditorText(1e-5), "0.00001");
  EXPECT_EQ(EditorText(-2.5), "-2.5");
  EXPECT_EQ(EditorText(100000), "100000");
}

// Libraries without the floating-point to_chars write the editor's text from the shortest
// digits in either notation; below 2^53 (above it every double is whole, written in all
// its digits) that is to_chars's fixed form.
TEST(EditorText, FixedNotationOfTheShortestDigitsIsToCharsFixedForm) {
  const std::vector<std::pair<std::string, std::string>> chosen = {
      {"1e-05", "0.00001"}, {"-2.5e-07", "-0.00000025"}, {"1.5e+20", "150000000000000000000"},
      {"1.25e+02", "125"},  {"1.2345e+02", "123.45"},    {"0.5", "0.5"}};
  for (const auto& [shortest, fixed] : chosen) EXPECT_EQ(FixedNotation(shortest), fixed);
  uint64_t state = 99;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double value = std::ldexp(static_cast<double>(state >> 11) - 4503599627370496.0,
                                    static_cast<int>(state % 111) - 110);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    ASSERT_EQ(FixedNotation(ShortestRealText(value)), std::string(buffer, result.ptr)) << value;
  }
}

TEST(ShellWord, ReadsBackAsItselfInSh) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain/path-1.csv", "plain/path-1.csv"},
      {"", "''"},
      {"it's", "'it'\\''s'"},
      {"a b", "'a b'"},
      {"$HOME", "'$HOME'"},
      {"x\ny", "'x\ny'"}};
  for (const auto& [word, quoted] : cases) EXPECT_EQ(ShellWord(word), quoted) << word;
}

TEST(RoundTicks, OneTwoOrFiveTimesAPowerOfTenAndCoveringTheRange) {
  EXPECT_EQ(RoundTicks(0, 87, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  const std::vector<double> tenths = RoundTicks(0.13, 0.61, 5);
  ASSERT_EQ(tenths.size(), 7u);
  for (size_t i = 0; i < tenths.size(); ++i) EXPECT_NEAR(tenths[i], 0.1 * (i + 1), 1e-12);
  const std::vector<double> halves = RoundTicks(-4.5, -1.2, 5);  // 3.3 / 5 -> steps of 0.5
  ASSERT_EQ(halves.size(), 8u);
  EXPECT_DOUBLE_EQ(halves.front(), -4.5);
  EXPECT_DOUBLE_EQ(halves.back(), -1);
  EXPECT_EQ(TickText(0.30000000000000004, 0.1), "0.3");
  EXPECT_EQ(TickText(250000, 50000), "250000");
}

}  // namespace
