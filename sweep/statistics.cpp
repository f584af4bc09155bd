#include "sweep/statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The regularized incomplete beta function I_x(a, b), by its continued fraction (modified
// Lentz), on the side of x where the fraction converges fast.
double BetaFraction(double x, double a, double b) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-16;
  double c = 1;
  double d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return h;
}

double IncompleteBeta(double x, double a, double b) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double log_front =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  const double front = std::exp(log_front);
  if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(x, a, b) / a;
  return 1 - front * BetaFraction(1 - x, b, a) / b;
}

// The probability beyond |t| on one side.
double StudentTail(double t, double df) {
  const double x = df / (df + t * t);
  return 0.5 * IncompleteBeta(x, df / 2, 0.5);
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double Variance(const std::vector<double>& v, double mean) {
  double squares = 0;
  for (const double x : v) squares += (x - mean) * (x - mean);
  return squares / static_cast<double>(v.size() - 1);
}

// The number of arrangements of m and n values whose statistic U is k, for every k.
std::vector<double> RankSumCounts(int m, int n) {
  // counts[j][k] for the current i: arrangements of i values of the first sample and j of
  // the second with U = k; the last of them is either the first sample's (adding j to U)
  // or the second's.
  const int most = m * n;
  std::vector<std::vector<double>> before(static_cast<size_t>(n) + 1,
                                          std::vector<double>(static_cast<size_t>(most) + 1, 0));
  for (int j = 0; j <= n; ++j) before[static_cast<size_t>(j)][0] = 1;  // i = 0
  for (int i = 1; i <= m; ++i) {
    std::vector<std::vector<double>> now(static_cast<size_t>(n) + 1,
                                         std::vector<double>(static_cast<size_t>(most) + 1, 0));
    now[0][0] = 1;
    for (int j = 1; j <= n; ++j) {
      for (int k = 0; k <= i * j; ++k) {
        double ways = now[static_cast<size_t>(j - 1)][static_cast<size_t>(k)];
        if (k >= j) ways += before[static_cast<size_t>(j)][static_cast<size_t>(k - j)];
        now[static_cast<size_t>(j)][static_cast<size_t>(k)] = ways;
      }
    }
    before = std::move(now);
  }
  return before[static_cast<size_t>(n)];
}

}  // namespace

double StudentCdf(double t, double df) {
  if (std::isnan(t) || !(df > 0)) return NAN;
  if (std::isinf(t)) return t > 0 ? 1 : 0;
  const double tail = StudentTail(t, df);
  return t > 0 ? 1 - tail : tail;
}

double StudentQuantile(double p, double df) {
  if (!(p > 0 && p < 1) || !(df > 0)) return NAN;
  if (p == 0.5) return 0;
  // By halving an interval that holds it, on the side of the tail that is smallest, where
  // the distribution is computed most closely.
  const bool upper = p > 0.5;
  const double tail = upper ? 1 - p : p;
  double low = 0, high = 1;
  while (StudentTail(high, df) > tail && high < 1e300) high *= 2;
  for (int i = 0; i < 2000 && high - low > 0; ++i) {
    const double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    if (StudentTail(middle, df) > tail)
      low = middle;
    else
      high = middle;
  }
  const double t = low + (high - low) / 2;
  return upper ? t : -t;
}

double NormalCdf(double z) {
  return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

MeanEstimate EstimateMean(const std::vector<double>& values) {
  MeanEstimate e{static_cast<int64_t>(values.size()), NAN, NAN, NAN, NAN, NAN};
  if (values.empty()) return e;
  e.mean = Mean(values);
  if (values.size() < 2) return e;
  e.sd = std::sqrt(Variance(values, e.mean));
  e.se = e.sd / std::sqrt(static_cast<double>(e.n));
  const double q = StudentQuantile(0.975, static_cast<double>(e.n - 1));
  e.ci_low = e.mean - q * e.se;
  e.ci_high = e.mean + q * e.se;
  return e;
}

WelchTest Welch(const std::vector<double>& a, const std::vector<double>& b) {
  WelchTest w{NAN, NAN, NAN};
  if (a.size() < 2 || b.size() < 2) return w;
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  const double ma = Mean(a), mb = Mean(b);
  const double sa = Variance(a, ma) / na, sb = Variance(b, mb) / nb;  // squared errors
  const double se = std::sqrt(sa + sb);
  // Values that are all the same on both sides leave nothing to test.
  if (se < 10 * 2.220446049250313e-16 * std::max(std::fabs(ma), std::fabs(mb))) return w;
  if (se == 0) return w;
  w.df = (se * se * se * se) / (sa * sa / (na - 1) + sb * sb / (nb - 1));
  w.t = (ma - mb) / se;
  w.p = 2 * StudentCdf(-std::fabs(w.t), w.df);
  return w;
}

RankSumTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b) {
  RankSumTest r{NAN, NAN};
  if (a.empty() || b.empty()) return r;
  // Ranks of the pooled values, ties at their average rank.
  std::vector<std::pair<double, bool>> pooled;  // value, from a
  for (const double x : a) pooled.emplace_back(x, true);
  for (const double x : b) pooled.emplace_back(x, false);
  std::sort(pooled.begin(), pooled.end(),
            [](const auto& p, const auto& q) { return p.first < q.first; });
  double rank_sum = 0, tie_term = 0;
  bool ties = false;
  for (size_t i = 0; i < pooled.size();) {
    size_t j = i;
    while (j < pooled.size() && pooled[j].first == pooled[i].first) ++j;
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    const double t = static_cast<double>(j - i);
    if (j - i > 1) ties = true;
    tie_term += t * t * t - t;
    for (size_t k = i; k < j; ++k) {
      if (pooled[k].second) rank_sum += rank;
    }
    i = j;
  }
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  r.w = rank_sum - na * (na + 1) / 2;
  if (a.size() < 50 && b.size() < 50 && !ties) {
    const std::vector<double> counts =
        RankSumCounts(static_cast<int>(a.size()), static_cast<int>(b.size()));
    double total = 0;
    for (const double c : counts) total += c;
    const auto w = static_cast<size_t>(r.w);
    double tail = 0;  // P(U <= w), or P(U >= w) above the middle
    if (r.w > na * nb / 2) {
      for (size_t k = w; k < counts.size(); ++k) tail += counts[k];
    } else {
      for (size_t k = 0; k <= w; ++k) tail += counts[k];
    }
    r.p = std::min(1.0, 2 * tail / total);
    return r;
  }
  double z = r.w - na * nb / 2;
  const double sigma =
      std::sqrt((na * nb / 12) * ((na + nb + 1) - tie_term / ((na + nb) * (na + nb - 1))));
  const double correction = z > 0 ? 0.5 : z < 0 ? -0.5 : 0;
  z = (z - correction) / sigma;
  r.p = 2 * std::min(NormalCdf(z), NormalCdf(-z));
  if (!std::isfinite(z)) r.p = NAN;
  return r;
}

double CohensD(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty() || a.size() + b.size() < 3) return NAN;
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  const double ma = Mean(a), mb = Mean(b);
  const double va = a.size() > 1 ? Variance(a, ma) : 0, vb = b.size() > 1 ? Variance(b, mb) : 0;
  const double pooled = std::sqrt(((na - 1) * va + (nb - 1) * vb) / (na + nb - 2));
  if (!(pooled > 0)) return NAN;
  return (ma - mb) / pooled;
}
