#pragma once
// Turns the scripts' picture names into pages: name resolution with its memo and extension
// order, alpha-map naming (X_ is the transparency of X), the decoders' memos, the picture cache
// and the difference merge of RCT pictures.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/picture_cache.h"
#include "graphics/picture_formats.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"

namespace sorven::graphics {

struct Resolution {
  bool found = false;
  std::string name;  // found: file name with extension ("bg01.rct"); else the bare name ("bg01")
};

class PictureLoader {
 public:
  struct Hooks {
    std::string caption;          // the window title, for the error boxes
    std::function<void()> quit;   // Cancel in the retry-or-quit box; ends the run
  };

  PictureLoader(const PictureSource& source, PictureCache& cache, platform::MessageBoxes& boxes, Hooks hooks = {});

  Resolution resolve(std::string_view name);
  // A new page owned by the caller; nullptr when the file yields no picture.
  std::unique_ptr<Page> load(std::string_view fullName);
  // A page that may belong to the cache; it must not be changed.
  std::shared_ptr<const Page> loadShared(std::string_view fullName);
  std::optional<PictureInfo> info(std::string_view fullName);

  // An empty key text leaves the key unchanged.
  void setKey(std::string_view keyText);
  // The base-picture name the last RCT load found (empty after any other format).
  const std::string& differenceBaseName() const { return differenceBase_; }
  PictureCache& cache() { return cache_; }

 private:
  struct Decoded {
    std::string name;  // folded full name
    std::shared_ptr<Picture> picture;
  };

  bool fileExists(std::string_view fullName);
  // The picture X.png/X.bmp whose transparency stands for X_.png/X_.bmp, if that applies.
  std::optional<std::string> derivedAlphaOwner(std::string_view fullName) const;
  std::shared_ptr<Picture> decodeFile(std::string_view fullName);
  std::shared_ptr<Picture> decodeMemoised(std::string_view fullName, PictureFormat format);
  // The colour page of the picture named, merged with its base; or its derived alpha page.
  std::unique_ptr<Page> decodeToPage(std::string_view fullName);
  void mergeDifference(Page& picture, std::string baseName);

  const PictureSource& source_;
  PictureCache& cache_;
  platform::MessageBoxes& boxes_;
  Hooks hooks_;
  KeyStream key_{};
  std::string memoName_, memoFullName_;
  Decoded pngMemo_, bmpMemo_;
  std::string infoMemoName_;
  std::optional<PictureInfo> infoMemo_;
  std::string differenceBase_;
  int mergeDepth_ = 0;  // difference pictures whose bases are difference pictures, in a chain
};

}  // namespace sorven::graphics
