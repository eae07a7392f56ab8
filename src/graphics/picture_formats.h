#pragma once
// Decoders of the five picture formats and the encoders of the engine's own two. Decoders take
// the whole file and never read or write outside their buffers whatever it holds; nullopt
// means "no picture".

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/page.h"
#include "graphics/picture_source.h"

namespace sorven::graphics {

struct Picture {
  std::unique_ptr<Page> colour;  // 8- or 32-bit
  std::unique_ptr<Page> alpha;   // transparency the file carried itself (PNG, 32-bit BMP), or none
  std::string baseName;          // difference pictures: the base picture's name with extension
};

struct PictureInfo {
  int32_t width = 0;
  int32_t height = 0;
  bool fullColour = true;
};

// Pictures larger than this are refused rather than allocated on a header's word. The pixel
// count bounds the memory; the side is as long as JPEG and 16-bit BMP headers can say.
constexpr int32_t kMaxPictureSide = 65535;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
bool acceptableSize(int64_t width, int64_t height);

enum class PictureFormat { Png, Bmp, Jpeg, Rct, Rc8 };
// By extension, without regard to case; anything unknown is RC8.
PictureFormat formatOfExtension(std::string_view extension);

// Scrambled RCT streams are XORed with 1024 key bytes derived from the scripts' key text.
using KeyStream = std::array<uint8_t, 1024>;
KeyStream deriveKeyStream(std::string_view keyText);
void applyKeyStream(std::span<uint8_t> stream, const KeyStream& key);
// The last two bytes of every descrambled stream; a mismatch means a wrong key.
constexpr std::array<uint8_t, 2> kScrambleCheck = {0x53, 0x56};

std::optional<Picture> decodeRct(std::span<const uint8_t> file, const KeyStream& key);
std::optional<Picture> decodeRc8(std::span<const uint8_t> file);
std::optional<Picture> decodePng(std::span<const uint8_t> file);
std::optional<Picture> decodeBmp(std::span<const uint8_t> file);
std::optional<Picture> decodeJpeg(std::span<const uint8_t> file);

std::optional<PictureInfo> readRctInfo(std::span<const uint8_t> file);
std::optional<PictureInfo> readRc8Info(std::span<const uint8_t> file);
std::optional<PictureInfo> readPngInfo(std::span<const uint8_t> file);
std::optional<PictureInfo> readBmpInfo(std::span<const uint8_t> file);
std::optional<PictureInfo> readJpegInfo(std::span<const uint8_t> file);

// What a decoder passes over in silence, for the tools: a stream shorter than its header says,
// and a scrambled stream whose check value does not match `key`.
struct EngineFileFacts {
  bool truncated = false;
  bool scrambled = false;
  bool keyMatches = true;
};
// For RCT and RC8 files; nothing for other bytes.
std::optional<EngineFileFacts> inspectEngineFile(std::span<const uint8_t> file, const KeyStream& key);

std::optional<Picture> decodePicture(PictureFormat format, std::span<const uint8_t> file, const KeyStream& key);
// From the header alone.
std::optional<PictureInfo> readPictureInfo(PictureFormat format, std::span<const uint8_t> file);

struct RctOptions {
  std::string baseName;          // nonempty: a difference picture against this picture
  const KeyStream* scramble = nullptr;  // non-null: a scrambled (TS) picture
};
// Encodes a 32-bit page (the X bytes are not stored) and an 8-bit page with its colour table.
Bytes encodeRct(const Page& page, const RctOptions& options = {});
Bytes encodeRc8(const Page& page);
// The difference picture of `picture` against `base`: pixels equal to the base (blue, green,
// red) become pure red, which the merge replaces by the base pixel. Returns how many pixels
// are pure red without matching the base, which the merge will change.
size_t markUnchanged(Page& picture, const Page& base);

// A PNG of the page: 8-bit pages as palette pictures, 32-bit pages as truecolour. With an alpha
// page (8-bit, same size) the PNG's alpha is 255 - its value (and 8-bit pages become truecolour).
std::optional<Bytes> encodePng(const Page& page, const Page* alpha = nullptr);

}  // namespace sorven::graphics
