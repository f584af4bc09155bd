#include "sweep/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Values as R gives them (qt, pt, t.test, wilcox.test with their defaults).
void ExpectClose(double mine, double r) {
  EXPECT_NEAR(mine, r, 1e-12 * std::max(1.0, std::fabs(r))) << mine << " against " << r;
}

TEST(StudentQuantile, AsRsQt) {
  const std::pair<double, double> cases[] = {{1, 12.7062047361746941}, {2, 4.3026527297494619},
                                             {4, 2.7764451051977934},  {9, 2.2621571627982049},
                                             {30, 2.0422724563012378}, {1000, 1.9623390808264076}};
  for (const auto& [df, q] : cases) ExpectClose(StudentQuantile(0.975, df), q);
  ExpectClose(StudentQuantile(0.025, 4), -2.7764451051977934);
  ExpectClose(StudentCdf(-2.5, 3.7), 0.035911011455913376);
}

TEST(Statistics, MeanIntervalWelchRanksAndD) {
  const std::vector<double> x = {1.5, 2.25, 3.0, 4.75}, y = {2.5, 4.0, 5.5, 7.25, 9.0};
  const MeanEstimate m = EstimateMean(x);
  ExpectClose(m.ci_low, 0.66011110935266248);
  ExpectClose(m.ci_high, 5.08988889064733740);
  const WelchTest w = Welch(x, y);
  ExpectClose(w.t, -2.064424159838778916);
  ExpectClose(w.df, 6.333780111081443565);
  ExpectClose(w.p, 0.082070525261272162);
  const RankSumTest exact = MannWhitney(x, y);  // no ties: the exact distribution
  ExpectClose(exact.w, 3);
  ExpectClose(exact.p, 0.1111111111111111);
  const RankSumTest tied = MannWhitney({1, 2, 2, 3}, {2, 3, 4, 4, 5});  // the normal one
  ExpectClose(tied.w, 2.5);
  ExpectClose(tied.p, 0.078545850951190696);
  // Pooled sd of x and y: sqrt((3 var(x) + 4 var(y)) / 7).
  ExpectClose(CohensD(x, y), (2.875 - 5.65) / std::sqrt((3 * 1.9375 + 4 * 6.6125) / 7));
  EXPECT_TRUE(std::isnan(EstimateMean({4}).sd));
  EXPECT_TRUE(std::isnan(Welch({1}, y).p));
  EXPECT_TRUE(std::isnan(Welch({2, 2}, {2, 2}).p));  // no spread: nothing to test
}

}  // namespace
