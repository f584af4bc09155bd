#pragma once
// The statistics of an experiment's tables: Student's t distribution, the confidence
// interval of a mean, Welch's t-test, the Mann-Whitney (Wilcoxon rank-sum) test and
// Cohen's d, each as the usual statistics packages compute it by default, so that a table
// and a reader's own check of it agree.

#include <cstdint>
#include <vector>

// The probability that Student's t with `df` degrees of freedom (any real above 0) is at
// most t, and the t below which a probability p lies.
double StudentCdf(double t, double df);
double StudentQuantile(double p, double df);
// The standard normal distribution's probability at most z.
double NormalCdf(double z);

// Mean, sample standard deviation (divided by n - 1), standard error and the 95 %
// confidence interval of the mean (Student's t, n - 1 degrees of freedom). Below two values
// only the mean is known (none at all for no value): the rest is NaN.
struct MeanEstimate {
  int64_t n = 0;
  double mean, sd, se, ci_low, ci_high;
};
MeanEstimate EstimateMean(const std::vector<double>& values);

// Welch's two-sample t-test, two-sided: NaN throughout with fewer than two values on a side
// or with no spread at all.
struct WelchTest {
  double t, df, p;
};
WelchTest Welch(const std::vector<double>& a, const std::vector<double>& b);

// The Mann-Whitney test, two-sided, W the rank sum of `a` less its least value: exact below
// 50 values a side without ties, else the normal approximation with the correction for ties
// and for continuity.
struct RankSumTest {
  double w, p;
};
RankSumTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b);

// The difference of the means over the pooled standard deviation; NaN where that is 0 or
// there are fewer than three values in all.
double CohensD(const std::vector<double>& a, const std::vector<double>& b);
