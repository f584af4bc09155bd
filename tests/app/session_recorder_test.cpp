// The recorder's file on the disk: only whole lines reach it, so a process ended at any
// moment leaves a session that ends with a line end. The player serves the host at every
// call it answers, and a line it cannot deliver ends the replay naming the line.

#include "harness/session/session_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "harness/session/session_player.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

namespace {

std::string OnDisk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SessionRecorder, HandsTheDiskOnlyWholeLines) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("recorder-" + std::to_string(ProcessId()) + ".ses");
  HeadlessBackend backend;
  {
    SessionRecorder recorder(backend, Session{}, false);
    ASSERT_TRUE(recorder.Open(path.string())) << recorder.Error();
    // A pointer that moves at every read: a line each, far more than any buffer holds.
    for (int16_t i = 0; i < 20000; ++i) {
      recorder.BeforePointerRead();
      recorder.AfterPointerRead({0, static_cast<int16_t>(i % 640), static_cast<int16_t>(i % 350)});
      if (i % 97 != 0) continue;
      const std::string text = OnDisk(path);
      ASSERT_TRUE(text.empty() || text.back() == '\n')
          << "after " << i << " reads the file ends inside a line, at byte " << text.size();
    }
    EXPECT_GT(OnDisk(path).size(), 8192u);
    ASSERT_TRUE(recorder.Finish()) << recorder.Error();
  }
  std::istringstream in(OnDisk(path));
  Session back;
  std::string error;
  EXPECT_TRUE(ParseSession(in, back, error)) << error;
  std::filesystem::remove(path);
}

// Counts the host's turns; every input call finds nothing.
class CountingBackend : public HeadlessBackend {
 public:
  void ServeHost() override { ++served; }
  int64_t served = 0;
};

struct Parted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(SessionPlayer, ServesTheHostAndGivesUpOnALineItCannotDeliver) {
  std::istringstream in(
      "evofield-session 1\nseed 0\nmouse 1\n"
      "c e 0 0 0 0000000000000000 00000000 00000000\nend call 999999999999999\n");
  Session session;
  std::string error;
  ASSERT_TRUE(ParseSession(in, session, error)) << error;
  CountingBackend backend;
  SessionPlayer::Hooks hooks;
  hooks.mismatch = [](const std::string& message) { throw Parted(message); };
  hooks.ended = [] { return true; };
  SessionPlayer player(backend, session, false, hooks);
  std::string message;
  int64_t calls = 0;
  try {
    for (; calls <= SessionPlayer::kMostIdleCalls + 1; ++calls) {
      player.BeforeKeyTest();
      player.AfterKeyTest(false);
    }
  } catch (const Parted& parted) {
    message = parted.what();
  }
  EXPECT_EQ(message.rfind("session:5: input call 999999999999999 cannot be delivered", 0), 0u)
      << message;
  EXPECT_EQ(calls, SessionPlayer::kMostIdleCalls);
  EXPECT_EQ(backend.served, calls + 1);
}

}  // namespace
