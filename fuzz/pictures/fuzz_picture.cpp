// Decodes the input as one picture format (chosen at build time) and reads its header; any
// page that comes out is walked whole so that a wrong size or stride shows up under ASan.
#include <cstddef>
#include <cstdint>

#include "graphics/picture_formats.h"

using namespace sorven::graphics;

namespace {

#if defined(FUZZ_FORMAT_rct)
constexpr PictureFormat kFormat = PictureFormat::Rct;
#elif defined(FUZZ_FORMAT_rc8)
constexpr PictureFormat kFormat = PictureFormat::Rc8;
#elif defined(FUZZ_FORMAT_bmp)
constexpr PictureFormat kFormat = PictureFormat::Bmp;
#elif defined(FUZZ_FORMAT_png)
constexpr PictureFormat kFormat = PictureFormat::Png;
#else
constexpr PictureFormat kFormat = PictureFormat::Jpeg;
#endif

unsigned touch(const Page* page) {
  if (!page) return 0;
  unsigned sum = 0;
  for (int32_t y = 0; y < page->height; ++y) sum += page->row(y)[page->stride - 1] + page->row(y)[0];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  static const KeyStream key = deriveKeyStream("fuzz");
  volatile unsigned sink = 0;
  for (const KeyStream* k : {&key, static_cast<const KeyStream*>(nullptr)}) {
    static const KeyStream zero{};
    auto picture = decodePicture(kFormat, file, k ? *k : zero);
    if (picture) sink = sink + touch(picture->colour.get()) + touch(picture->alpha.get());
    if (kFormat != PictureFormat::Rct) break;  // only RCT depends on the key
  }
  (void)readPictureInfo(kFormat, file);
  return 0;
}
