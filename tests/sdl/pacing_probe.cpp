// Measures the window's pacing: runs the program in its window and, when the window is
// closed, prints the number of frames shown and the spread of the intervals between them.
// A tool for people, not a test (a test that depends on timing would be flaky).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/application.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

namespace {

class TimingBackend final : public Backend {
 public:
  explicit TimingBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
  bool RegisterDriver() override { return inner_->RegisterDriver(); }
  bool OpenDisplay() override { return inner_->OpenDisplay(); }
  void CloseDisplay() override { inner_->CloseDisplay(); }
  void PageShown() override {
    inner_->PageShown();
    shown_.push_back(std::chrono::steady_clock::now());
  }
  void BeforeKeyTest() override { inner_->BeforeKeyTest(); }
  void AfterKeyTest(bool found) override { inner_->AfterKeyTest(found); }
  void WaitForKey() override { inner_->WaitForKey(); }
  void AfterKeyRead(uint8_t code) override { inner_->AfterKeyRead(code); }
  void BeforePointerRead() override { inner_->BeforePointerRead(); }
  void AfterPointerRead(const MouseState& state) override { inner_->AfterPointerRead(state); }
  uint32_t ClockTicks() override { return inner_->ClockTicks(); }
  bool RetraceBit() override { return inner_->RetraceBit(); }

  void Report() const {
    // The first shows belong to the setup screen; skip a second of warm-up.
    std::vector<double> ms;
    for (size_t i = 1; i < shown_.size(); ++i)
      ms.push_back(std::chrono::duration<double, std::milli>(shown_[i] - shown_[i - 1]).count());
    const size_t skip = std::min<size_t>(ms.size(), 18);
    ms.erase(ms.begin(), ms.begin() + static_cast<long>(skip));
    if (ms.size() < 2) {
      std::fprintf(stderr, "pacing: too few frames\n");
      return;
    }
    double sum = 0, sq = 0;
    for (double v : ms) sum += v;
    const double mean = sum / static_cast<double>(ms.size());
    for (double v : ms) sq += (v - mean) * (v - mean);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double total_s = sum / 1000.0;
    std::fprintf(stderr,
                 "pacing: %zu intervals over %.1f s; mean %.3f ms, sd %.3f ms, min %.3f, "
                 "p1 %.3f, p99 %.3f, max %.3f ms; %.1f frames a minute\n",
                 ms.size(), total_s, mean, std::sqrt(sq / static_cast<double>(ms.size())),
                 sorted.front(), sorted[sorted.size() / 100], sorted[sorted.size() * 99 / 100],
                 sorted.back(), static_cast<double>(ms.size()) * 60.0 / total_s);
  }

 private:
  std::unique_ptr<Backend> inner_;
  std::vector<std::chrono::steady_clock::time_point> shown_;
};

}  // namespace

int main() {
  TimingBackend backend(MakeSdlBackend());
  InstallBackend(&backend);
  const int code = RunProgram();
  InstallBackend(nullptr);
  backend.Report();
  return code;
}
