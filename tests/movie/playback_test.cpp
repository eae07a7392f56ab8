// A playback's picture follows the sound heard once the two drift apart by more than the slack,
// and each loop pass opens a stream of its own.

#include "movie/movie_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/temp_folder.h"
#include "support/test_movies.h"

namespace sorven::movie {
namespace {

namespace fs = std::filesystem;

// Sound heard as the test says; counts what was written.
struct HeardAudio final : MovieAudio {
  explicit HeardAudio(std::optional<int64_t>& heard) : heard(heard) {}
  void write(std::span<const int16_t> pcm) override { written += pcm.size(); }
  std::optional<int64_t> heardMs() const override { return heard; }
  std::optional<int64_t>& heard;
  size_t written = 0;
};

class PlaybackSync : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVEN_REQUIRE_FFMPEG();
    file = folder.path / "op.mpg";
    ASSERT_TRUE(testing::makeTestMovie(file, testing::movieKinds()[0]));
  }
  std::unique_ptr<MovieDecoder> decoder() {
    std::string error;
    return MovieDecoder::open(
        std::make_unique<storage::ResourceStream>(std::fopen(file.c_str(), "rb"), 0, fs::file_size(file)), error);
  }
  int frameOf(Playback& playback) {
    auto page = graphics::makePage(64, 48, 32);
    playback.decoder().copyFrameTo(*page);
    return testing::movieFrameOf(page->row(12) + 32 * 4);
  }
  testing::TempFolder folder;
  fs::path file;
  std::optional<int64_t> heard;
  int opened = 0;
  Playback::AudioOpener opener() {
    return [this] {
      ++opened;
      return std::make_unique<HeardAudio>(heard);
    };
  }
};

TEST_F(PlaybackSync, ThePictureFollowsTheSoundBeyondTheSlack) {
  Playback playback(decoder(), 0, -1, false, 1000, opener());
  heard = 500 - Playback::kSyncSlackMs + 10;  // within the slack: the clock stands
  ASSERT_TRUE(playback.advance(1500));
  EXPECT_EQ(frameOf(playback), 12);
  heard = 700;  // the device fell 300 ms behind the clock: the picture waits for it
  ASSERT_TRUE(playback.advance(2000));
  EXPECT_EQ(frameOf(playback), 17);
  heard = std::nullopt;  // the sound ran dry: the clock goes on from where the sound was
  ASSERT_TRUE(playback.advance(2200));
  EXPECT_EQ(frameOf(playback), 22);
}

TEST_F(PlaybackSync, EachLoopPassOpensItsOwnSoundStream) {
  Playback playback(decoder(), 1000, 1400, true, 0, opener());
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(playback.advance(200));
  ASSERT_TRUE(playback.advance(450));  // past the range: the pass starts again
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(frameOf(playback), 25);
}

}  // namespace
}  // namespace sorven::movie
