/*
 * Locates a sound resource, reads byte ranges of it and picks the decoder that accepts it.
 */
#include <cstdio>
#include <memory>

#include "sound/decoder.h"
#include "storage/file_access.h"

namespace sorven::sound {

std::vector<uint8_t> Container::read(uint64_t position, size_t bytes) const {
  if (position >= size) return {};
  // Clamped to the member, so a read cannot run into what follows it in an archive: 256 bytes
  // asked at 900 of 1000 give 100.
  bytes = static_cast<size_t>(std::min<uint64_t>(bytes, size - position));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file || fseeko(file.get(), static_cast<off_t>(offset + position), SEEK_SET) != 0) return {};
  std::vector<uint8_t> out(bytes);
  out.resize(std::fread(out.data(), 1, bytes, file.get()));
  return out;
}

std::unique_ptr<Decoder> openSoundFile(const storage::FileAccess& files, std::string_view name) {
  std::optional<storage::Location> found = files.locateResource(name);
  if (!found) return nullptr;
  Container container{found->file, found->offset, found->size};
  // The opener takes its own copy, so the Ogg attempt still has the container.
  if (auto wav = openWav(container)) return wav;
  return openOgg(container);
}

}  // namespace sorven::sound
