#pragma once
// The save file: a fixed header block (magic, info text, counts, the sound and text state),
// the thumbnail, the main thread's call frames, the variable and stack records and their value
// pool. All words are 32-bit little-endian, texts zero-terminated Shift-JIS in fixed fields.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::persist {

inline constexpr std::string_view kSaveMagic{"SorvenSavV1.105\0", 16};
inline constexpr size_t kHeaderSize = 42336;  // read and written whole
inline constexpr size_t kInfoOffset = 16;
inline constexpr size_t kInfoSize = 512;  // 511 bytes of text and a zero
inline constexpr size_t kFrameRecordSize = 168;
inline constexpr size_t kObjectNameSize = 128;
inline constexpr size_t kMessageLogOffset = 2336;
inline constexpr size_t kMessageLogSize = 40000;
inline constexpr int kLoopingSoundSlots = 4;

// A looping sound as a save keeps it: its file names as given, and its volume.
struct SavedSound {
  std::string name, second;
  int32_t volume = 0;
};

// The state of other subsystems that a save holds: the sound fills the music and looping sounds,
// the text the console state and the message log. Each writes its part when a snapshot is taken
// and reads it back after a load.
struct SaveRecord {
  std::string musicName, musicSecond;  // empty: no music played
  int32_t musicVolume = 0;
  int32_t musicArgument = 0;  // the third argument of the music call that started it
  int32_t voiceVolume = 0;    // written, not used when loading
  std::array<SavedSound, kLoopingSoundSlots> loops;
  int32_t consoleOn = 0;
  std::vector<uint8_t> messageLog;  // the message log as held in memory, at most 40000 bytes
};

// One call frame: the object holding its code and the positions relative to that code.
struct FrameRecord {
  std::string object;  // normalised object name, at most 127 bytes
  uint32_t position = 0;
  int32_t base = 0, top = 0, discardResult = 0, line = 0;
  uint32_t skipA = 0, skipB = 0, skipC = 0, breakTarget = 0, returnTarget = 0;  // 0: unset
};

// Thumbnail pixels, rows top to bottom, each blue, green, red and an unused byte.
struct Thumbnail {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A record group: `count` 16-byte records.
struct RecordGroup {
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
};

// The game state a save point took, or a save file read back.
struct Snapshot {
  std::string info;  // at most 511 bytes
  Thumbnail thumbnail;
  std::vector<FrameRecord> frames;  // outermost first; empty: no snapshot
  RecordGroup globals, threadVariables, stack;
  std::vector<uint8_t> pool;  // shared by the three groups
  SaveRecord record;
  bool empty() const { return frames.empty(); }
};

std::vector<uint8_t> encodeSave(const Snapshot& snapshot);
// The snapshot in `file`, checked as a file: the magic, every count and size within the file.
// Names and positions are checked when the frames are rebuilt.
std::optional<Snapshot> decodeSave(std::span<const uint8_t> file);

bool hasSaveMagic(std::span<const uint8_t> file);
// The info text of a file with the save magic; nothing otherwise.
std::optional<std::string> saveInfo(std::span<const uint8_t> file);
// The thumbnail of a file with the save magic, when it has one and the file holds it whole.
std::optional<Thumbnail> saveThumbnail(std::span<const uint8_t> file);
// The text of a zero-terminated field of `size` bytes at `offset` (the file holds it whole).
std::string fieldText(std::span<const uint8_t> file, size_t offset, size_t size);

}  // namespace sorven::persist
