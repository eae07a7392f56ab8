// The decoder over movies the ffmpeg tool makes: the frame shown at a time, the tone, seeking,
// archive members and damaged files.

#include "movie/movie_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "support/temp_folder.h"
#include "support/test_movies.h"

namespace sorven::movie {
namespace {

namespace fs = std::filesystem;
using testing::kMovieFrameMs;
using testing::MovieKind;

std::unique_ptr<storage::ResourceStream> streamOver(const fs::path& file, uint64_t origin = 0, uint64_t size = 0) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return nullptr;
  if (size == 0) size = fs::file_size(file) - origin;
  std::fseek(f, static_cast<long>(origin), SEEK_SET);
  return std::make_unique<storage::ResourceStream>(f, origin, size);
}

std::unique_ptr<MovieDecoder> openFile(const fs::path& file, std::string* why = nullptr) {
  std::string error;
  auto decoder = MovieDecoder::open(streamOver(file), error);
  if (why) *why = error;
  return decoder;
}

// The frame number shown, read from the top half; -1 when the colours are not the test movie's
// (the right way up, both halves showing one frame).
int shownFrame(MovieDecoder& decoder) {
  auto page = graphics::makePage(decoder.width(), decoder.height(), 32);
  if (!decoder.copyFrameTo(*page)) return -1;
  const uint8_t* top = page->row(12) + 32 * 4;
  const uint8_t* bottom = page->row(36) + 32 * 4;
  bool colours = top[0] > 160 && top[1] < 40 && bottom[1] > 160 && bottom[0] < 40;
  bool oneFrame = std::abs(top[2] - bottom[2]) <= 6;
  return colours && oneFrame ? testing::movieFrameOf(top) : -1;
}

// The tone's frequency over `left`, from its rises through +1000 (the tone's peak is 1/8 of full
// scale; the gap to -1000 rides over the codecs' noise about zero).
double toneHz(std::span<const int16_t> left) {
  int rises = 0;
  bool low = false;
  for (int16_t sample : left) {
    if (sample < -1000) low = true;
    if (low && sample > 1000) ++rises, low = false;
  }
  return rises / (static_cast<double>(left.size()) / kAudioRate);
}

class EachMovieKind : public ::testing::TestWithParam<MovieKind> {
 protected:
  void SetUp() override {
    SORVEN_REQUIRE_FFMPEG();
    file = folder.path / GetParam().file;
    ASSERT_TRUE(testing::makeTestMovie(file, GetParam()));
  }
  testing::TempFolder folder;
  fs::path file;
};

TEST_P(EachMovieKind, ShowsTheFrameOfEachTimeAndPlaysTheTone) {
  auto decoder = openFile(file);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->width(), 64);
  EXPECT_EQ(decoder->height(), 48);
  EXPECT_TRUE(decoder->hasAudio());
  std::vector<int16_t> left;
  decoder->setAudioSink([&](std::span<const int16_t> pcm) {
    for (size_t i = 0; i < pcm.size(); i += 2) left.push_back(pcm[i]);
  });
  for (int ms : {0, 39, 40, 100, 500, 999, 1000, 1500, 1960}) {
    decoder->advanceTo(ms);
    EXPECT_EQ(shownFrame(*decoder), ms / kMovieFrameMs) << "at " << ms << " ms";
    // The sound is there by the time its picture is, whatever the container's interleaving.
    EXPECT_GE(left.size() * 1000 / kAudioRate, static_cast<size_t>(ms)) << "sound at " << ms << " ms";
  }
  decoder->advanceTo(60'000);
  EXPECT_EQ(shownFrame(*decoder), testing::kMovieFrames - 1);
  EXPECT_TRUE(decoder->videoEnded());
  EXPECT_NEAR(decoder->endMs(), 2000, 60);

  // Most of the two seconds of the tone came out with the picture (the audio may run a packet
  // behind).
  ASSERT_GT(left.size(), 44100u * 3 / 2);
  EXPECT_NEAR(toneHz(left), testing::kMovieToneHz, 10);
}

TEST_P(EachMovieKind, SeeksBackToTheStartAndIntoTheMiddle) {
  auto decoder = openFile(file);
  ASSERT_TRUE(decoder);
  decoder->advanceTo(60'000);
  ASSERT_TRUE(decoder->seek(0));
  decoder->advanceTo(0);
  EXPECT_EQ(shownFrame(*decoder), 0);
  decoder->advanceTo(400);
  EXPECT_EQ(shownFrame(*decoder), 10);
  ASSERT_TRUE(decoder->seek(1000));
  decoder->advanceTo(1000);
  EXPECT_EQ(shownFrame(*decoder), 25);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachMovieKind, ::testing::ValuesIn(testing::movieKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

class DecoderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVEN_REQUIRE_FFMPEG();
    // Without sound the bytes of the file follow the frames, so half the file is about half
    // the movie.
    movie = folder.path / "op.mpg";
    ASSERT_TRUE(testing::makeTestMovie(movie, {"Mpeg1Silent", "op.mpg", "-c:v mpeg1video -q:v 2 -an -f mpeg"}));
    std::ifstream in(movie, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  fs::path write(const std::string& name, const std::string& content) {
    fs::path file = folder.path / name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  testing::TempFolder folder;
  fs::path movie;
  std::string bytes;
};

// A member of an archive: the stream starts at the member and ends where it ends, though the
// file goes on; another copy of the movie after it must not be read as more frames.
TEST_F(DecoderFiles, ReadsAMemberInsideALargerFile) {
  fs::path archive = write("data.arc", std::string(1000, 'x') + bytes + bytes);
  std::string error;
  auto decoder = MovieDecoder::open(streamOver(archive, 1000, bytes.size()), error);
  ASSERT_TRUE(decoder) << error;
  int last = -1;
  std::string seen;
  for (int ms = 0; ms < 5000; ms += 20) {
    decoder->advanceTo(ms);
    int frame = shownFrame(*decoder);
    if (frame != last) seen += " " + std::to_string(frame);
    EXPECT_GE(frame, last) << "at " << ms << " ms, after" << seen;
    last = frame;
  }
  EXPECT_EQ(last, testing::kMovieFrames - 1);
  EXPECT_NEAR(decoder->endMs(), 2000, 60);
}

TEST_F(DecoderFiles, ACutFileEndsAtItsLastGoodFrame) {
  auto decoder = openFile(write("cut.mpg", bytes.substr(0, bytes.size() / 2)));
  ASSERT_TRUE(decoder);
  decoder->advanceTo(200);
  EXPECT_EQ(shownFrame(*decoder), 5);
  decoder->advanceTo(60'000);
  EXPECT_TRUE(decoder->videoEnded());
  int last = shownFrame(*decoder);
  EXPECT_GT(last, 5);
  EXPECT_LT(last, testing::kMovieFrames - 5);
  EXPECT_EQ(decoder->endMs(), decoder->frameMs() + kMovieFrameMs);
}

TEST_F(DecoderFiles, GarbageInTheMiddleNeitherCrashesNorRunsOn) {
  std::string damaged = bytes;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 4000 && i < damaged.size(); ++i)
    damaged[i] = static_cast<char>(i * 7919);
  auto decoder = openFile(write("damaged.mpg", damaged));
  ASSERT_TRUE(decoder);
  decoder->advanceTo(200);
  EXPECT_EQ(shownFrame(*decoder), 5);
  decoder->advanceTo(60'000);
  EXPECT_TRUE(decoder->videoEnded());
  EXPECT_LE(decoder->endMs(), 2100);
}

// Transport streams joined end to end: the second one's sound is mono at 22.05 kHz, so the
// sound changes its channels and rate mid-stream and the converter must follow.
TEST_F(DecoderFiles, SoundThatChangesItsFormatMidStreamStaysInTune) {
  fs::path stereo = folder.path / "a.ts", mono = folder.path / "b.ts";
  ASSERT_TRUE(testing::makeTestMovie(stereo, {"TsStereo", "a.ts", "-c:v mpeg1video -q:v 2 -c:a mp2 -f mpegts"}));
  ASSERT_TRUE(testing::makeTestMovie(mono, {"TsMono", "b.ts", "-c:v mpeg1video -q:v 2 -c:a mp2 -ac 1 -ar 22050 -f mpegts"}));
  std::ifstream a(stereo, std::ios::binary), b(mono, std::ios::binary);
  std::string joined(std::istreambuf_iterator<char>(a), {});
  joined.append(std::istreambuf_iterator<char>(b), {});
  auto decoder = openFile(write("joined.ts", joined));
  ASSERT_TRUE(decoder);
  std::vector<int16_t> left;
  decoder->setAudioSink([&](std::span<const int16_t> pcm) {
    for (size_t i = 0; i < pcm.size(); i += 2) left.push_back(pcm[i]);
  });
  decoder->advanceTo(60'000);
  ASSERT_GT(left.size(), 44100u * 7 / 2);  // most of four seconds
  EXPECT_NEAR(toneHz(std::span(left).first(44100)), testing::kMovieToneHz, 10);
  EXPECT_NEAR(toneHz(std::span(left).last(44100)), testing::kMovieToneHz, 10);
}

TEST_F(DecoderFiles, WhatIsNoMovieDoesNotOpen) {
  for (std::string content : {std::string(), std::string("not a movie at all"), std::string(5000, '\0')}) {
    std::string why;
    EXPECT_FALSE(openFile(write("bad.mpg", content), &why)) << content.size();
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace sorven::movie
