/*
 * Follows a sweep from experiment text to its picture. Parse gives an Experiment, PlanOfRun picks
 * the settings and seed of one numbered run, and RunScript turns that plan into keys to type and a
 * schedule of later keys. The faster paths are held against slow, plain ones: the streamed
 * schedule against a map, the jump between replicate seeds against single draws, and FixedNotation
 * against to_chars. The random state is shared by SetRandomState, RandomReal and RandomState, so a
 * test sets it before it draws.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "outputs/chart_drawing.h"
#include "outputs/charts.h"
#include "platform/random.h"
#include "platform/real_text.h"
#include "sweep/experiment.h"
#include "sweep/run_script.h"
#include "sweep/shell_quote.h"

namespace {

// A text that does not parse fails the test but does not stop it: the caller still gets e, as far
// as it was filled.
Experiment Parse(const std::string& text) {
  Experiment e;
  std::string error;
  EXPECT_TRUE(ParseExperiment(text, "t.toml", e, error)) << error;
  return e;
}

TEST(PlanOfRun, SettingsInDeclaredOrderLastFastestSeedsInnermost) {
  // The text names PopulationSize first, yet EnergyFactor varies slowest, so the order comes from
  // the declaration of the settings and not from the file. There are 3 * 2 * 2 = 12 runs; task 7
  // is the third of the four runs with EnergyFactor 2, hence "2/20/9".
  const Experiment e = Parse(
      "frames = 5\nseeds = [9, 4]\n[settings]\nPopulationSize = [10, 20]\n"
      "EnergyFactor = [1, 2, 3]\n");
  ASSERT_EQ(e.RunCount(), 12);
  std::vector<std::string> order;
  // Tasks count from 1 to RunCount() inclusive.
  for (int64_t task = 1; task <= e.RunCount(); ++task) {
    // Entry 0 is EnergyFactor and entry 6 PopulationSize. Both are read without a check because
    // the text above sets them; a setting left out has an empty entry.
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
  // One BACKSPACE for each character shown, so the count has to change if the default is ever
  // shown with another length.
  for (int i = 0; i < 5; ++i) typed += "key BACKSPACE\n";
  typed += "type 0.25\nkey ENTER\nkey S\n";
  EXPECT_NE(script.find(typed), std::string::npos) << script;
  // The 6 is the length of "key S\n". Its line end matters: without it the search would also match
  // "key SPACE".
  const std::string actions = script.substr(script.find("key S\n") + 6);
  // SPACE is due at 4, 8 and 12, B at 6 and 12. The B of frame 12 would move to 13, past the last
  // of the 12 frames, and is dropped; the next experiment has 13 frames and keeps it.
  EXPECT_EQ(actions,
            "at 1\nkey A\nat 4\nkey SPACE\nat 6\nkey B\nat 8\nkey SPACE\nat 12\nkey SPACE\n");
  const Experiment clash =
      Parse("frames = 13\nseeds = [0]\nstranger_every = 6\ngeneration_every = 12\n");
  EXPECT_NE(RunScript(clash, PlanOfRun(clash, 1)).find("at 12\nkey SPACE\nat 13\nkey B\n"),
            std::string::npos);
}

// The schedule as it was first made: every key in a map by frame, the first kept.
std::string ScheduleHeldWhole(const Experiment& e) {
  // emplace leaves an entry that is already there, so the order of the three blocks decides who
  // gets a shared frame: A, then SPACE, then B.
  std::map<int64_t, const char*> keys;
  if (e.auto_mode) keys[1] = "A";
  if (e.stranger_every > 0) {
    for (int64_t f = e.stranger_every; f <= e.frames; f += e.stranger_every)
      keys.emplace(f, "SPACE");
  }
  if (e.generation_every > 0) {
    for (int64_t f = e.generation_every; f <= e.frames; f += e.generation_every) {
      const bool space = e.stranger_every > 0 && f % e.stranger_every == 0;
      // With a SPACE every 2 frames and a B every frame, the B of frame 2 moves to 3, where
      // another B is due; the map holds that frame once.
      const int64_t at = space ? f + 1 : f;
      if (at <= e.frames) keys.emplace(at, "B");
    }
  }
  std::string text;
  for (const auto& [frame, key] : keys) text += ScheduleLine(frame, key);
  return text;
}

TEST(ForEachFrameKey, MakesTheScheduleAsAMapOfEveryKeyWould) {
  // Small numbers are enough to meet the edges: a period of 0 (off), one longer than the run, keys
  // on the last frame, and periods that share multiples.
  for (int64_t frames = 1; frames <= 14; ++frames) {
    for (int64_t strangers = 0; strangers <= 5; ++strangers) {
      for (int64_t b = 0; b <= frames && b <= 6; ++b) {
        for (const bool automatic : {false, true}) {
          Experiment e;
          e.frames = frames;
          e.stranger_every = strangers;
          e.generation_every = b;
          e.auto_mode = automatic;
          // These combinations have no free frame for some key: with a SPACE in each frame a moved
          // B lands on the next SPACE, and A in frame 1 collides with a SPACE or B due there.
          if ((b > 0 && strangers == 1) || (automatic && (strangers == 1 || b == 1))) continue;
          std::string streamed;
          ForEachFrameKey(e, [&](int64_t frame, const char* key) {
            streamed += ScheduleLine(frame, key);
            // true asks for the next key, so the whole schedule is collected.
            return true;
          });
          EXPECT_EQ(streamed, ScheduleHeldWhole(e))
              << frames << " " << strangers << " " << b << " " << automatic;
        }
      }
    }
  }
}

TEST(ReplicateState, KTimesTheSpacingAfterStateZero) {
  const Experiment e = Parse("frames = 5\nreplicates = 3\nreplicate_spacing = 1001\n");
  ASSERT_EQ(e.seeds.size(), 3u);
  // Replicate k is seeds[k - 1] and starts k * 1001 draws after state 0, so the first one is
  // already 1001 draws along and not at state 0 itself.
  for (uint64_t k = 1; k <= 3; ++k) {
    SetRandomState(0);
    for (uint64_t i = 0; i < k * 1001; ++i) RandomReal();
    EXPECT_EQ(e.seeds[k - 1], RandomState()) << k;
  }
  // The default spacing, 2^22 + 1, has room for 1023 replicates on the cycle of 2^32 states.
  EXPECT_EQ(Parse("frames = 5\nreplicates = 1023\n").seeds.size(), 1023u);
}

// The replicates' first draws are not in step with each other: with a spacing of 2^22 every
// draw of replicate k is replicate 1's shifted k - 1 times by one amount, so its second
// difference across replicates is 0; with the default spacing it is spread as for
// independent draws (its mean distance from 0 about 1/4).
TEST(ReplicateState, DrawsOfNeighbouringReplicatesAreNotInStep) {
  const Experiment e = Parse("frames = 5\nreplicates = 10\n");
  std::vector<std::vector<double>> draws;
  for (const uint32_t seed : e.seeds) {
    SetRandomState(seed);
    std::vector<double>& d = draws.emplace_back();
    for (int i = 0; i < 2000; ++i) d.push_back(RandomReal());
  }
  double sum = 0;
  int count = 0;
  // Each second difference needs the two replicates before, so ten replicates give 8 * 2000 =
  // 16000 values.
  for (size_t k = 2; k < draws.size(); ++k) {
    for (size_t i = 0; i < draws[k].size(); ++i) {
      const double second = draws[k][i] - 2 * draws[k - 1][i] + draws[k - 2][i];
      // Draws of 0.9, 0.1 and 0.9 give 1.6; floor(2.1) is 2, which leaves -0.4.
      const double wrapped = second - std::floor(second + 0.5);  // mod 1, into [-1/2, 1/2)
      sum += std::fabs(wrapped);
      ++count;
    }
  }
  // 0.2 lies between the 0 of replicates in step and the 1/4 of independent ones, nearer the
  // latter to leave room for chance.
  EXPECT_GT(sum / count, 0.2);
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
  // A fixed start, so each run of the test tries the same 20000 values.
  uint64_t state = 99;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits less 2^52 give a whole number from -2^52 up to but not including 2^52. The
    // power of two runs from -110 to 0, so no value reaches 2^53, where the two forms may differ.
    const double value = std::ldexp(static_cast<double>(state >> 11) - 4503599627370496.0,
                                    static_cast<int>(state % 111) - 110);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the text ends at result.ptr.
    ASSERT_EQ(FixedNotation(ShortestRealText(value)), std::string(buffer, result.ptr)) << value;
  }
}

TEST(ShellWord, ReadsBackAsItselfInSh) {
  // Inside single quotes sh takes each character as it is, except the quote itself: for that the
  // word is closed, \' is added and the word is opened again. An empty word needs '' or it would
  // vanish from the command.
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
  // 87 / 5 is 17.4, which gives steps of 20, and the last tick goes past 87 to 100 so that the
  // range is covered.
  EXPECT_EQ(RoundTicks(0, 87, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // 0.48 / 5 is 0.096, so the step is 0.1 and the ticks run from 0.1 to 0.7. They are compared
  // with a tolerance because 0.1 has no exact binary form.
  const std::vector<double> tenths = RoundTicks(0.13, 0.61, 5);
  ASSERT_EQ(tenths.size(), 7u);
  for (size_t i = 0; i < tenths.size(); ++i) EXPECT_NEAR(tenths[i], 0.1 * (i + 1), 1e-12);
  const std::vector<double> halves = RoundTicks(-4.5, -1.2, 5);  // 3.3 / 5 -> steps of 0.5
  ASSERT_EQ(halves.size(), 8u);
  EXPECT_DOUBLE_EQ(halves.front(), -4.5);
  EXPECT_DOUBLE_EQ(halves.back(), -1);
  // The second argument is the step; it keeps rounding noise in the value out of the label.
  EXPECT_EQ(TickText(0.30000000000000004, 0.1), "0.3");
  EXPECT_EQ(TickText(250000, 50000), "250000");
}

// Six combinations of two settings, as an experiment's chart has them.
Chart SixCombinations() {
  Chart chart;
  chart.title = "mutation factor and population size";
  chart.subtitle = "50 generations, 10 replicates a setting";
  chart.x_title = "generation";
  chart.band_note = "bands: 95 % confidence interval of the mean";
  for (int p = 0; p < 8; ++p) {
    ChartPanel panel{"Mean Spd", "Spd (pixels per frame)", {}};
    for (int g = 0; g < 6; ++g) {
      // Series 3 is named "MutationFactor=0.2 PopulationSize=30". The names are long on purpose of
      // the legend test: six of them do not fit on one row.
      ChartSeries s{"MutationFactor=0." + std::to_string(g / 2 + 1) +
                        " PopulationSize=" + std::to_string(15 * (g % 2 + 1)),
                    g,
                    {0, 1, 2},
                    {1.0 * g, 2, 3},
                    {0.0 + g, 1, 2},
                    {2.0 + g, 3, 4}};
      panel.series.push_back(s);
    }
    chart.panels.push_back(panel);
  }
  return chart;
}

TEST(Chart, LegendWrapsAndEveryLabelIsInsideThePicture) {
  const Drawing d = LayChart(SixCombinations());
  std::vector<double> legend_rows;
  for (const Shape& s : d.shapes) {
    // Turned text is left out, since its width does not run along x.
    if (s.kind != Shape::Kind::kText || s.angle != 0) continue;
    const double width = TextWidth(s.text, s.size, s.bold);
    // anchor is the share of the width that lies left of the point: at 0.5 the text is centred on
    // it.
    const double left = s.xs[0] - s.anchor * width;
    EXPECT_GE(left, 0) << s.text;
    EXPECT_LE(left + width, d.width) << s.text;
    if (s.text.rfind("MutationFactor=", 0) == 0) legend_rows.push_back(s.ys[0]);
  }
  ASSERT_EQ(legend_rows.size(), 6u);  // each series once, however many panels show it
  EXPECT_GT(legend_rows.back(), legend_rows.front());  // on more than one row
}

TEST(Chart, NoTwoOfFortyEightSeriesLookAlike) {
  // Every pair once, 1128 in all; from index 48 on the looks start again.
  for (int a = 0; a < 48; ++a) {
    for (int b = a + 1; b < 48; ++b) EXPECT_FALSE(SeriesLookAlike(a, b)) << a << " " << b;
  }
  EXPECT_TRUE(SeriesLookAlike(0, 48));
}

TEST(Chart, SvgKeepsEveryLabelAsText) {
  Chart chart = SixCombinations();
  chart.panels[0].series[0].name = "a < b & \"c\"";
  const std::string svg = DrawingSvg(LayChart(chart));
  // The > and </text> around the label show that it is the whole content of one element, with the
  // characters that XML reserves escaped.
  EXPECT_NE(svg.find(">a &lt; b &amp; &quot;c&quot;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Spd (pixels per frame)</text>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"20\" y=\"30\" font-size=\"18\" font-weight=\"bold\""),
            std::string::npos);
  EXPECT_EQ(svg.find("glyph"), std::string::npos);  // no outlines in place of letters
}

}  // namespace
