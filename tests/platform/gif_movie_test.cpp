/*
 * Writes movies from framebuffer pages and reads them back with giflib, so what is checked is what
 * a decoder sees and not the writer's own idea of it. Movie turns a list of pages into the bytes
 * of a file; Decode parses those and replays the pictures one over another on a screen of its own.
 * The tests then compare header, palette, rectangles, delays and replayed screens with the pages
 * that went in. Adding pages has to come before finishing, which closes the movie.
 */
#include "platform/gif/gif_movie.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace {

// A movie read back with giflib's decoder: each picture's place, delay and pixels, and the
// page as shown after each.
struct Picture {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;
  int disposal = 0;
  std::vector<uint8_t> shown;  // the whole screen after this picture
};

struct Decoded {
  int width = 0, height = 0;
  bool gif89 = false;
  bool loops = false;
  std::vector<Rgb> palette;
  std::vector<Picture> pictures;
};

// Position in a string it only borrows, which has to outlive the decoding.
struct Reader {
  const std::string* bytes;
  size_t at = 0;
};

// The read callback given to giflib, which finds its Reader in UserData. Near the end it hands
// over fewer bytes than asked for, then 0, and giflib takes a short count as a failed read.
int ReadIn(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

Decoded Decode(const std::string& bytes) {
  Decoded d;
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadIn, &error);
  // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns one; the null case leaves by hand below.
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return d;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  d.gif89 = bytes.compare(0, 6, "GIF89a") == 0;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      d.palette.push_back({c.Red, c.Green, c.Blue});
    }
  }
  std::vector<uint8_t> screen(static_cast<size_t>(d.width) * d.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        // The loop count sits in the sub-block after the one with the name: a 1, then the count in
        // two bytes, low byte first. A count of 0 means repeat for ever, and only that is accepted
        // as looping.
        d.loops = e + 1 < image.ExtensionBlockCount &&
                  image.ExtensionBlocks[e + 1].Function == CONTINUE_EXT_FUNC_CODE &&
                  image.ExtensionBlocks[e + 1].Bytes[0] == 1 &&
                  image.ExtensionBlocks[e + 1].Bytes[1] == 0 &&
                  image.ExtensionBlocks[e + 1].Bytes[2] == 0;
      }
    }
    GraphicsControlBlock control{};
    // This call fails for a picture without a graphics control block, so each picture has to carry
    // its own delay and disposal.
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    Picture p;
    p.left = image.ImageDesc.Left;
    p.top = image.ImageDesc.Top;
    p.width = image.ImageDesc.Width;
    p.height = image.ImageDesc.Height;
    p.delay = control.DelayTime;
    p.disposal = control.DisposalMode;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        // Only the picture's rectangle is overwritten and the rest keeps the earlier pictures,
        // which is how a viewer shows frames with the disposal DISPOSE_DO_NOT.
        screen[static_cast<size_t>(p.top + y) * d.width + p.left + x] =
            image.RasterBits[static_cast<size_t>(y) * p.width + x];
      }
    }
    // A copy, since the next picture paints on the same screen.
    p.shown = screen;
    d.pictures.push_back(std::move(p));
  }
  // Closing frees the saved images and the colour map, so everything needed has been copied out by
  // now.
  DGifCloseFile(gif, &error);
  return d;
}

// The pages are borrowed pointers, so the same page can be listed many times without being copied.
std::string Movie(const std::vector<const PagePixels*>& pages, int64_t every = 1, int scale = 1) {
  GifMovie movie(every, scale);
  for (const PagePixels* page : pages) EXPECT_TRUE(movie.Add(*page)) << movie.Error();
  std::string bytes;
  EXPECT_TRUE(movie.Finish(bytes)) << movie.Error();
  return bytes;
}

std::vector<uint8_t> Whole(const PagePixels& page) {
  return {page.begin(), page.end()};
}

class GifMovieTest : public ::testing::Test {
 protected:
  // Page a_ is a pattern in which neighbouring pixels differ. b_ differs from it in three pixels,
  // at 100,50, 300,200 and 250,120; flipping bits with a non-zero value guarantees a change, and
  // values stay below 16.
  void SetUp() override {
    a_ = std::make_unique<PagePixels>();
    b_ = std::make_unique<PagePixels>();
    for (size_t i = 0; i < a_->size(); ++i) (*a_)[i] = static_cast<uint8_t>(i * 7 % 16);
    *b_ = *a_;
    (*b_)[50 * kScreenWidth + 100] ^= 1;
    (*b_)[200 * kScreenWidth + 300] ^= 3;
    (*b_)[120 * kScreenWidth + 250] ^= 5;
  }
  std::unique_ptr<PagePixels> a_, b_;
};

TEST_F(GifMovieTest, OpensAsALoopingGif89OfThePaletteAndPage) {
  const Decoded d = Decode(Movie({a_.get()}));
  EXPECT_TRUE(d.gif89);
  EXPECT_TRUE(d.loops);
  EXPECT_EQ(d.width, kScreenWidth);
  EXPECT_EQ(d.height, kScreenHeight);
  ASSERT_EQ(d.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d.palette[i].r, kPalette[i].r);
    EXPECT_EQ(d.palette[i].g, kPalette[i].g);
    EXPECT_EQ(d.palette[i].b, kPalette[i].b);
  }
  ASSERT_EQ(d.pictures.size(), 1u);
  EXPECT_EQ(d.pictures[0].width, kScreenWidth);
  EXPECT_EQ(d.pictures[0].height, kScreenHeight);
  EXPECT_EQ(d.pictures[0].disposal, DISPOSE_DO_NOT);
  EXPECT_EQ(d.pictures[0].shown, Whole(*a_));
}

TEST_F(GifMovieTest, StoresOnlyTheChangedRectangle) {
  // The four pages give the whole first picture, a change, a repeat and the change undone.
  const Decoded d = Decode(Movie({a_.get(), b_.get(), b_.get(), a_.get()}));
  ASSERT_EQ(d.pictures.size(), 4u);
  const Picture& changed = d.pictures[1];
  // The rectangle spans the outermost changed pixels, both ends included: 300 - 100 + 1 = 201 wide
  // and 200 - 50 + 1 = 151 high. The third pixel lies inside and does not widen it.
  EXPECT_EQ(changed.left, 100);
  EXPECT_EQ(changed.top, 50);
  EXPECT_EQ(changed.width, 201);
  EXPECT_EQ(changed.height, 151);
  EXPECT_EQ(changed.shown, Whole(*b_));
  // The same page again: one pixel as it was, so the picture still takes its time.
  EXPECT_EQ(d.pictures[2].width * d.pictures[2].height, 1);
  EXPECT_EQ(d.pictures[2].shown, Whole(*b_));
  EXPECT_EQ(d.pictures[3].shown, Whole(*a_));
}

TEST_F(GifMovieTest, DoubledPixelsAtScaleTwo) {
  const Decoded d = Decode(Movie({a_.get(), b_.get()}, 1, 2));
  EXPECT_EQ(d.width, 2 * kScreenWidth);
  EXPECT_EQ(d.height, 2 * kScreenHeight);
  ASSERT_EQ(d.pictures.size(), 2u);
  // Position and size are those of the unscaled rectangle doubled: 100,50 becomes 200,100 and 201
  // by 151 becomes 402 by 302.
  EXPECT_EQ(d.pictures[1].left, 200);
  EXPECT_EQ(d.pictures[1].top, 100);
  EXPECT_EQ(d.pictures[1].width, 402);
  EXPECT_EQ(d.pictures[1].height, 302);
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      ASSERT_EQ(d.pictures[1].shown[static_cast<size_t>(y) * d.width + x],
                (*b_)[static_cast<size_t>(y / 2) * kScreenWidth + x / 2])
          << x << "," << y;
    }
  }
}

// 1193182 / 65536 frames a second: the delays in centiseconds add up to the nearest
// centisecond of the time shown, after every picture.
TEST_F(GifMovieTest, DelaysKeepTheProgramsPace) {
  struct Case {
    int64_t every;
    int pictures;
    int shortest, longest;
  };
  // One frame lasts about 5.49 centiseconds, so single frames take 5 or 6, three take 16 or 17 and
  // ten take 54 or 55. The largest step allowed still gives a delay under 65535, the most that the
  // 16-bit field of a GIF holds.
  for (const Case c : {Case{1, 400, 5, 6}, Case{10, 50, 54, 55}, Case{3, 100, 16, 17},
                       Case{GifMovie::kMaxFramesPerPicture, 3, 54925, 54926}}) {
    std::vector<const PagePixels*> pages(static_cast<size_t>(c.pictures), a_.get());
    const Decoded d = Decode(Movie(pages, c.every));
    ASSERT_EQ(d.pictures.size(), static_cast<size_t>(c.pictures));
    int64_t total = 0;
    for (int i = 0; i < c.pictures; ++i) {
      const int delay = d.pictures[static_cast<size_t>(i)].delay;
      EXPECT_GE(delay, c.shortest) << c.every;
      EXPECT_LE(delay, c.longest) << c.every;
      total += delay;
      const int64_t frames = (i + 1) * c.every;
      // 6553600 is 100 times 65536, and 596591 is half the divisor, which rounds to the nearest.
      // With one frame per picture the totals run 5, 11 (from 5.49 and 10.99), so the delays are 5
      // and then 6. Checking the running total keeps rounding errors from piling up over a long
      // movie.
      EXPECT_EQ(total, (frames * 6553600 + 596591) / 1193182) << c.every << " picture " << i;
    }
  }
}

// Readers refuse a GIF without a picture: there is no such movie.
TEST_F(GifMovieTest, AMovieWithoutPicturesIsRefused) {
  // Finish has to report failure and leave the output string empty, so a caller has no half-made
  // file to write.
  GifMovie movie(1, 1);
  std::string bytes;
  EXPECT_FALSE(movie.Finish(bytes));
  EXPECT_EQ(movie.Error(), "no frame was captured");
  EXPECT_TRUE(bytes.empty());
}

TEST_F(GifMovieTest, NothingIsAddedOnceFinished) {
  GifMovie movie(1, 1);
  ASSERT_TRUE(movie.Add(*a_));
  std::string bytes;
  ASSERT_TRUE(movie.Finish(bytes));
  // After a successful Finish, both another page and a second Finish are turned down.
  EXPECT_FALSE(movie.Add(*a_));
  std::string again;
  EXPECT_FALSE(movie.Finish(again));
}

}  // namespace
