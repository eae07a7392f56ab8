/*
 * Converts script object files between their bytes and an `ObjectImage`. The parser checks each
 * size before reading what it covers, and the writer emits the same fields in the same order, so a
 * layout change must be made in both. Code is plain in memory and scrambled only in the file, with
 * one key table shared by both directions.
 */
#include "vm/object_file.h"

#include <cstring>

#include "common/little_endian.h"

namespace sorven::vm {
namespace {

constexpr size_t kSignatureSize = 16;
// 16 signature bytes plus three 32-bit words, at offsets 16, 20 and 24.
constexpr size_t kHeaderSize = 28;  // signature, entry, read-mark count, N

// The seed, the three shifts and the choice of byte are all part of the file format: changing one
// makes existing scrambled files decode to different code. The state must start nonzero, because
// xorshift maps zero to zero.
std::array<uint8_t, 1024> buildScrambleKey() {
  // A fixed xorshift sequence: the assembler and the loader must agree on it, nothing else.
  std::array<uint8_t, 1024> key{};
  uint32_t state = 0x5309C0DEu;
  for (uint8_t& byte : key) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 11);
  }
  return key;
}

// Callers drop the returned false with a comma operator and return `nullopt`; `error` may be null
// when no reason is wanted.
bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

const std::array<uint8_t, 1024>& scrambleKey() {
  static const std::array<uint8_t, 1024> key = buildScrambleKey();
  return key;
}

// The key index starts at the first byte of the span, so callers must pass the code block from its
// beginning and nothing after it.
void scramble(std::span<uint8_t> code) {
  const auto& key = scrambleKey();
  for (size_t i = 0; i < code.size(); ++i) code[i] ^= key[i % key.size()];
}

std::optional<ObjectImage> parseObject(std::span<const uint8_t> file, std::string* error) {
  ObjectImage image;
  if (file.size() < kHeaderSize) return fail(error, "file too short for the header"), std::nullopt;
  // Compares all 16 bytes: 15 characters and the terminating zero.
  if (std::memcmp(file.data(), kPlainSignature, kSignatureSize) == 0) {
    image.scrambled = false;
  } else if (std::memcmp(file.data(), kScrambledSignature, kSignatureSize) == 0) {
    image.scrambled = true;
  } else {
    return fail(error, "unknown signature"), std::nullopt;
  }
  image.entry = static_cast<int32_t>(loadLe32(file, 16));
  image.readMarkCount = loadLe32(file, 20);
  // Kept in 64 bits so the sums below cannot wrap: a count of 0x20000000 times 8 would be 0 in 32
  // bits and pass the size check.
  uint64_t count = loadLe32(file, 24);
  uint64_t tableEnd = kHeaderSize + count * 8;
  // The extra 4 bytes are the code size word behind the table. Two functions end the table at 28 +
  // 16 = 44, so the file needs at least 48 bytes.
  if (tableEnd + 4 > file.size()) return fail(error, "function table beyond the end of the file"), std::nullopt;
  // Comes after the size check, so a damaged count cannot ask for more entries than the file could
  // hold.
  image.functions.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    image.functions.push_back({loadLe32(file, kHeaderSize + i * 8), loadLe32(file, kHeaderSize + i * 8 + 4)});
  uint64_t codeSize = loadLe32(file, tableEnd);
  uint64_t codeStart = tableEnd + 4;
  if (codeStart + codeSize > file.size()) return fail(error, "code block beyond the end of the file"), std::nullopt;
  image.code.assign(file.begin() + codeStart, file.begin() + codeStart + codeSize);
  image.trailer.assign(file.begin() + codeStart + codeSize, file.end());
  // With an empty code block only -1 passes, since even offset 0 lies outside it.
  if (image.entry != -1 && (image.entry < 0 || static_cast<uint64_t>(image.entry) >= codeSize))
    return fail(error, "entry offset outside the code"), std::nullopt;
  for (const FunctionEntry& function : image.functions)
    if (function.offset >= codeSize) return fail(error, "function offset outside the code"), std::nullopt;
  if (image.scrambled) scramble(image.code);
  return image;
}

std::vector<uint8_t> serializeObject(const ObjectImage& image) {
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + image.functions.size() * 8 + 4 + image.code.size() + image.trailer.size());
  const char* signature = image.scrambled ? kScrambledSignature : kPlainSignature;
  out.insert(out.end(), signature, signature + kSignatureSize);
  appendLe32(out, static_cast<uint32_t>(image.entry));
  appendLe32(out, image.readMarkCount);
  appendLe32(out, static_cast<uint32_t>(image.functions.size()));
  for (const FunctionEntry& function : image.functions) {
    appendLe32(out, function.hash);
    appendLe32(out, function.offset);
  }
  appendLe32(out, static_cast<uint32_t>(image.code.size()));
  size_t codeStart = out.size();
  out.insert(out.end(), image.code.begin(), image.code.end());
  // Must run before the trailer is appended: the subspan reaches to the end of `out`, and the
  // trailer stays plain.
  if (image.scrambled) scramble(std::span<uint8_t>(out).subspan(codeStart));
  out.insert(out.end(), image.trailer.begin(), image.trailer.end());
  return out;
}

}  // namespace sorven::vm
