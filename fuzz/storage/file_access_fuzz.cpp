// A hostile game folder: files under fuzzed names (brackets, dots, full-width letters, mixed
// case) in an update folder, and fuzzed bytes as data.arc. Registration and every lookup must
// stay inside the folder and never crash; a damaged archive ends the "runtime" by exception.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>

#include "common/sjis.h"
#include "fuzz_folder.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "storage/file_access.h"
#include "storage/resource_stream.h"

namespace {

struct Ended {};

// A fuzzed Shift-JIS name as a relative path that stays below the folder.
std::filesystem::path relativeOf(const std::string& name) {
  std::filesystem::path path = sorven::platform::toFileSystemPath(name);
  std::filesystem::path kept;
  for (const auto& part : path)
    if (part != ".." && part != "." && part != "/" && !part.empty()) kept /= part;
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::filesystem::path game = sorven::fuzz::freshFolder("game");
  std::vector<std::string> names;
  for (int i = input.ConsumeIntegralInRange(0, 12); i > 0; --i) {
    names.push_back(input.ConsumeRandomLengthString(40));
    std::filesystem::path file = game / "update" / relativeOf(names.back());
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream(file, std::ios::binary) << input.ConsumeRandomLengthString(16);
  }
  std::string archive = input.ConsumeRemainingBytesAsString();
  std::ofstream(game / (archive.size() % 2 ? "DATA.ARC" : "data.arc"), std::ios::binary) << archive;

  static auto boxes = sorven::platform::makeHeadlessMessageBoxes(true);
  sorven::storage::FileAccess files(*boxes, game, [](int) { throw Ended{}; });
  try {
    files.registerSet("update", false);
    files.registerSet("data", false);
    for (const std::string& name : names) {
      if (auto stream = files.openResource(name)) {
        char buffer[32];
        stream->read(buffer, sizeof buffer);
      }
      files.resourceSize(name);
      files.readResource(name);
      if (auto location = files.locateResource(name))
        if (location->file.string().rfind(game.string(), 0) != 0) std::abort();
    }
  } catch (const Ended&) {
  }
  return 0;
}
