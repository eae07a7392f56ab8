/*
 * Converts between the bytes of a save file and a plain LayoutSave. A fixed header of 42336 bytes
 * holds the counts and sizes of what follows it: thumbnail, frames, globals, threads, stack
 * records and pool, in that order with no gaps. readLayout walks that tail with one running
 * offset, so a wrong size early on shifts everything after it, and writeLayout must append in the
 * same order. The pool helpers build the bytes of LayoutSave::pool before it is written.
 */
#pragma once
// A save file reader and writer of the tests' own, written from the byte layout alone (offsets
// spelled out, nothing shared with the runtime's reader), to check the runtime's files against
// and to make files the runtime must load.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorven::persist::test {

// Takes 168 bytes in the file: 128 for the zero-padded object name, then ten 32-bit words in the
// order of the fields here (128 + 10 * 4).
struct LayoutFrame {
  std::string object;
  uint32_t position = 0;
  int32_t base = 0, top = 0, discard = 0, line = 0;
  uint32_t skip[3] = {0, 0, 0};
  uint32_t breakTarget = 0, returnTarget = 0;
};

// Four little-endian words, 16 bytes, in this order.
struct LayoutRecord {
  uint32_t id = 0, type = 0, offset = 0, value = 0;
};

struct LayoutSave {
  std::string info;
  // `depth` is the index of the last frame, one less than their number. It is filled on reading;
  // writeLayout ignores it and counts `frames`.
  int32_t depth = 0, width = 0, height = 0;
  std::string music[2];
  std::string loops[4][2];
  int32_t musicVolume = 0, musicArgument = 0, voiceVolume = 0, loopVolume[4] = {0, 0, 0, 0}, consoleOn = 0;
  // Fills the header from offset 2336 to its end at 42336, hence exactly 40000 bytes.
  std::vector<uint8_t> messageLog = std::vector<uint8_t>(40000, 0);
  std::vector<uint8_t> thumbnail;
  std::vector<LayoutFrame> frames;
  std::vector<LayoutRecord> globals, threads, stack;
  std::vector<uint8_t> pool;
};

// Bytes 60 A5 00 00 (hex) give 0xA560, which is 42336. The top byte is cast before its shift
// because, as an int, a value of 0x80 or more would be shifted into the sign bit.
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("le32");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Does not grow the vector: the caller must have sized it to at least at + 4.
inline void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Stops at the first zero or after `size` bytes, so a field filled to its end needs no terminator.
// at() throws if the field runs past the data.
inline std::string zeroText(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string s;
  for (size_t i = at; i < at + size && b.at(i) != 0; ++i) s.push_back(static_cast<char>(b[i]));
  return s;
}
// Writes no terminator and checks no length. It relies on a zero-filled buffer and on a text
// shorter than its field; a longer one would run into the next field.
inline void putText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  std::memcpy(b.data() + at, s.data(), s.size());
}

inline LayoutSave readLayout(const std::vector<uint8_t>& b) {
  // The size test comes first, so the comparison and the fixed header offsets below stay within
  // the data. The 16 bytes compared are 15 characters and a zero.
  if (b.size() < 42336 || std::memcmp(b.data(), "SorvenSavV1.105\0", 16) != 0) throw std::runtime_error("not a save");
  LayoutSave s;
  s.info = zeroText(b, 16, 512);
  s.depth = static_cast<int32_t>(le32(b, 528));
  s.width = static_cast<int32_t>(le32(b, 532));
  s.height = static_cast<int32_t>(le32(b, 536));
  uint32_t g = le32(b, 540), t = le32(b, 544), l = le32(b, 548), p = le32(b, 552);
  s.music[0] = zeroText(b, 556, 256);
  s.music[1] = zeroText(b, 812, 256);
  for (int k = 0; k < 4; ++k) {
    // Each loop takes 256 bytes, two texts of 128. The fourth ends at 1068 + 4 * 256 = 2092, just
    // where the music volume starts.
    s.loops[k][0] = zeroText(b, 1068 + 256 * k, 128);
    s.loops[k][1] = zeroText(b, 1196 + 256 * k, 128);
    s.loopVolume[k] = static_cast<int32_t>(le32(b, 2228 + 4 * k));
  }
  s.musicVolume = static_cast<int32_t>(le32(b, 2092));
  s.musicArgument = static_cast<int32_t>(le32(b, 2100));
  s.voiceVolume = static_cast<int32_t>(le32(b, 2124));
  s.consoleOn = static_cast<int32_t>(le32(b, 2332));
  s.messageLog.assign(b.begin() + 2336, b.begin() + 42336);
  size_t at = 42336;
  // A width of 0 means no thumbnail, whatever the height. Otherwise there are four bytes a pixel:
  // 160 by 120 would take 76800.
  if (s.width) {
    size_t n = static_cast<size_t>(s.width) * s.height * 4;
    s.thumbnail.assign(b.begin() + at, b.begin() + at + n);
    at += n;
  }
  // The bound is inclusive: depth 0 still has one frame, and -1 has none.
  for (int d = 0; d <= s.depth; ++d, at += 168) {
    LayoutFrame f;
    f.object = zeroText(b, at, 128);
    f.position = le32(b, at + 128);
    f.base = static_cast<int32_t>(le32(b, at + 132));
    f.top = static_cast<int32_t>(le32(b, at + 136));
    f.discard = static_cast<int32_t>(le32(b, at + 140));
    f.line = static_cast<int32_t>(le32(b, at + 144));
    for (int i = 0; i < 3; ++i) f.skip[i] = le32(b, at + 148 + 4 * i);
    f.breakTarget = le32(b, at + 160);
    f.returnTarget = le32(b, at + 164);
    s.frames.push_back(f);
  }
  // Captures `at` by reference and moves it on, so the three calls below must keep the file's
  // order. A count too large for the data ends in le32's exception.
  auto records = [&](uint32_t n, std::vector<LayoutRecord>& out) {
    for (uint32_t i = 0; i < n; ++i, at += 16) out.push_back({le32(b, at), le32(b, at + 4), le32(b, at + 8), le32(b, at + 12)});
  };
  records(g, s.globals);
  records(t, s.threads);
  records(l, s.stack);
  if (at + p > b.size()) throw std::out_of_range("pool");
  s.pool.assign(b.begin() + at, b.begin() + at + p);
  return s;
}

inline std::vector<uint8_t> writeLayout(const LayoutSave& s) {
  std::vector<uint8_t> b(42336, 0);
  // The sixteenth byte of the signature is already zero from the fill above, as are the
  // terminators of the texts and any header bytes not set here.
  std::memcpy(b.data(), "SorvenSavV1.105", 15);
  putText(b, 16, s.info);
  // One frame gives 0. An empty list wraps to 0xFFFFFFFF, which readLayout takes as -1 and so
  // reads no frames.
  putLe32(b, 528, static_cast<uint32_t>(s.frames.size() - 1));
  putLe32(b, 532, static_cast<uint32_t>(s.width));
  putLe32(b, 536, static_cast<uint32_t>(s.height));
  putLe32(b, 540, static_cast<uint32_t>(s.globals.size()));
  putLe32(b, 544, static_cast<uint32_t>(s.threads.size()));
  putLe32(b, 548, static_cast<uint32_t>(s.stack.size()));
  putLe32(b, 552, static_cast<uint32_t>(s.pool.size()));
  putText(b, 556, s.music[0]);
  putText(b, 812, s.music[1]);
  putLe32(b, 2092, static_cast<uint32_t>(s.musicVolume));
  putLe32(b, 2332, static_cast<uint32_t>(s.consoleOn));
  // Must hold width * height * 4 bytes, or none for width 0, for the reader to find the frames.
  b.insert(b.end(), s.thumbnail.begin(), s.thumbnail.end());
  for (const LayoutFrame& f : s.frames) {
    std::vector<uint8_t> r(168, 0);
    putText(r, 0, f.object);
    uint32_t words[] = {f.position, uint32_t(f.base), uint32_t(f.top), uint32_t(f.discard), uint32_t(f.line),
                        f.skip[0], f.skip[1], f.skip[2], f.breakTarget, f.returnTarget};
    for (int i = 0; i < 10; ++i) putLe32(r, 128 + 4 * i, words[i]);
    b.insert(b.end(), r.begin(), r.end());
  }
  for (const auto* group : {&s.globals, &s.threads, &s.stack})
    for (const LayoutRecord& rec : *group) {
      std::vector<uint8_t> r(16, 0);
      putLe32(r, 0, rec.id), putLe32(r, 4, rec.type), putLe32(r, 8, rec.offset), putLe32(r, 12, rec.value);
      b.insert(b.end(), r.begin(), r.end());
    }
  b.insert(b.end(), s.pool.begin(), s.pool.end());
  return b;
}

// Pool objects by hand: a string object, an int array object and a string array object
// appended at the pool's end; each returns its offset.
inline uint32_t poolString(std::vector<uint8_t>& pool, const std::string& text) {
  uint32_t at = static_cast<uint32_t>(pool.size());
  pool.resize(at + 12, 0);
  // The words are 1, the object's own offset, and the text's length with its zero. "ab" in an
  // empty pool gives 1, 0, 3 and then three bytes, 15 in all; no padding follows, so the next
  // object starts at 15.
  putLe32(pool, at, 1), putLe32(pool, at + 4, at), putLe32(pool, at + 8, static_cast<uint32_t>(text.size() + 1));
  pool.insert(pool.end(), text.begin(), text.end());
  pool.push_back(0);
  return at;
}
inline uint32_t poolIntArray(std::vector<uint8_t>& pool, int d1, int d2, int d3, const std::vector<int32_t>& values) {
  uint32_t at = static_cast<uint32_t>(pool.size());
  // Two values take 20 + 8 + 4 = 32 bytes; the last four stay zero. The number of values is not
  // compared with the dimensions.
  pool.resize(at + 20 + values.size() * 4 + 4, 0);
  putLe32(pool, at, 1), putLe32(pool, at + 4, at);
  putLe32(pool, at + 8, d1), putLe32(pool, at + 12, d2), putLe32(pool, at + 16, d3);
  for (size_t i = 0; i < values.size(); ++i) putLe32(pool, at + 20 + 4 * i, static_cast<uint32_t>(values[i]));
  return at;
}
// Element offsets as given (-1 for none); the element strings must be appended by the caller.
inline uint32_t poolStringArray(std::vector<uint8_t>& pool, int d1, const std::vector<uint32_t>& offsets) {
  uint32_t at = static_cast<uint32_t>(pool.size());
  // Elements start at 24 here, not at 20 as in the int array; the word at 20 stays zero. An offset
  // of -1 is stored as 0xFFFFFFFF.
  pool.resize(at + 24 + offsets.size() * 4, 0);
  putLe32(pool, at, 1), putLe32(pool, at + 4, at);
  putLe32(pool, at + 8, d1), putLe32(pool, at + 12, 1), putLe32(pool, at + 16, 1);
  for (size_t i = 0; i < offsets.size(); ++i) putLe32(pool, at + 24 + 4 * i, offsets[i]);
  return at;
}

}  // namespace sorven::persist::test
