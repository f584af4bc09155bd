#include "sweep/diversity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Generations change in frames 40 and 90, so a native destroyed at 40 belongs to generation 0 but
// no longer to 1.
const std::string kGenerations =
    "run,frame,generation,natives\n"
    "1,0,0,3\n"
    "1,40,1,3\n"
    "1,90,2,3\n";

std::string Lineage(const std::string& rows) {
  return "id,ancestor_list,origin_time,run,generation,kind,crossover_point,mutated_genes,spd,"
         "rebound,acc,dll,hunt,cll,clash,destruction_time,fitness\n" +
         rows;
}

std::vector<int64_t> Counts(const std::vector<DiversityPoint>& points) {
  std::vector<int64_t> counts;
  for (const DiversityPoint& p : points) counts.push_back(p.first_ancestors);
  return counts;
}

// Natives 1, 2, 3 of the first population; 1 survives both changes; generation 1 holds 1,
// 5 (of 2 and 3) and 6 (of 1); generation 2 holds 1, 7 (of 6) and 8 (of 1 and 5). A
// stranger (4) is no ancestor of anyone.
TEST(DiversityTest, FirstPopulationAncestorsThroughFirstParents) {
  // Row 6 names parent 1 before row 1 appears, so a parent may be listed after its child. In
  // generation 2, 8 goes back through its first parent 5 to 2, and 7 through 6 to 1.
  const std::string rows =
      "2,[NONE],0,1,0,native,,,1,1,1,1,1,1,1,40,-5\n"
      "3,[NONE],0,1,0,native,,,1,1,1,1,1,1,1,40,-7\n"
      "4,[NONE],3,1,0,stranger,,,1,1,1,1,1,1,1,20,\n"
      "5,\"[2,3]\",40,1,1,native,3,,1,1,1,1,1,1,1,90,-1\n"
      "6,[1],40,1,1,native,0,1;2,1,1,1,1,1,1,1,90,-2\n"
      "1,[NONE],0,1,0,native,,,1,1,1,1,1,1,1,,\n"
      "7,[6],90,1,2,native,2,,1,1,1,1,1,1,1,,\n"
      "8,\"[5,1]\",90,1,2,native,2,,1,1,1,1,1,1,1,,\n";
  std::vector<DiversityPoint> points;
  std::string error;
  ASSERT_TRUE(FirstAncestors(Lineage(rows), kGenerations, points, error)) << error;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].run, 1);
  EXPECT_EQ(points[2].generation, 2);
  EXPECT_EQ(Counts(points), (std::vector<int64_t>{3, 2, 2}));  // {1,2,3}, {1,2}, {1,2}
}

TEST(DiversityTest, ATableThatCannotBeReadIsNamedByItsLine) {
  std::vector<DiversityPoint> points;
  std::string error;
  EXPECT_FALSE(FirstAncestors(Lineage("1,[x],0,1,0,native,,,1,1,1,1,1,1,1,,\n"), kGenerations,
                              points, error));
  EXPECT_EQ(error, "lineage.csv:2: '[x]' is not an ancestor list");
  EXPECT_FALSE(FirstAncestors(Lineage("1,[NONE],0,1,0,native,,,1,1,1,1,1,1,1,55,3\n"), kGenerations,
                              points, error));
  // 55 is neither 40 nor 90, the two changes of run 1.
  EXPECT_EQ(error, "lineage.csv:2: no generation change in frame '55' of run 1");
  EXPECT_FALSE(FirstAncestors(Lineage("1,[NONE],0\n"), kGenerations, points, error));
  EXPECT_EQ(error, "lineage.csv:2: not as many fields as columns");
  EXPECT_FALSE(FirstAncestors(Lineage(""), "run,generation\n", points, error));
  EXPECT_EQ(error, "generations.csv: no column 'frame'");
}

}  // namespace
