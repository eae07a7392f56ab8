/*
 * Lists installed families by asking fontconfig for outline fonts that cover Japanese, then
 * filtering by name and spacing. A set collects the Shift-JIS names, which drops repeats and sorts
 * by bytes. The list comes from the process's current configuration, not from the one a
 * FontLibrary holds.
 */
#include "text/font_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>

#include "common/sjis.h"

namespace sorven::text {

std::vector<std::string> japaneseFamilies(bool fixedPitchOnly, const std::vector<std::string>& excluded) {
  std::set<std::string> names;
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);  // raster fonts are left out
  FcLangSet* japanese = FcLangSetCreate();
  FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, japanese);
  // Results carry just these properties, so one read in the loop must be listed here.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      // This value stays when a font states no spacing, so such a font does not count as
      // fixed-pitch.
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing);
      if (fixedPitchOnly && spacing != FC_MONO && spacing != FC_DUAL) continue;
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      std::string name = sjis::fromUtf8(reinterpret_cast<const char*>(family));
      if (name.empty() || name.front() == '@' || sjis::toUtf8(name) == "メイリオ") continue;
      if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
      names.insert(name);
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(japanese);
  FcPatternDestroy(pattern);
  return {names.begin(), names.end()};
}

}  // namespace sorven::text
