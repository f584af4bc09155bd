// The shortest text of a double without the library's floating-point to_chars (the web
// build's), against to_chars: its speed, and a long check that both write the same text.
//   evofield_bench --benchmark_filter=AgreesWithToChars --benchmark_min_time=20
// checks some tens of millions of doubles (random bit patterns, subnormals, values of the
// kind a run writes, whole numbers, decimals ending in 5) and fails on the first difference.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/real_text.h"

namespace {

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One double of each kind in turn.
class Doubles {
 public:
  double Next() {
    switch (turn_++ % 6) {
      case 0:
        return FromBits(bits_());
      case 1:
        return FromBits(bits_() % (uint64_t{1} << 52));
      case 2:
        return std::uniform_real_distribution<double>(0.0, 640.0)(bits_);
      case 3:
        return std::uniform_real_distribution<double>(-3.0, 3.0)(bits_);
      case 4:
        return static_cast<double>(bits_() >> (bits_() % 64));
      default: {
        char text[40];
        std::snprintf(text, sizeof text, "%llu5e%d",
                      static_cast<unsigned long long>(bits_() % 10000000000000000ull),
                      static_cast<int>(bits_() % 640) - 340);
        return std::strtod(text, nullptr);
      }
    }
  }

 private:
  std::mt19937_64 bits_{27};
  unsigned turn_ = 0;
};

void BM_ShortestRealAgreesWithToChars(benchmark::State& state) {
  Doubles doubles;
  int64_t checked = 0;
  for (auto _ : state) {
    const double v = doubles.Next();
    if (v != v) continue;  // NaN's sign and payload are not compared
    char mine[32], theirs[32];
    const std::string_view a(mine, real_text::WritePortableShortest(mine, v) - mine);
    const std::string_view b(theirs, std::to_chars(theirs, theirs + 32, v).ptr - theirs);
    if (a != b) {
      std::fprintf(stderr, "%.17g: %.*s, to_chars %.*s\n", v, static_cast<int>(a.size()), a.data(),
                   static_cast<int>(b.size()), b.data());
      state.SkipWithError("a text differs from to_chars's");
      break;
    }
    ++checked;
  }
  state.counters["checked"] = static_cast<double>(checked);
}
BENCHMARK(BM_ShortestRealAgreesWithToChars);

template <char* (*Write)(char*, double)>
void BM_WriteReal(benchmark::State& state) {
  // Positions and velocities, as a trace writes them.
  std::mt19937_64 bits(5);
  double values[256];
  for (double& v : values) v = std::uniform_real_distribution<double>(-3.0, 640.0)(bits);
  size_t i = 0;
  for (auto _ : state) {
    char text[32];
    benchmark::DoNotOptimize(Write(text, values[i++ % 256]));
  }
}
char* ToChars(char* out, double v) {
  return std::to_chars(out, out + 32, v).ptr;
}
BENCHMARK(BM_WriteReal<real_text::WritePortableShortest>)->Name("BM_WriteRealPortable");
BENCHMARK(BM_WriteReal<ToChars>)->Name("BM_WriteRealToChars");

}  // namespace
