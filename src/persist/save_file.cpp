/*
 * Turns a Snapshot into the bytes of a save file and back. The header has fixed offsets and holds
 * the sizes of what follows; the parts after it carry no offsets of their own, so encodeSave and
 * decodeSave must go through them in the same order. Decoding checks each of those parts against
 * the bytes left before copying it. Info text and thumbnail can also be read alone, without
 * decoding the rest.
 */
#include "persist/save_file.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "persist/value_pool.h"

namespace sorven::persist {
namespace {

// Header block offsets.
constexpr size_t kDepth = 528, kThumbWidth = 532, kThumbHeight = 536, kGlobalCount = 540, kThreadCount = 544,
                 kStackCount = 548, kPoolSize = 552;
// The fields adjoin: 556 + 256 = 812, and 812 + 256 = 1068, where the looping sounds begin.
// Changing a size here moves what follows and breaks existing files.
constexpr size_t kMusicName = 556, kMusicSecond = 812, kMusicNameSize = 256;
// A stride holds two names of 128 bytes. Four strides from 1068 end at 2092, the music volume.
constexpr size_t kLoopName = 1068, kLoopStride = 256, kLoopNameSize = 128;
constexpr size_t kMusicVolume = 2092, kMusicArgument = 2100, kVoiceVolume = 2124, kLoopVolumes = 2228;
constexpr size_t kConsoleOn = 2332;
constexpr int kMaxDepth = 255;  // frames 0 to 255

// Relies on the target being zeroed already: at most size - 1 bytes are copied, and the zero left
// after them ends the text.
void putText(std::vector<uint8_t>& out, size_t offset, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out.data() + offset, text.data(), n);
}

// Needs at least one frame, since the depth stored is the index of the innermost frame: three
// frames give 2. With no frames the subtraction would wrap. Bytes that belong to no field stay
// zero.
std::vector<uint8_t> encodeHeader(const Snapshot& s) {
  std::vector<uint8_t> h(kHeaderSize, 0);
  std::memcpy(h.data(), kSaveMagic.data(), kSaveMagic.size());
  putText(h, kInfoOffset, kInfoSize, s.info);
  storeLe32(h.data() + kDepth, static_cast<uint32_t>(s.frames.size() - 1));
  // Both sizes are stored as zero when either is unusable, matching encodeSave, which then writes
  // no pixels.
  bool thumbnail = !s.thumbnail.empty();
  storeLe32(h.data() + kThumbWidth, thumbnail ? static_cast<uint32_t>(s.thumbnail.width) : 0);
  storeLe32(h.data() + kThumbHeight, thumbnail ? static_cast<uint32_t>(s.thumbnail.height) : 0);
  storeLe32(h.data() + kGlobalCount, s.globals.count);
  storeLe32(h.data() + kThreadCount, s.threadVariables.count);
  storeLe32(h.data() + kStackCount, s.stack.count);
  storeLe32(h.data() + kPoolSize, static_cast<uint32_t>(s.pool.size()));
  const SaveRecord& r = s.record;
  putText(h, kMusicName, kMusicNameSize, r.musicName);
  putText(h, kMusicSecond, kMusicNameSize, r.musicSecond);
  for (int k = 0; k < kLoopingSoundSlots; ++k) {
    putText(h, kLoopName + k * kLoopStride, kLoopNameSize, r.loops[k].name);
    putText(h, kLoopName + k * kLoopStride + kLoopNameSize, kLoopNameSize, r.loops[k].second);
    storeLe32(h.data() + kLoopVolumes + 4 * k, static_cast<uint32_t>(r.loops[k].volume));
  }
  storeLe32(h.data() + kMusicVolume, static_cast<uint32_t>(r.musicVolume));
  storeLe32(h.data() + kMusicArgument, static_cast<uint32_t>(r.musicArgument));
  storeLe32(h.data() + kVoiceVolume, static_cast<uint32_t>(r.voiceVolume));
  storeLe32(h.data() + kConsoleOn, static_cast<uint32_t>(r.consoleOn));
  // A log longer than its field loses its end; a shorter one is padded with the zeros already
  // there.
  std::copy_n(r.messageLog.begin(), std::min(r.messageLog.size(), kMessageLogSize), h.begin() + kMessageLogOffset);
  return h;
}

// A record is the 128-byte name and ten words, 128 + 10 * 4 = 168 bytes. The order of the words is
// the file format, and decodeFrame picks them out by the same positions. The offset is kept rather
// than a pointer, because resize may move the buffer.
void appendFrame(std::vector<uint8_t>& out, const FrameRecord& f) {
  size_t at = out.size();
  out.resize(at + kFrameRecordSize, 0);
  std::memcpy(out.data() + at, f.object.data(), std::min(f.object.size(), kObjectNameSize - 1));
  uint32_t words[] = {f.position,
                      static_cast<uint32_t>(f.base),
                      static_cast<uint32_t>(f.top),
                      static_cast<uint32_t>(f.discardResult),
                      static_cast<uint32_t>(f.line),
                      f.skipA,
                      f.skipB,
                      f.skipC,
                      f.breakTarget,
                      f.returnTarget};
  for (size_t i = 0; i < std::size(words); ++i) storeLe32(out.data() + at + kObjectNameSize + 4 * i, words[i]);
}

FrameRecord decodeFrame(std::span<const uint8_t> file, size_t at) {
  FrameRecord f;
  f.object = fieldText(file, at, kObjectNameSize);
  auto word = [&](int i) { return loadLe32(file, at + kObjectNameSize + 4 * i); };
  f.position = word(0);
  f.base = static_cast<int32_t>(word(1));
  f.top = static_cast<int32_t>(word(2));
  f.discardResult = static_cast<int32_t>(word(3));
  f.line = static_cast<int32_t>(word(4));
  f.skipA = word(5), f.skipB = word(6), f.skipC = word(7), f.breakTarget = word(8), f.returnTarget = word(9);
  return f;
}

// Reads at fixed offsets without checking, so the caller must have made sure of a whole header.
SaveRecord decodeRecord(std::span<const uint8_t> h) {
  SaveRecord r;
  r.musicName = fieldText(h, kMusicName, kMusicNameSize);
  r.musicSecond = fieldText(h, kMusicSecond, kMusicNameSize);
  for (int k = 0; k < kLoopingSoundSlots; ++k) {
    r.loops[k].name = fieldText(h, kLoopName + k * kLoopStride, kLoopNameSize);
    r.loops[k].second = fieldText(h, kLoopName + k * kLoopStride + kLoopNameSize, kLoopNameSize);
    r.loops[k].volume = static_cast<int32_t>(loadLe32(h, kLoopVolumes + 4 * k));
  }
  r.musicVolume = static_cast<int32_t>(loadLe32(h, kMusicVolume));
  r.musicArgument = static_cast<int32_t>(loadLe32(h, kMusicArgument));
  r.voiceVolume = static_cast<int32_t>(loadLe32(h, kVoiceVolume));
  r.consoleOn = static_cast<int32_t>(loadLe32(h, kConsoleOn));
  // Takes the whole field, so after a load the log is 40000 bytes long, padding included, however
  // short it was when saved.
  r.messageLog.assign(h.begin() + kMessageLogOffset, h.begin() + kMessageLogOffset + kMessageLogSize);
  return r;
}

}  // namespace

// A field without a terminator yields size - 1 bytes, and its last byte is never looked at. A size
// of 0 would wrap, so it must be at least 1.
std::string fieldText(std::span<const uint8_t> file, size_t offset, size_t size) {
  const char* start = reinterpret_cast<const char*>(file.data() + offset);
  return std::string(start, ::strnlen(start, size - 1));
}

bool hasSaveMagic(std::span<const uint8_t> file) {
  return file.size() >= kSaveMagic.size() && std::equal(kSaveMagic.begin(), kSaveMagic.end(), file.begin());
}

// Works on a file cut off after the info field, as it asks for 528 bytes and not the whole header.
std::optional<std::string> saveInfo(std::span<const uint8_t> file) {
  if (!hasSaveMagic(file) || file.size() < kInfoOffset + kInfoSize) return std::nullopt;
  return fieldText(file, kInfoOffset, kInfoSize);
}

std::optional<Thumbnail> saveThumbnail(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize || !hasSaveMagic(file)) return std::nullopt;
  int32_t width = static_cast<int32_t>(loadLe32(file, kThumbWidth));
  int32_t height = static_cast<int32_t>(loadLe32(file, kThumbHeight));
  if (width <= 0 || height <= 0) return std::nullopt;
  // Cannot wrap: both sides are below 2^31, so the product stays below 2^64. A 160 x 120 thumbnail
  // needs 76800 bytes.
  uint64_t size = uint64_t(width) * uint64_t(height) * 4;
  if (size > file.size() - kHeaderSize) return std::nullopt;
  auto pixels = file.subspan(kHeaderSize, static_cast<size_t>(size));
  return Thumbnail{width, height, std::vector<uint8_t>(pixels.begin(), pixels.end())};
}

// With no thumbnail, three frames, ten globals and nothing else, the file has 42336 + 3 * 168 + 10
// * 16 = 43000 bytes. The groups are written as they are, so each count must match its bytes, or
// decodeSave would read the following parts from the wrong place.
std::vector<uint8_t> encodeSave(const Snapshot& s) {
  std::vector<uint8_t> out = encodeHeader(s);
  if (!s.thumbnail.empty()) out.insert(out.end(), s.thumbnail.pixels.begin(), s.thumbnail.pixels.end());
  for (const FrameRecord& f : s.frames) appendFrame(out, f);
  for (const RecordGroup* g : {&s.globals, &s.threadVariables, &s.stack})
    out.insert(out.end(), g->bytes.begin(), g->bytes.end());
  out.insert(out.end(), s.pool.begin(), s.pool.end());
  return out;
}

// Gives a whole snapshot or nothing. Bytes left over after the pool are ignored.
std::optional<Snapshot> decodeSave(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize || !hasSaveMagic(file)) return std::nullopt;
  Snapshot s;
  s.info = fieldText(file, kInfoOffset, kInfoSize);
  s.record = decodeRecord(file);
  int32_t depth = static_cast<int32_t>(loadLe32(file, kDepth));
  int32_t width = static_cast<int32_t>(loadLe32(file, kThumbWidth));
  int32_t height = static_cast<int32_t>(loadLe32(file, kThumbHeight));
  // A depth of 0 still means one frame, so a decoded snapshot is never empty(). The height matters
  // only with a positive width; otherwise no pixels are expected.
  if (depth < 0 || depth > kMaxDepth || width < 0 || (width > 0 && height < 0)) return std::nullopt;
  // Every part must lie within the file; sizes are added in 64 bits, so no count wraps.
  size_t at = kHeaderSize;
  // Hands out the next part and moves on. `at` never passes the end of the file, so the
  // subtraction cannot wrap; a part that is too long leaves `at` where it was.
  auto take = [&](uint64_t size) -> std::optional<std::span<const uint8_t>> {
    if (size > file.size() - at) return std::nullopt;
    std::span<const uint8_t> part = file.subspan(at, static_cast<size_t>(size));
    at += static_cast<size_t>(size);
    return part;
  };
  if (width > 0) {
    auto pixels = take(uint64_t(width) * uint64_t(height) * 4);
    if (!pixels) return std::nullopt;
    s.thumbnail = {width, height, std::vector<uint8_t>(pixels->begin(), pixels->end())};
  }
  auto frames = take(uint64_t(depth + 1) * kFrameRecordSize);
  if (!frames) return std::nullopt;
  for (int d = 0; d <= depth; ++d) s.frames.push_back(decodeFrame(*frames, d * kFrameRecordSize));
  // The two arrays run in parallel, in the order in which encodeSave writes the groups.
  size_t countAt[] = {kGlobalCount, kThreadCount, kStackCount};
  RecordGroup* groups[] = {&s.globals, &s.threadVariables, &s.stack};
  for (int g = 0; g < 3; ++g) {
    uint32_t count = loadLe32(file, countAt[g]);
    auto bytes = take(uint64_t(count) * kRecordSize);
    if (!bytes) return std::nullopt;
    *groups[g] = {count, std::vector<uint8_t>(bytes->begin(), bytes->end())};
  }
  auto pool = take(loadLe32(file, kPoolSize));
  if (!pool) return std::nullopt;
  s.pool.assign(pool->begin(), pool->end());
  return s;
}

}  // namespace sorven::persist
