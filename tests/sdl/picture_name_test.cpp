#include "platform/sdl/picture_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/system.h"

namespace {

// The stamp the name starts with, as the local time of the machine running the test shows it.
std::string Stem(std::time_t now) {
  std::tm local{};
  EXPECT_TRUE(LocalTime(now, local));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return "evofield-" + std::string(stamp);
}

TEST(PictureName, ASecondPictureInTheSameSecondGetsANameOfItsOwn) {
  const std::time_t now = 1798200000;
  const std::string stem = Stem(now);
  struct Case {
    std::set<std::string> taken;
    std::string extension, expected;
  };
  const Case cases[] = {
      {{}, "png", stem + ".png"},
      {{stem + ".gif"}, "png", stem + ".png"},  // a movie of that second leaves the picture be
      {{stem + ".png"}, "png", stem + "-2.png"},
      {{stem + ".png", stem + "-2.png"}, "png", stem + "-3.png"},
      {{stem + ".gif"}, "gif", stem + "-2.gif"},
  };
  for (const Case& c : cases) {
    const auto taken = [&](const std::string& name) { return c.taken.count(name) > 0; };
    EXPECT_EQ(PictureName(now, c.extension, taken), c.expected) << c.taken.size();
  }
}

}  // namespace
