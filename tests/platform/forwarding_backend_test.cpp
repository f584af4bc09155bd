// The forwarding backend in front of another: every answer is the inner backend's, so a
// session recorder or player in front changes nothing the program is told.

#include <gtest/gtest.h>

#include "platform/backend.h"

namespace {

// Gives fixed answers and records what reaches it. ClockTicks and PeekTicks return different
// numbers, so passing one on as the other would be noticed. The two switches start at the opposite
// of what the test sends, so a call that never arrives leaves the wrong value behind.
class Inner : public Backend {
 public:
  bool RegisterDriver() override { return false; }
  bool OpenDisplay() override { return false; }
  void CloseDisplay() override { ++closes; }
  bool PictureWanted() override { return false; }
  void BeforeKeyTest() override { ++calls; }
  void WaitForKey() override { ++calls; }
  void BeforePointerRead() override { ++calls; }
  uint32_t ClockTicks() override { return 1234; }
  bool RetraceBit() override { return true; }
  uint32_t PeekTicks() override { return 99; }
  void SetHostNote(const std::string& text) override { note = text; }
  void SetPersonInput(bool on) override { person = on; }
  void SetScriptPlays(bool on) override { script = on; }
  int closes = 0, calls = 0;
  std::string note;
  bool person = true;
  bool script = false;
};

TEST(ForwardingBackend, GivesEveryAnswerOfTheBackendBehind) {
  Inner inner;
  // inner is declared first and therefore outlives the front that refers to it.
  ForwardingBackend front(inner);
  EXPECT_FALSE(front.RegisterDriver());
  EXPECT_FALSE(front.OpenDisplay());
  EXPECT_FALSE(front.PictureWanted());
  EXPECT_EQ(front.ClockTicks(), 1234u);
  EXPECT_TRUE(front.RetraceBit());
  EXPECT_EQ(front.PeekTicks(), 99u);
  front.BeforeKeyTest();
  front.WaitForKey();
  front.BeforePointerRead();
  // The three hooks share one counter and are called once each, so a single one swallowed on the
  // way would leave it at 2.
  EXPECT_EQ(inner.calls, 3);
  front.CloseDisplay();
  EXPECT_EQ(inner.closes, 1);
  front.SetHostNote("recording");
  front.SetPersonInput(false);
  front.SetScriptPlays(true);
  EXPECT_EQ(inner.note, "recording");
  EXPECT_FALSE(inner.person);
  EXPECT_TRUE(inner.script);
}

}  // namespace
