// A set of fuzzed picture files under fuzzed names: RCT difference pictures naming each other as
// bases (chains, cycles, missing bases), X_ alpha maps and derived transparency. Every name is
// resolved and loaded, shared and not; nothing may loop, crash or read outside a buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>

#include "common/sjis.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "platform/message_box.h"

using namespace sorven::graphics;

namespace {

class MemorySource final : public PictureSource {
 public:
  bool exists(std::string_view name) const override { return files.count(sorven::sjis::toLower(name)) > 0; }
  std::optional<Bytes> readAll(std::string_view name) const override {
    auto it = files.find(sorven::sjis::toLower(name));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, Bytes> files;
};

// Real magics more often than chance would give them, so the decoders' insides are reached.
std::string pictureName(FuzzedDataProvider& input) {
  static const char* const kExtensions[] = {".rct", ".rc8", ".png", ".bmp", ".jpg"};
  static const char* const kStems[] = {"a", "a_", "b", "b_", "base", "c"};
  std::string stem = input.ConsumeBool() ? kStems[input.ConsumeIntegralInRange<size_t>(0, 5)]
                                         : input.ConsumeRandomLengthString(8);
  return stem + kExtensions[input.ConsumeIntegralInRange<size_t>(0, 4)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  MemorySource source;
  std::vector<std::string> names;
  for (int i = input.ConsumeIntegralInRange(1, 6); i > 0 && input.remaining_bytes() > 0; --i) {
    names.push_back(pictureName(input));
    std::string bytes = input.ConsumeRandomLengthString(4096);
    source.files[sorven::sjis::toLower(names.back())] = Bytes(bytes.begin(), bytes.end());
  }
  static auto boxes = sorven::platform::makeHeadlessMessageBoxes(true);
  PictureCache cache(1 << 24);
  PictureLoader loader(source, cache, *boxes);
  loader.setKey("fuzz");
  for (const std::string& name : names) {
    std::string bare = name.substr(0, name.rfind('.'));
    for (const std::string& asked : {bare, bare + "_"}) {
      Resolution resolved = loader.resolve(asked);
      if (!resolved.found) continue;
      loader.info(resolved.name);
      loader.load(resolved.name);
      loader.loadShared(resolved.name);
    }
  }
  return 0;
}
