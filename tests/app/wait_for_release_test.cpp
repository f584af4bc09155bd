/*
 * Checks that WaitForRelease polls the pointer until no button is down and only then empties the
 * keyboard. The pointer-read hook acts as the user during the wait, since the call blocks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell_fixture.h"

namespace {

class WaitForReleaseTest : public ShellTest {
 protected:
  // Four codes in all, as the extended key takes two.
  void TypeAhead() {
    Keys().PushChar('x');
    Keys().PushExtended(keycode::kLeft);
    Keys().PushChar(keycode::kEsc);
  }
};

TEST_F(WaitForReleaseTest, KeysAreDroppedOnlyAfterEveryButtonIsUp) {
  for (uint16_t bit : {kLeftButtonBit, kRightButtonBit, kMiddleButtonBit}) {
    SCOPED_TRACE(bit);
    TheApplication.Init();
    backend_.pointer_reads = 0;
    std::vector<int> codes_at_read;
    // Runs before the driver is read: the key pushed at read 2 first counts at read 3, and the
    // release at read 3 is seen by that same read.
    backend_.on_pointer_read = [&](int read) {
      codes_at_read.push_back(Keys().CodesWaiting());
      if (read == 2) Keys().PushChar('k');  // typed while the button is still down
      if (read == 3) TheMouseDriver().HostAllButtonsUp();
    };
    TypeAhead();
    TheMouseDriver().HostButtonDown(bit);
    TheApplication.WaitForRelease();
    EXPECT_EQ(backend_.pointer_reads, 3);
    EXPECT_EQ(codes_at_read, (std::vector<int>{4, 4, 5}));
    EXPECT_EQ(Keys().CodesWaiting(), 0);
    EXPECT_FALSE(KeyAvailable());
    // The hook refers to this pass's locals, so it must go before they do.
    backend_.on_pointer_read = nullptr;
  }
}

TEST_F(WaitForReleaseTest, WithoutAMouseOnlyTheKeyboardIsEmptied) {
  TheMouseDriver().SetPresent(false);
  TheApplication.Init();
  TheMouseDriver().HostButtonDown(kLeftButtonBit);  // a host button the program cannot see
  TypeAhead();
  backend_.pointer_reads = 0;
  TheApplication.WaitForRelease();
  EXPECT_EQ(backend_.pointer_reads, 0);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(WaitForReleaseTest, ReturnsAtOnceWhenNothingIsDownOrWaiting) {
  TheApplication.Init();
  backend_.pointer_reads = 0;
  TheApplication.WaitForRelease();
  EXPECT_EQ(backend_.pointer_reads, 1);
}

}  // namespace
