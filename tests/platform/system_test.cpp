/*
 * Tries the file, file name and clock helpers on the real system. The file tests work in a
 * temporary folder and build their names as UTF-8 strings, with PathOf and NameOf converting to
 * and from filesystem paths. The descriptor helpers are checked against a standard stream that
 * shares the same file.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A folder of the test's own, removed with everything in it.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name goes into the folder name, so tests of this fixture do not share
    // files.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ =
        std::filesystem::temp_directory_path() / (std::string("evofield-system-") + test->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Name(const std::string& leaf) const { return NameOf(folder_) + "/" + leaf; }
  std::filesystem::path folder_;
};

TEST_F(SystemTest, ReadsAtAnOffsetWithoutMovingAndCutsTheFile) {
  std::FILE* file = std::fopen(Name("lines.txt").c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  const std::string text = "first line\nsecond\nthird, not ended";
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  // The helpers work below the stream's buffer; without the flush they might not see the text yet.
  ASSERT_EQ(std::fflush(file), 0);
  const int fd = fileno(file);

  int64_t size = 0;
  ASSERT_TRUE(RegularFileSize(fd, size));
  EXPECT_EQ(size, static_cast<int64_t>(text.size()));
  char part[6] = {};
  // "first line" and its newline take 11 bytes, so offset 11 is where "second" begins.
  ASSERT_TRUE(ReadFileAt(fd, part, 6, 11));
  EXPECT_EQ(std::string(part, 6), "second");
  // Only 3 of the 6 bytes exist there, and a partial read counts as failure.
  EXPECT_FALSE(ReadFileAt(fd, part, 6, size - 3)) << "past the end";
  EXPECT_EQ(std::ftell(file), static_cast<long>(text.size())) << "the position moved";

  // Keeps the first two lines: 11 bytes plus 7.
  ASSERT_TRUE(TruncateFile(fd, 18));
  ASSERT_TRUE(RegularFileSize(fd, size));
  EXPECT_EQ(size, 18);
  std::fclose(file);
  std::ifstream back(PathOf(Name("lines.txt")), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "first line\nsecond\n");
}

TEST_F(SystemTest, FileNamesAreUtf8BothWays) {
  const std::string leaf = "Grüße-Ω-日本.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // folder is listed.
  std::ofstream(PathOf(Name(leaf))) << "x";
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_EQ(NameOf(entry.path().filename()), leaf);
    ++found;
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(NameOf(PathOf(Name(leaf))), Name(leaf));
}

TEST_F(SystemTest, AFolderOpenedAsAFileIsNamedAsSuch) {
  errno = 0;
  std::FILE* file = std::fopen(NameOf(folder_).c_str(), "wb");
  ASSERT_EQ(file, nullptr);
  // The expected text is that of EISDIR, although the errno fopen leaves for a folder differs
  // between systems.
  EXPECT_EQ(OpenFailure(NameOf(folder_), errno), std::strerror(EISDIR));
  EXPECT_EQ(OpenFailure(Name("nothing-here"), ENOENT), std::strerror(ENOENT));
}

TEST(HostLocalTime, GivesTheFieldsOfTheLocalTime) {
  std::tm local{};
  // This is midnight UTC on 1 January 1971; west of Greenwich it is still 1970.
  ASSERT_TRUE(LocalTime(86400 * 365, local));
  EXPECT_TRUE(local.tm_year == 70 || local.tm_year == 71) << local.tm_year;  // 1971 less a zone
  EXPECT_GE(local.tm_hour, 0);
  EXPECT_LE(local.tm_hour, 23);
}

}  // namespace
