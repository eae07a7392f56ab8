// Streams serviced on a virtual clock into a pulled device: what the device plays, frame by
// frame, for the end-of-data rules that scripts cannot reach on their own.

#include "sound/streams.h"

#include "common/script_errors.h"
#include "sound/channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/little_endian.h"
#include "common/sjis.h"
#include "platform/clock.h"
#include "storage/file_access.h"
#include "support/scripted_boxes.h"
#include "support/temp_folder.h"

namespace {

using namespace sorven;
using namespace sorven::sound;

// 16-bit stereo 44,100 Hz frames that are never 0 and differ from file to file.
std::vector<int16_t> pattern(int frames, int salt) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(i % 613 + 1 + salt * 1000));
    samples.push_back(static_cast<int16_t>(-(i % 607 + 1)));
  }
  return samples;
}

void writeWav(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> h;
  auto text = [&h](const char* four) { h.insert(h.end(), four, four + 4); };
  text("RIFF");
  appendLe32(h, static_cast<uint32_t>(36 + samples.size() * 2));
  text("WAVE");
  text("fmt ");
  appendLe32(h, 16);
  appendLe16(h, 1);
  appendLe16(h, 2);
  appendLe32(h, 44100);
  appendLe32(h, 176400);
  appendLe16(h, 4);
  appendLe16(h, 16);
  text("data");
  appendLe32(h, static_cast<uint32_t>(samples.size() * 2));
  for (int16_t s : samples) appendLe16(h, static_cast<uint16_t>(s));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
}

class StreamsTest : public ::testing::Test {
 protected:
  StreamsTest() {
    std::filesystem::create_directories(folder.path / "data");
    files.registerSet("data", false);
  }
  void addFile(const std::string& name, const std::vector<int16_t>& samples) {
    writeWav(folder.path / "data" / name, samples);
    files.releaseSet("data");
    files.registerSet("data", false);
  }
  // Runs the clock for `ms`, in the frame loop's steps, keeping what the device played.
  void runFor(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock.sleepMs(1);
      streams.step();
    }
  }

  sorven::testing::TempFolder folder;
  sorven::testing::ScriptedBoxes boxes;
  storage::FileAccess files{boxes, folder.path, sorven::testing::throwRuntimeEnded};
  platform::VirtualClock clock;
  std::vector<int16_t> played;
  std::vector<std::string> errors;
  SoundStreams streams{{files, clock,
                        [this](platform::AudioPull pull, std::string&) {
                          return std::make_unique<platform::PulledAudioDevice>(
                              platform::AudioFormat{44100, 2}, [this, pull](int16_t* out, size_t frames) {
                                pull(out, frames);
                                played.insert(played.end(), out, out + frames * 2);
                              });
                        },
                        [this](const std::string& text) { errors.push_back(text); }, true}};
};

size_t firstSound(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
                             samples.begin());
}

TEST_F(StreamsTest, ALoopPartWithLoopZeroPlaysOnlyTheFirstFile) {
  std::vector<int16_t> first = pattern(8820, 1);
  addFile("first.wav", first);
  addFile("second.wav", pattern(8820, 2));
  int32_t id = streams.create("first.wav", "second.wav", 1000, 0);
  runFor(1000);
  size_t start = firstSound(played);
  ASSERT_LT(start, played.size());
  ASSERT_GE(played.size(), start + first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), played.begin() + static_cast<ptrdiff_t>(start)));
  EXPECT_TRUE(std::all_of(played.begin() + static_cast<ptrdiff_t>(start + first.size()), played.end(),
                          [](int16_t s) { return s == 0; }));
  EXPECT_EQ(streams.status(id), 0);
}

TEST_F(StreamsTest, AFileThatIsNeitherWavNorOggIsReleasedWithItsBox) {
  std::ofstream(folder.path / "data" / "noise.wav") << "not a sound";
  files.releaseSet("data");
  files.registerSet("data", false);
  int32_t id = streams.create("noise.wav", "", 1000, 1);
  EXPECT_EQ(streams.status(id), 1);
  runFor(300);
  EXPECT_EQ(streams.status(id), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], sjis::fromUtf8("ファイル[noise.wav]が発見できませんでした。"));
}

TEST_F(StreamsTest, PushedSoundJoinsTheMix) {
  ASSERT_TRUE(streams.ensureDevice());
  std::unique_ptr<PushedSound> movie = streams.openPushed({2, 44100, 16});
  ASSERT_TRUE(movie);
  std::vector<int16_t> audio = pattern(4410, 3);
  std::vector<uint8_t> bytes;
  for (int16_t s : audio) appendLe16(bytes, static_cast<uint16_t>(s));
  EXPECT_EQ(movie->push(bytes), bytes.size());
  size_t before = played.size();
  runFor(200);
  ASSERT_GE(played.size(), before + audio.size());
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), played.begin() + static_cast<ptrdiff_t>(before)));
  EXPECT_EQ(movie->framesPlayed(), played.size() / 2 - before / 2);
}

}  // namespace

namespace {

TEST(FastVoice, DropsAndKeepsPiecesCutWhereTheWaveCrossesZeroDownwards) {
  // No downward crossing: pieces of 256, dropped and kept in turn while 512 samples remain.
  std::vector<int16_t> flat(1024);
  for (size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<int16_t>(i);
  std::vector<int16_t> expected(flat.begin() + 256, flat.begin() + 512);
  expected.insert(expected.end(), flat.begin() + 768, flat.end());
  EXPECT_EQ(shortenForFastVoice(flat), expected);

  // Crossings after samples 299 (a drop of 2,000) and 400 (1,000): the larger one cuts, so 300
  // samples go; from there no crossing lies 256…510 ahead, so 256 are kept; 468 remain, fewer
  // than 512, and the rest of the block goes too.
  std::vector<int16_t> wave(1024, 7);
  wave[299] = 1000, wave[300] = -1000;
  wave[400] = 500, wave[401] = -500;
  std::vector<int16_t> kept = shortenForFastVoice(wave);
  EXPECT_EQ(kept, std::vector<int16_t>(wave.begin() + 300, wave.begin() + 556));

  EXPECT_TRUE(shortenForFastVoice(std::vector<int16_t>(511, 1)).empty());
}

}  // namespace

namespace {

TEST(SoundDevice, AFailedDeviceIsReportedOnceAndEverySoundIsThenANoOp) {
  sorven::testing::TempFolder folder;
  sorven::testing::ScriptedBoxes boxes;
  storage::FileAccess files{boxes, folder.path, sorven::testing::throwRuntimeEnded};
  platform::VirtualClock clock;
  std::vector<std::string> shown;
  int attempts = 0;
  SoundStreams streams{{files, clock,
                        [&attempts](platform::AudioPull, std::string& error) -> std::unique_ptr<platform::AudioDevice> {
                          ++attempts;
                          error = "no card";
                          return nullptr;
                        },
                        [&shown](const std::string& text) { shown.push_back(text); }, true}};
  EXPECT_EQ(streams.create("a.wav", "", 1000, 0), 0);
  EXPECT_EQ(streams.create("a.wav", "", 1000, 0), 0);
  EXPECT_FALSE(streams.openPushed({2, 44100, 16}));
  streams.stopAll();
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(shown, std::vector<std::string>{sjis::fromUtf8("DirectSoundのイニシャライズに失敗しました")});
}

// The sound thread on the machine's clock: it opens, fills and releases streams by itself,
// hands its boxes to the script thread, and stop all waits for it.
TEST(SoundThread, ServicesStreamsOnItsOwnThread) {
  sorven::testing::TempFolder folder;
  std::filesystem::create_directories(folder.path / "data");
  writeWav(folder.path / "data" / "tone.wav", pattern(88200, 1));
  sorven::testing::ScriptedBoxes boxes;
  storage::FileAccess files{boxes, folder.path, sorven::testing::throwRuntimeEnded};
  files.registerSet("data", false);
  std::unique_ptr<platform::Clock> clock = platform::makeSystemClock();
  platform::PulledAudioDevice* device = nullptr;
  std::vector<std::string> shown;
  SoundStreams streams{{files, *clock,
                        [&device](platform::AudioPull pull, std::string&) {
                          auto made = std::make_unique<platform::PulledAudioDevice>(platform::AudioFormat{44100, 2},
                                                                                   std::move(pull));
                          device = made.get();
                          return made;
                        },
                        [&shown](const std::string& text) { shown.push_back(text); }, false}};
  int32_t missing = streams.create("gone.wav", "", 1000, 1);
  int32_t tone = streams.create("tone.wav", "", 1000, 1);
  for (int i = 0; i < 300 && streams.status(missing) != 0; ++i) clock->sleepMs(10);
  EXPECT_EQ(streams.status(missing), 0);
  EXPECT_EQ(streams.status(tone), 1);
  streams.step();  // the script thread shows what the sound thread found
  EXPECT_EQ(shown, std::vector<std::string>{sjis::fromUtf8("ファイル[gone.wav]が発見できませんでした。")});

  // The opened stream plays: pull a little of the device's time.
  ASSERT_TRUE(device);
  for (int i = 0; i < 300; ++i) {
    clock->sleepMs(10);
    std::vector<int16_t> frames(2 * 441);
    streams.mixer().mix(frames.data(), 441);
    if (std::any_of(frames.begin(), frames.end(), [](int16_t s) { return s != 0; })) break;
    ASSERT_LT(i, 299) << "the thread never filled the stream";
  }
  streams.stopAll();
  EXPECT_EQ(streams.status(tone), 0);
  streams.shutdown();
}

}  // namespace

namespace {

// Volume 500 is 2,000 × log10(0.5) = −602.06, truncated to −602 hundredths of a decibel:
// 30,000 × 10^(−602 / 2,000) = 15,001.0; set again it becomes −603: 14,983.7, so 14,984.
TEST_F(StreamsTest, TheSameVolumeSetAgainIsHeardOneHundredthLower) {
  addFile("flat.wav", std::vector<int16_t>(2 * 88200, 30000));
  int32_t id = streams.create("flat.wav", "", 1000, 1);
  runFor(150);  // opened and playing
  std::vector<int16_t> heard;
  for (int i = 0; i < 3; ++i) {
    streams.setVolume(id, 500);
    runFor(100);  // the next service applies it
    heard.push_back(played.back());
  }
  EXPECT_EQ(heard, (std::vector<int16_t>{15001, 14984, 15001}));
}

}  // namespace

namespace {

// The player changed the settings: recorded music that has no stream starts again, and the
// effect channels stop once effects may not play.
TEST_F(StreamsTest, SettingsChangedStartsRecordedMusicAndStopsEffectsThatMayNotPlay) {
  addFile("song.wav", pattern(44100, 1));
  addFile("rain.wav", pattern(44100, 2));
  RecordingScriptErrors errors;
  SoundSettings settings;
  settings.playMusic = false;
  SoundChannels channels({streams, files, errors, [&settings] { return settings; }, [] { return false; },
                          [] { return false; }, [this] { return static_cast<int32_t>(clock.nowMs()); }});
  channels.startMusic("song", "", 1, "music");
  channels.startEffect(0, "rain", "", 1);
  runFor(200);
  int32_t first = channels.music.id;
  streams.stop(first);  // as music that ended or failed: the names stay recorded
  runFor(200);
  ASSERT_EQ(streams.status(first), 0);
  settings.playMusic = true;
  settings.playSound = false;
  channels.settingsChanged();
  EXPECT_NE(channels.music.id, first);
  EXPECT_EQ(streams.status(channels.music.id), 1);
  EXPECT_EQ(channels.effects[0].id, 0);
  EXPECT_TRUE(errors.reports.empty());
}

// A settings dialog's music slider: the playing music follows it in place of the setting, with
// the script's own volume kept, and returns to the setting when the dialog closes.
TEST_F(StreamsTest, TheMusicFollowsAPreviewAndReturnsToTheSetting) {
  addFile("flat.wav", std::vector<int16_t>(2 * 88200, 30000));
  RecordingScriptErrors errors;
  SoundSettings settings;
  settings.musicVolume = 1000;
  SoundChannels channels({streams, files, errors, [&settings] { return settings; }, [] { return false; },
                          [] { return false; }, [this] { return static_cast<int32_t>(clock.nowMs()); }});
  channels.startMusic("flat", "", 1, "music");
  runFor(150);
  int16_t atSetting = played.back();
  EXPECT_NEAR(atSetting, 30000, 30);
  channels.previewMusicVolume(500);
  runFor(100);
  EXPECT_NEAR(played.back(), 15000, 30) << "half the volume";
  channels.music.currentVolume = 500;  // as music_vol 500 left it
  channels.previewMusicVolume(1000);
  runFor(100);
  EXPECT_NEAR(played.back(), 15000, 30) << "the script's half of the slider's full volume";
  channels.previewMusicVolume(0);
  runFor(100);
  EXPECT_EQ(played.back(), 0);
  channels.music.currentVolume = 1000;
  channels.endMusicPreview();
  runFor(100);
  EXPECT_NEAR(played.back(), atSetting, 30) << "the setting again";
  EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
