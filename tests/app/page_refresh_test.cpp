// The program's own frames on a screen refreshed by what changed, against the same frames
// each drawn on a screen reset just before it, where every clear wipes everything.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "harness/run_end.h"
#include "harness/script.h"
#include "harness/script_player.h"
#include "harness/scripted_backend.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/random.h"
#include "sim/run_observer.h"

namespace {

constexpr int64_t kFrames = 360;

// The largest population and panel, strangers dropped in, automatic mode switched on and
// off, generations cut short: the panel's rows change, move and stay.
constexpr const char* kScript =
    "key P\nkey BACKSPACE\nkey BACKSPACE\ntype 35\nkey ENTER\nkey N\nkey BACKSPACE\n"
    "type 10\nkey ENTER\nkey S\n"
    "at 20\nkey SPACE\nat 40\nkey A\nat 60\nkey B\nat 90\nkey SPACE\nkey SPACE\n"
    "at 130\nkey A\nat 170\nkey B\nat 230\nkey SPACE\nat 300\nkey B\n";

uint64_t Fnv(uint64_t hash, uint8_t byte) {
  return (hash ^ byte) * 0x100000001b3ull;
}

class FramePictures : public RunObserver {
 public:
  FramePictures(ScriptPlayer& player, bool reset_before_each)
      : player_(player), reset_(reset_before_each) {}

  std::vector<uint64_t> pictures;  // of the page on view, once each frame is shown

  void SetupScreenEntered() override { player_.SetupEntered(); }
  void SetupScreenLeft() override { player_.SetupLeft(); }
  void FrameBegins(int64_t frame) override {
    player_.FrameBegins(frame);
    if (reset_) Screen().Reset();
  }
  void FrameShown(int64_t frame, const World& /*world*/) override {
    const Framebuffer& screen = Screen();
    const int page = screen.ShownPage();
    uint64_t hash = 0xcbf29ce484222325ull;
    if (frame % 9 == 0) {  // read whole now and then, as a screenshot or a window does
      for (const uint8_t pixel : screen.Page(page)) hash = Fnv(hash, pixel);
    } else {
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) hash = Fnv(hash, screen.Pixel(page, x, y));
    }
    pictures.push_back(hash);
    if (frame == kFrames) throw ProgramExit{0};
  }

 private:
  ScriptPlayer& player_;
  bool reset_;
};

class PageRefreshTest : public ::testing::Test, public RunEnder {
 protected:
  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override {
    ADD_FAILURE() << EndReasonName(reason) << ": " << message;
    throw ProgramExit{3};
  }

  std::vector<uint64_t> Pictures(bool reset_before_each) {
    Script script;
    std::istringstream in(kScript);
    ScriptError error;
    EXPECT_TRUE(ParseScript(in, script, error)) << error.line << ": " << error.message;
    ScriptPlayer player(script, *this);
    ScriptedBackend backend(player);
    FramePictures observer(player, reset_before_each);
    TheApplication = Application{};
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
    SetRandomState(0);
    InstallBackend(&backend);
    HeapPosition mark;
    MarkHeap(mark);
    SetRunObserver(&observer);
    EXPECT_EQ(RunProgram(), 0);
    SetRunObserver(nullptr);
    InstallBackend(nullptr);
    ReleaseHeap(mark);
    Keys().Clear();
    return observer.pictures;
  }
};

TEST_F(PageRefreshTest, EveryFrameShowsWhatAFreshScreenShows) {
  const std::vector<uint64_t> refreshed = Pictures(false);
  const std::vector<uint64_t> fresh = Pictures(true);
  ASSERT_EQ(refreshed.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(fresh.size(), refreshed.size());
  for (size_t frame = 0; frame < fresh.size(); ++frame)
    ASSERT_EQ(refreshed[frame], fresh[frame]) << "frame " << frame + 1;
}

}  // namespace
