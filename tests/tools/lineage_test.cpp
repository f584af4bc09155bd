#include "outputs/lineage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "outputs/lineage_text.h"
#include "outputs/newick.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/generation.h"
#include "sim/population.h"
#include "sim/state_digest.h"
#include "tests/sim/sim_fixture.h"

namespace {

class RowKeeper : public LineageSink {
 public:
  void Add(const LineageRow& row) override { rows.push_back(row); }
  std::vector<LineageRow> rows;
};

// A run of a small population in automatic mode with survivors, strangers added by SPACE,
// generation changes by strangers' deaths and by B, then a second population.
class LineageTest : public SimTest {
 protected:
  // Plays the run with `observer` watching (none for nullptr); returns the state digest.
  std::string Play(RunObserver* observer, double survivors) {
    SetRunObserver(observer);
    int64_t frame = 0;
    for (int run = 0; run < 2; ++run) {
      if (observer) observer->SetupScreenEntered();
      ReleaseHeap(mark_);
      TheWorld.Settings.PopulationSize = run == 0 ? 12 : 5;
      TheWorld.Settings.SurvivorsPercent = survivors;
      TheWorld.AutoMode = true;
      CreatePopulation(TheWorld);
      for (int i = 0; i < 900; ++i) {
        ++frame;
        if (observer) observer->FrameBegins(frame);
        if (i % 97 == 5) Keys().PushChar(' ');
        if (i % 211 == 7) Keys().PushChar('B');
        FrameStep(TheWorld);
      }
    }
    return DigestState(TheWorld, frame, true).WholeHex();
  }
  void Restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(LineageTest, RecordingDrawsNothingAndChangesNothing) {
  const std::string alone = Play(nullptr, 0.25);
  const uint32_t state_alone = RandomState();
  Restart();
  RowKeeper keeper;
  LineageRecorder recorder(keeper, true);
  EXPECT_EQ(Play(&recorder, 0.25), alone);
  EXPECT_EQ(RandomState(), state_alone);
  EXPECT_GT(keeper.rows.size(), 100u);
}

// The genes of every child follow from its parents' genes, its crossover point and the
// genes that mutation replaced; the ids are whole and every ancestor named exists.
TEST_F(LineageTest, EveryChildIsRebuiltFromItsParents) {
  for (const double survivors : {0.0, 0.25, 1.0}) {
    SCOPED_TRACE(survivors);
    Restart();
    RowKeeper keeper;
    LineageRecorder recorder(keeper, true);
    Play(&recorder, survivors);
    recorder.Finish();
    std::map<std::pair<int64_t, int64_t>, LineageRow> by_id;
    for (const LineageRow& row : keeper.rows) {
      EXPECT_TRUE(by_id.emplace(std::make_pair(row.run, row.id), row).second) << row.id;
    }
    ASSERT_EQ(by_id.size(), keeper.rows.size());
    int64_t children = 0;
    for (const auto& [key, row] : by_id) {
      if (key.second > 1) {
        EXPECT_TRUE(by_id.count({key.first, key.second - 1})) << key.second;
      }
      if (row.kind == kStranger || row.first_parent == 0) {
        EXPECT_EQ(row.crossover_point, -1);
        EXPECT_EQ(row.second_parent, 0);
        if (row.kind == kStranger) {
          EXPECT_EQ(row.genes, TheWorld.StrangerGenome);
        } else {
          EXPECT_EQ(row.generation, 0);
        }
        continue;
      }
      ++children;
      ASSERT_TRUE(by_id.count({row.run, row.first_parent}));
      ASSERT_TRUE(by_id.count({row.run, row.second_parent}));
      const LineageRow& first = by_id.at({row.run, row.first_parent});
      const LineageRow& second = by_id.at({row.run, row.second_parent});
      EXPECT_EQ(first.kind, kNative);
      EXPECT_EQ(second.kind, kNative);
      EXPECT_LT(first.generation, row.generation);
      // A parent leaves no earlier than the change that bred the child.
      if (first.has_destruction_time) {
        EXPECT_GE(first.destruction_time, row.origin_time);
      }
      ASSERT_GE(row.crossover_point, 0);
      ASSERT_LE(row.crossover_point, 6);
      for (int g = 0; g < 7; ++g) {
        if ((row.mutated_genes & (1u << g)) != 0) {
          EXPECT_GE(row.genes[g], TheWorld.GeneLow[g]);
          EXPECT_LT(row.genes[g], TheWorld.GeneHigh[g]);
          continue;
        }
        const double inherited = g < row.crossover_point ? first.genes[g] : second.genes[g];
        EXPECT_EQ(row.genes[g], inherited) << "child " << row.id << " gene " << g;
      }
    }
    if (survivors < 1) {
      EXPECT_GT(children, 50);
    } else {
      EXPECT_EQ(children, 0);  // every child bred only to be discarded: no id, no row
    }
  }
}

TEST_F(LineageTest, SurvivorsKeepTheirIdsAndChildrenTakeTheNextOnesInSlotOrder) {
  RowKeeper keeper;
  LineageRecorder recorder(keeper, true);
  SetRunObserver(&recorder);
  TheWorld.Settings.PopulationSize = 10;
  TheWorld.Settings.SurvivorsPercent = 0.2;
  TheWorld.AutoMode = true;
  CreatePopulation(TheWorld);                                 // natives 1..10, the stranger 11
  for (int32_t i = 1; i <= 10; ++i) Slots()[i]->Energy = -i;  // slot 10 fittest, then 9
  recorder.FrameBegins(1);
  NextGeneration(TheWorld);
  ASSERT_EQ(Size(), 11);
  EXPECT_EQ(recorder.Living(*Slots()[1])->id, 10);
  EXPECT_EQ(recorder.Living(*Slots()[2])->id, 9);
  for (int32_t i = 3; i <= 10; ++i) EXPECT_EQ(recorder.Living(*Slots()[i])->id, 9 + i);
  EXPECT_EQ(recorder.Living(*Slots()[11])->id, 20);  // the new stranger, after the children
  EXPECT_EQ(recorder.Living(*Slots()[11])->kind, kStranger);
  for (int32_t i = 1; i <= 11; ++i) {
    EXPECT_EQ(recorder.Living(*Slots()[i])->genes, Slots()[i]->Genes);
  }
  // Gone so far: the stranger, discarded without a fitness, and eight natives scored.
  ASSERT_EQ(keeper.rows.size(), 9u);
  EXPECT_EQ(keeper.rows[0].id, 11);
  EXPECT_FALSE(keeper.rows[0].has_fitness);
  for (size_t r = 1; r < keeper.rows.size(); ++r) {
    EXPECT_TRUE(keeper.rows[r].has_fitness);
    EXPECT_EQ(keeper.rows[r].fitness, -5 * -keeper.rows[r].id);  // Energy -id, factor -5
    EXPECT_EQ(keeper.rows[r].destruction_time, 1);
  }
  recorder.Finish();
  ASSERT_EQ(keeper.rows.size(), 20u);
  EXPECT_FALSE(keeper.rows.back().has_destruction_time);  // alive when the program ended
  EXPECT_EQ(keeper.rows[9].id, 9);                        // the living in the order of their ids
}

TEST(LineageCsvTest, RowsAsTheStandardReadsThem) {
  EXPECT_EQ(LineageHeader(),
            "id,ancestor_list,origin_time,run,generation,kind,crossover_point,mutated_genes,"
            "spd,rebound,acc,dll,hunt,cll,clash,destruction_time,fitness\n");
  LineageRow row;
  row.id = 40;
  row.first_parent = 12;
  row.second_parent = 7;
  row.origin_time = 300;
  row.run = 2;
  row.generation = 3;
  row.crossover_point = 0;
  row.mutated_genes = 0b1000101;
  row.genes = {1.5, 2, 0.1, -3, 4, 5, 6};
  row.has_fitness = true;
  row.fitness = -50;
  std::string line;
  AppendLineageRow(line, row);
  EXPECT_EQ(line, "40,\"[12,7]\",300,2,3,native,0,0;2;6,1.5,2,0.1,-3,4,5,6,,-50");
  row.second_parent = 12;
  row.has_destruction_time = true;
  row.destruction_time = 301;
  line.clear();
  AppendLineageRow(line, row);
  EXPECT_EQ(line.substr(0, 8), "40,[12],");
  EXPECT_EQ(line.substr(line.size() - 8), ",301,-50");
  LineageRow stranger;
  stranger.id = 1;
  stranger.kind = kStranger;
  line.clear();
  AppendLineageRow(line, stranger);
  EXPECT_EQ(line, "1,[NONE],0,0,0,stranger,,,0,0,0,0,0,0,0,,");
}

TEST(NewickTest, FirstParentsBackToTheFirstPopulation) {
  // 1, 2, 3 the first population; 4 (of 1) and 5 (of 2) in generation 1, where 1 survives;
  // 6 (of 4) and 7 (of 1) in generation 2, where 1 still survives and 4 is replaced.
  const std::vector<LineageNode> tree = {
      {0, 0, kStillAlive}, {0, 0, 1},           {0, 0, 1},           {1, 1, 2},
      {2, 1, kStillAlive}, {4, 2, kStillAlive}, {1, 2, kStillAlive}, {0, 2, kStillAlive, false},
  };
  EXPECT_EQ(NewickOfGeneration(tree, 2), "(((6:1)4:1,7:2,1:0)1:0,(5:1)2:0);\n");
  EXPECT_EQ(NewickOfGeneration(tree, 1), "((4:1,1:0)1:0,(5:1)2:0);\n");
  EXPECT_EQ(NewickOfGeneration(tree, 0), "(1:0,2:0,3:0);\n");
  const std::vector<LineageNode> one = {{0, 0, 1}, {1, 1, kStillAlive}, {1, 1, kStillAlive}};
  EXPECT_EQ(NewickOfGeneration(one, 1), "(2:1,3:1)1;\n");
  EXPECT_EQ(NewickOfGeneration({}, 0), "");
}

}  // namespace
