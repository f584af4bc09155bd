/*
 * Runs argument lists through ParseHeadlessCommandLine and checks its three outcomes: options to
 * run with, a refusal with exit code 2, and help with exit code 0. RefusedTest and AcceptedTest
 * each work through a table of cases; a refused case holds the exact line expected, an accepted
 * one a function that looks at the fields it is about. Parse adds the program name and the
 * abilities of the build, so a case holds just what a user would type. File names are compared as
 * text, and the tests create none of them.
 */
#include "programs/headless/headless_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Both abilities present, so a refusal under it comes from the arguments alone.
constexpr BuildAbilities kFullBuild{true, true};
// Both abilities absent: arguments that are well formed are still refused when they ask for
// pictures or charts.
constexpr BuildAbilities kNodeBuild{false, false};

// Takes the list by value because it changes it; the case's own list stays as it was. The pointers
// stay good during the call, since args owns the array and the texts are string literals.
ParsedCommandLine Parse(std::vector<const char*> args, BuildAbilities abilities = kFullBuild) {
  // The parser gets its arguments as main does, with the program name first. {"--frames", "ten"}
  // is passed as three entries; without the name, "--frames" would stand in its place.
  args.insert(args.begin(), "evofield-headless");
  return ParseHeadlessCommandLine(static_cast<int>(args.size()), args.data(), abilities);
}

// One command line that must be refused. name becomes part of the test's name, so it has to be
// unique in the table and made of letters, digits or underscores.
struct RefusedCase {
  const char* name;
  std::vector<const char*> args;
  BuildAbilities abilities;
  // Compared with the whole text, so it starts with the program name and has no line end.
  const char* line;  // on standard error, exit code 2
};

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, SaysOneLineAndExitsWithTwo) {
  const RefusedCase& c = GetParam();
  const ParsedCommandLine parsed = Parse(c.args, c.abilities);
  // Empty options are what tells the caller not to run; help leaves them empty too, so the exit
  // code is needed to tell the two apart.
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_EQ(parsed.exit_code, 2);
  EXPECT_EQ(parsed.text, c.line);
}

// The cases fall into four kinds: a value out of form or range, an option without the one it
// depends on, options that exclude each other, and a request the build cannot meet. Ranges are
// tried just past their ends: 4294967296 is 2^32, one more than a 32-bit seed holds, and
// --movie-every is tried with 0 and 10001 around 1 to 10000. A fault in a dependent option's value
// is tried with its partner present, as with --trace-every 0 and --trace, so that the missing
// partner cannot be the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    ::testing::Values(
        RefusedCase{"UnknownOption",
                    {"--fast"},
                    kFullBuild,
                    "evofield-headless: The following argument was not expected: --fast"},
        RefusedCase{"CompareNeedsTwoTraces",
                    {"--compare", "a"},
                    kFullBuild,
                    "evofield-headless: --compare: At least 2 required but received 1"},
        RefusedCase{"VerifyHandinAlone",
                    {"--verify-handin", "ada.evofield-handin.json", "--frames", "10"},
                    kFullBuild,
                    "evofield-headless: --verify-handin takes no other option"},
        RefusedCase{"UnknownDisplayFault",
                    {"--display-fault", "sound"},
                    kFullBuild,
                    "evofield-headless: --display-fault: sound not in {register,graphics}"},
        RefusedCase{"FramesNotANumber",
                    {"--frames", "ten"},
                    kFullBuild,
                    "evofield-headless: --frames: 'ten' is not a whole number"},
        RefusedCase{"FramesNegative",
                    {"--frames", "-1"},
                    kFullBuild,
                    "evofield-headless: --frames: '-1' is not a whole number"},
        RefusedCase{"UntilGenerationZero",
                    {"--until-generation", "0"},
                    kFullBuild,
                    "evofield-headless: --until-generation: '0' is not a whole number from 1 up"},
        RefusedCase{"SeedTooLarge",
                    {"--seed", "4294967296"},
                    kFullBuild,
                    "evofield-headless: --seed: '4294967296' is not a whole number from 0 to "
                    "4294967295"},
        RefusedCase{"ScreenshotFramesWithoutFolder",
                    {"--screenshot-frames", "3"},
                    kFullBuild,
                    "evofield-headless: --screenshot-frames needs --screenshot-dir"},
        RefusedCase{"ScreenshotFramesNotAList",
                    {"--screenshot-frames", "3,,4", "--screenshot-dir", "d"},
                    kFullBuild,
                    "evofield-headless: --screenshot-frames: '3,,4' is not a comma list of frame "
                    "numbers"},
        RefusedCase{"TraceEveryZero",
                    {"--trace-every", "0", "--trace", "t"},
                    kFullBuild,
                    "evofield-headless: --trace-every: '0' is not a whole number from 1 up"},
        RefusedCase{"TraceEveryWithoutTrace",
                    {"--trace-every", "2"},
                    kFullBuild,
                    "evofield-headless: --trace-every needs --trace"},
        RefusedCase{"NewickGenerationWithoutNewick",
                    {"--newick-generation", "2", "--lineage", "l.csv"},
                    kFullBuild,
                    "evofield-headless: --newick-generation needs --newick"},
        RefusedCase{"NewickGenerationNotANumber",
                    {"--newick", "t.nwk", "--newick-generation", "-1"},
                    kFullBuild,
                    "evofield-headless: --newick-generation: '-1' is not a whole number"},
        RefusedCase{"ToScriptWithoutReplay",
                    {"--to-script", "out"},
                    kFullBuild,
                    "evofield-headless: --to-script needs --replay"},
        RefusedCase{"ReplayWithASeed",
                    {"--replay", "s", "--seed", "1"},
                    kFullBuild,
                    "evofield-headless: --replay: the session holds its own seed and mouse"},
        RefusedCase{"ReplayWithoutAMouse",
                    {"--replay", "s", "--no-mouse"},
                    kFullBuild,
                    "evofield-headless: --replay: the session holds its own seed and mouse"},
        // A command line with two faults is refused for the first in the order of checks.
        RefusedCase{"TheFirstFaultIsSaid",
                    {"--frames", "x", "--seed", "y"},
                    kFullBuild,
                    "evofield-headless: --frames: 'x' is not a whole number"},
        RefusedCase{"MovieEveryWithoutMovie",
                    {"--movie-every", "10"},
                    kFullBuild,
                    "evofield-headless: --movie-every needs --movie"},
        RefusedCase{"MovieScaleWithoutMovie",
                    {"--movie-scale", "2"},
                    kFullBuild,
                    "evofield-headless: --movie-scale needs --movie"},
        RefusedCase{"MovieEveryZero",
                    {"--movie", "m.gif", "--movie-every", "0"},
                    kFullBuild,
                    "evofield-headless: --movie-every: '0' is not a whole number from 1 to 10000"},
        RefusedCase{"MovieEveryBeyondAGifDelay",
                    {"--movie", "m.gif", "--movie-every", "10001"},
                    kFullBuild,
                    "evofield-headless: --movie-every: '10001' is not a whole number from 1 to "
                    "10000"},
        RefusedCase{"MovieScaleThree",
                    {"--movie", "m.gif", "--movie-scale", "3"},
                    kFullBuild,
                    "evofield-headless: --movie-scale: '3' is not 1 or 2"},
        RefusedCase{"MovieFramesBackwards",
                    {"--movie", "m.gif", "--movie-frames", "9-3"},
                    kFullBuild,
                    "evofield-headless: --movie-frames: '9-3' is not a range of frames A-B with A "
                    "at most B"},
        RefusedCase{"MovieFramesOneNumber",
                    {"--movie", "m.gif", "--movie-frames", "7"},
                    kFullBuild,
                    "evofield-headless: --movie-frames: '7' is not a range of frames A-B with A "
                    "at most B"},
        RefusedCase{"NoPicturesInThisBuild",
                    {"--screenshot-dir", "d"},
                    kNodeBuild,
                    "evofield-headless: --screenshot-frames: PNG pictures are not in this build"},
        RefusedCase{"NoChartsInThisBuild",
                    {"--plot", "p.svg"},
                    kNodeBuild,
                    "evofield-headless: --plot: this build draws no charts (they are drawn with "
                    "cairo)"}),
    [](const auto& test) { return std::string(test.param.name); });

// One command line that must be accepted under kFullBuild, the default of Parse. The same rule for
// name holds as in RefusedCase.
struct AcceptedCase {
  const char* name;
  std::vector<const char*> args;
  // A std::function lets lambdas of different types stand in one table. It is called after the
  // options are known to be there, and checks just the fields its case is about.
  std::function<void(const HeadlessOptions&)> expect;
};

class AcceptedTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedTest, GivesTheOptions) {
  const AcceptedCase& c = GetParam();
  const ParsedCommandLine parsed = Parse(c.args);
  // ASSERT and not EXPECT: the options are dereferenced below, which is undefined when they are
  // empty. The refusal's text is printed to say why.
  ASSERT_TRUE(parsed.options.has_value()) << parsed.text;
  // An accepted command line has nothing to print.
  EXPECT_TRUE(parsed.text.empty());
  c.expect(*parsed.options);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedTest,
    ::testing::Values(AcceptedCase{"NothingGiven",
                                   {},
                                   [](const HeadlessOptions& o) {
                                     // The default limit of 1000 holds when nothing else says
                                     // where the run ends; the cases below with --until-generation
                                     // or --replay get 0 in its place.
                                     EXPECT_EQ(o.frame_limit, 1000);
                                     EXPECT_EQ(o.seed, 0u);
                                     EXPECT_EQ(o.trace_every, 1);
                                     EXPECT_TRUE(o.script_path.empty());
                                     EXPECT_TRUE(o.compare.empty());
                                     EXPECT_FALSE(o.no_mouse);
                                     EXPECT_EQ(o.display_fault, DisplayFault::kNone);
                                   }},
                      AcceptedCase{"NumbersRead",
                                   {"--frames", "0", "--seed", "4294967295", "--trace", "-",
                                    "--trace-every", "50"},
                                   [](const HeadlessOptions& o) {
                                     // 0 can be typed as well, so a frame_limit of 0 does not show
                                     // whether --frames was given.
                                     EXPECT_EQ(o.frame_limit, 0);
                                     // The largest seed, 2^32 - 1; one more is refused above.
                                     EXPECT_EQ(o.seed, 4294967295u);
                                     EXPECT_EQ(o.trace_path, "-");
                                     EXPECT_EQ(o.trace_every, 50);
                                   }},
                      AcceptedCase{"UntilGenerationWithoutAFrameLimit",
                                   {"--until-generation", "3"},
                                   [](const HeadlessOptions& o) {
                                     EXPECT_EQ(o.until_generation, 3);
                                     // A run that ends by generation must not be cut off at the
                                     // default 1000 frames, so the limit becomes 0.
                                     EXPECT_EQ(o.frame_limit, 0);
                                   }},
                      AcceptedCase{"UntilGenerationWithFrames",
                                   {"--until-generation", "3", "--frames", "50"},
                                   [](const HeadlessOptions& o) {
                                     EXPECT_EQ(o.until_generation, 3);
                                     // A limit that is typed is kept beside the generation, so
                                     // both are there for the run.
                                     EXPECT_EQ(o.frame_limit, 50);
                                   }},
                      AcceptedCase{"LineageAndTheTreeOfTheEnd",
                                   {"--lineage", "-", "--newick", "t.nwk"},
                                   [](const HeadlessOptions& o) {
                                     EXPECT_EQ(o.lineage_path, "-");
                                     EXPECT_EQ(o.newick_path, "t.nwk");
                                     // -1 stands for no generation given. It cannot be typed, as
                                     // the refused case with "-1" shows, and generation 0 stays a
                                     // choice of its own, as the next case shows.
                                     EXPECT_EQ(o.newick_generation, -1);
                                   }},
                      AcceptedCase{
                          "TheTreeOfAGeneration",
                          {"--newick", "t.nwk", "--newick-generation", "0"},
                          [](const HeadlessOptions& o) { EXPECT_EQ(o.newick_generation, 0); }},
                      AcceptedCase{"ScreenshotFramesSortedOnce",
                                   {"--screenshot-frames", "30,5,30", "--screenshot-dir", "shots"},
                                   [](const HeadlessOptions& o) {
                                     // The list is sorted and a frame named twice is kept once:
                                     // 30,5,30 becomes 5, 30.
                                     EXPECT_EQ(o.screenshot_frames, (std::vector<int64_t>{5, 30}));
                                     EXPECT_EQ(o.screenshot_dir, "shots");
                                   }},
                      AcceptedCase{"ReplayRunsToTheSessionsEnd",
                                   {"--replay", "s.ses"},
                                   [](const HeadlessOptions& o) {
                                     EXPECT_EQ(o.replay_path, "s.ses");
                                     // No --frames was given, so the limit is 0 and not 1000: a
                                     // longer session is not cut short.
                                     EXPECT_EQ(o.frame_limit, 0);
                                   }},
                      AcceptedCase{"ReplayWithFrames",
                                   {"--replay", "s.ses", "--frames", "7", "--to-script", "o"},
                                   [](const HeadlessOptions& o) {
                                     // A typed limit wins over the 0 that a replay has by itself.
                                     // --to-script is accepted here because --replay is present.
                                     EXPECT_EQ(o.frame_limit, 7);
                                     EXPECT_EQ(o.to_script_path, "o");
                                   }},
                      AcceptedCase{"DisplayFault",
                                   {"--display-fault", "graphics", "--no-mouse"},
                                   [](const HeadlessOptions& o) {
                                     // "graphics" is one of the two words allowed; without the
                                     // option the field is kNone, as in the first case.
                                     EXPECT_EQ(o.display_fault, DisplayFault::kGraphics);
                                     EXPECT_TRUE(o.no_mouse);
                                   }},
                      AcceptedCase{"MovieOfChosenFrames",
                                   {"--movie", "m.gif", "--movie-every", "10", "--movie-frames",
                                    "100-300", "--movie-scale", "2"},
                                   [](const HeadlessOptions& o) {
                                     EXPECT_EQ(o.movie_path, "m.gif");
                                     EXPECT_EQ(o.movie_every, 10);
                                     // "100-300" is split at the dash into a first and a last
                                     // frame.
                                     EXPECT_EQ(o.movie_first, 100);
                                     EXPECT_EQ(o.movie_last, 300);
                                     EXPECT_EQ(o.movie_scale, 2);
                                   }},
                      AcceptedCase{"MovieFramesOpenAtEitherEnd",
                                   {"--movie", "m.gif", "--movie-frames", "-20"},
                                   [](const HeadlessOptions& o) {
                                     // "-20" starts with a dash but is read as the value of
                                     // --movie-frames: the missing start becomes frame 1 and the
                                     // end is 20.
                                     EXPECT_EQ(o.movie_first, 1);
                                     EXPECT_EQ(o.movie_last, 20);
                                     // Every frame at single size unless the options say
                                     // otherwise.
                                     EXPECT_EQ(o.movie_every, 1);
                                     EXPECT_EQ(o.movie_scale, 1);
                                   }},
                      // Comparing checks nothing else: the other options are not read.
                      AcceptedCase{"CompareAlone",
                                   {"--compare", "a", "b", "--frames", "x"},
                                   [](const HeadlessOptions& o) {
                                     // "--frames x" by itself would be refused with exit code 2,
                                     // so this passes only if --compare is dealt with before the
                                     // numbers are read.
                                     EXPECT_EQ(o.compare, (std::vector<std::string>{"a", "b"}));
                                   }},
                      AcceptedCase{"VerifyHandin",
                                   {"--verify-handin", "ada.evofield-handin.json"},
                                   [](const HeadlessOptions& o) {
                                     // The hand-in has a field of its own and is not treated as a
                                     // session to replay. It is accepted alone; with --frames
                                     // beside it, the refused case above applies.
                                     EXPECT_EQ(o.verify_handin_path, "ada.evofield-handin.json");
                                     EXPECT_TRUE(o.replay_path.empty());
                                   }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HeadlessCommandLine, HelpIsTextForStandardOutput) {
  // Help gives no options, as a refusal does, but exit code 0 marks it as a success.
  const ParsedCommandLine parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_EQ(parsed.exit_code, 0);
  // find looks for a part of the text, so the rest of the help can change without touching this
  // test.
  EXPECT_NE(parsed.text.find("Usage: evofield-headless [OPTIONS]"), std::string::npos);
  EXPECT_NE(parsed.text.find("--provenance FILE"), std::string::npos);
}

TEST(HeadlessCommandLine, AMessageIsOneLine) {
  // The line end inside the message becomes a space, which keeps the promise of one line for a
  // message that was built from several.
  EXPECT_EQ(HeadlessMessage("two\nlines"), "evofield-headless: two lines");
}

}  // namespace
