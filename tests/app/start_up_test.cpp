#include <gtest/gtest.h>
#include <unistd.h>

#include "shell_fixture.h"
#include "sim/world.h"
#include "tests/under_qemu.h"

namespace {

// The start-up messages go to standard output; the death test's matcher reads standard
// error, so the child points the one at the other before it starts.
void InitWith(bool driver, bool display) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  HeadlessBackend backend;
  backend.SetDriverAvailable(driver);
  backend.SetDisplayAvailable(display);
  InstallBackend(&backend);
  TheApplication.Init();
}

using StartUpDeathTest = ShellTest;

TEST_F(StartUpDeathTest, FailedDriverRegistrationEndsWithCodeOne) {
  if (kUnderQemu) GTEST_SKIP() << kNoDeathTestUnderQemu;
  EXPECT_EXIT(InitWith(false, true), ::testing::ExitedWithCode(1),
              "^Error registering driver: Graphics hardware not detected\n$");
}

TEST_F(StartUpDeathTest, MissingDisplayEndsWithAFailureCode) {
  if (kUnderQemu) GTEST_SKIP() << kNoDeathTestUnderQemu;
  EXPECT_EXIT(InitWith(true, false), ::testing::ExitedWithCode(1),
              "^Graphics error:Graphics hardware not detected\n$");
}

TEST_F(ShellTest, SuccessfulStartUpConfinesThePointerToThePanel) {
  TheApplication.Init();
  EXPECT_EQ(TheMouseDriver().MinX(), 480);
  EXPECT_EQ(TheMouseDriver().MaxX(), 640);
  EXPECT_EQ(TheMouseDriver().MinY(), 0);
  EXPECT_EQ(TheMouseDriver().MaxY(), 350);
  EXPECT_EQ(TheMouseDriver().X(), 560);
  EXPECT_EQ(TheMouseDriver().Y(), 170);
  EXPECT_EQ(TheWorld.HeapMark.top, HeapTop());
}

}  // namespace
