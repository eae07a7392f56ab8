/*
 * Turns a picture name into a page. resolve finds the full file name; load and loadShared look in
 * the cache and, on a miss, go through decodeToPage, which decodes the file, derives an alpha page
 * or merges a difference picture. Merging loads the base through loadShared, so these methods
 * recurse, with mergeDepth_ and differenceBase_ shared by the levels. The PNG and BMP memos keep
 * the last decoded file, since one file can serve as both colour and alpha page.
 */
#include "graphics/picture_loader.h"

#include "common/format.h"
#include "common/sjis.h"
#include "graphics/picture_names.h"

namespace sorven::graphics {
namespace {

// In order of preference: with both bg01.png and bg01.rct present, bg01 resolves to the PNG.
constexpr const char* kExtensions[] = {".png", ".bmp", ".jpg", ".rct", ".rc8"};
// A chain of difference pictures longer than this is a loop in the files, not a picture.
constexpr int kMaxMergeDepth = 8;

bool endsWithUnderscore(std::string_view fileName) { return !fileName.empty() && fileName.back() == '_'; }

}  // namespace

// Keeps references to the source, cache and boxes, which must outlive the loader.
PictureLoader::PictureLoader(const PictureSource& source, PictureCache& cache, platform::MessageBoxes& boxes,
                             Hooks hooks)
    : source_(source), cache_(cache), boxes_(boxes), hooks_(std::move(hooks)) {}

void PictureLoader::setKey(std::string_view keyText) {
  if (!keyText.empty()) key_ = deriveKeyStream(keyText);
}

// For bg01_.png the owner is bg01.png, with the extension's spelling kept. If bg01_.png exists as
// a file it wins, and nothing is derived.
std::optional<std::string> PictureLoader::derivedAlphaOwner(std::string_view fullName) const {
  std::string fileName = fileNamePart(fullName);
  std::string extension = sjis::toLower(extensionOf(fullName));
  if (!endsWithUnderscore(fileName) || (extension != ".png" && extension != ".bmp")) return std::nullopt;
  if (source_.exists(withoutFolder(fullName))) return std::nullopt;
  std::string owner = fileName.substr(0, fileName.size() - 1) + extensionOf(fullName);
  if (!source_.exists(owner)) return std::nullopt;
  return owner;
}

bool PictureLoader::fileExists(std::string_view fullName) {
  if (source_.exists(fullName)) return true;
  auto owner = derivedAlphaOwner(fullName);
  if (!owner) return false;
  // The owner's transparency counts only when it has some; decoding goes through the memo.
  auto picture = decodeFile(*owner);
  return picture && picture->alpha;
}

// Folder and extension of the name are ignored: cg\bg01.bmp is searched as bg01, starting with
// .png. A cached entry answers before any file is looked at, and peek keeps the question out of
// the hit rate.
Resolution PictureLoader::resolve(std::string_view name) {
  std::string fileName = fileNamePart(name);
  if (const auto* entry = cache_.peek(fileName)) return {true, entry->fileName + entry->extension};
  if (!memoName_.empty() && sjis::equalsFolded(fileName, memoName_)) return {true, memoFullName_};
  memoName_ = fileName;
  for (const char* extension : kExtensions) {
    std::string candidate = fileName + extension;
    if (fileExists(candidate)) {
      memoFullName_ = candidate;
      return {true, candidate};
    }
  }
  // A failed search is not remembered, so the next call looks at the files again.
  memoName_.clear();
  memoFullName_.clear();
  return {false, fileName};
}

// One slot per format, replaced only by a successful decode. The shared pointer keeps a picture
// alive for its holder after the slot has been refilled.
std::shared_ptr<Picture> PictureLoader::decodeMemoised(std::string_view fullName, PictureFormat format) {
  Decoded& memo = format == PictureFormat::Png ? pngMemo_ : bmpMemo_;
  std::string folded = sjis::toLower(fullName);
  if (memo.picture && memo.name == folded) return memo.picture;
  auto bytes = source_.readAll(fullName);
  std::optional<Picture> decoded = bytes ? decodePicture(format, *bytes, key_) : std::nullopt;
  if (!decoded) {
    if (format == PictureFormat::Png) boxes_.error(message("PNG エラー"), message("PNG エラー"));
    return nullptr;
  }
  memo = {folded, std::make_shared<Picture>(std::move(*decoded))};
  return memo.picture;
}

std::shared_ptr<Picture> PictureLoader::decodeFile(std::string_view fullName) {
  PictureFormat format = formatOfExtension(extensionOf(fullName));
  if (format == PictureFormat::Png || format == PictureFormat::Bmp) return decodeMemoised(fullName, format);
  auto bytes = source_.readAll(fullName);
  if (!bytes) return nullptr;
  auto decoded = decodePicture(format, *bytes, key_);
  return decoded ? std::make_shared<Picture>(std::move(*decoded)) : nullptr;
}

std::unique_ptr<Page> PictureLoader::decodeToPage(std::string_view fullName) {
  // Cleared first, so that only an RCT picture leaves a name here.
  differenceBase_.clear();
  if (auto owner = derivedAlphaOwner(fullName)) {
    auto picture = decodeFile(*owner);
    return picture && picture->alpha ? copyPage(*picture->alpha) : nullptr;
  }
  auto picture = decodeFile(fullName);
  if (!picture) return nullptr;
  const PictureFormat format = formatOfExtension(extensionOf(fullName));
  // PNG and BMP results stay in their memo, so the caller gets a copy.
  const bool memoised = format == PictureFormat::Png || format == PictureFormat::Bmp;
  std::unique_ptr<Page> page = memoised ? copyPage(*picture->colour) : std::move(picture->colour);
  if (format == PictureFormat::Rct) {
    differenceBase_ = picture->baseName;
    mergeDifference(*page, differenceBase_);
  }
  return page;
}

// The base name is taken by value because the argument is differenceBase_ itself, which the nested
// load clears.
void PictureLoader::mergeDifference(Page& picture, std::string baseName) {
  // At the depth limit the picture stays unmerged, which ends a chain that refers back to itself.
  if (baseName.empty() || mergeDepth_ >= kMaxMergeDepth) return;
  if (!source_.exists(baseName)) {
    if (!boxes_.retryableError(hooks_.caption, message("差分元画像[%s]が存在しません", baseName.c_str())) &&
        hooks_.quit)
      hooks_.quit();
    return;
  }
  ++mergeDepth_;
  // The nested load may set differenceBase_ to the base's own base, while callers ask for the
  // outer picture's.
  std::string keptBase = differenceBase_;
  auto base = loadShared(baseName);
  differenceBase_ = keptBase;
  --mergeDepth_;
  if (!base || base->bpp != 32) return;
  constexpr uint32_t kPureRed = 0xFF0000;  // blue 0, green 0, red 255; X not compared
  // Only the overlap is merged; pure red outside the base stays.
  const int32_t w = std::min(picture.width, base->width), h = std::min(picture.height, base->height);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = picture.row32(y);
    const uint32_t* from = base->row32(y);
    for (int32_t x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) == kPureRed) row[x] = from[x];
  }
}

std::shared_ptr<const Page> PictureLoader::loadShared(std::string_view fullName) {
  if (auto cached = cache_.lookup(fileNamePart(fullName))) return cached;
  std::shared_ptr<const Page> page = decodeToPage(fullName);
  if (page) cache_.insert(fileNamePart(fullName), extensionOf(fullName), *page);
  return page;
}

// The caller may change the result: a hit is copied, and a miss goes into the cache before the
// page is handed over.
std::unique_ptr<Page> PictureLoader::load(std::string_view fullName) {
  if (auto cached = cache_.lookup(fileNamePart(fullName))) return copyPage(*cached);
  auto page = decodeToPage(fullName);
  if (page) cache_.insert(fileNamePart(fullName), extensionOf(fullName), *page);
  return page;
}

std::optional<PictureInfo> PictureLoader::info(std::string_view fullName) {
  if (const auto* entry = cache_.peek(fileNamePart(fullName)))
    return PictureInfo{entry->page->width, entry->page->height, !entry->page->is8bit()};
  std::string folded = sjis::toLower(fullName);
  // An empty result never matches here, so a picture that failed is tried again.
  if (infoMemo_ && folded == infoMemoName_) return infoMemo_;
  std::optional<PictureInfo> result;
  // The owner must be decoded, because only its alpha page shows whether it has transparency.
  if (auto owner = derivedAlphaOwner(fullName)) {
    auto picture = decodeFile(*owner);
    if (picture && picture->alpha) result = PictureInfo{picture->alpha->width, picture->alpha->height, false};
  } else if (auto bytes = source_.readAll(fullName)) {
    result = readPictureInfo(formatOfExtension(extensionOf(fullName)), *bytes);
  }
  infoMemoName_ = folded;
  infoMemo_ = result;
  return result;
}

}  // namespace sorven::graphics
