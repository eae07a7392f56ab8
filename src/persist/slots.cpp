#include "persist/slots.h"

#include "common/format.h"

namespace sorven::persist {

std::string numberedFileName(int32_t number) { return format("savedata\\sorven_%04d.sav", number); }
std::string quickFileName(int index) { return format("savedata\\sorven_quick%d.sav", index); }

int quickIndexOf(int32_t slot, int32_t quickNum) {
  // The remainder truncates: a slot more than eight above the quick range gives a negative
  // index and so a file of its own ("sorven_quick-3.sav"), as the engine always named it.
  return static_cast<int>((int64_t{quickNum} - slot + 10011) % kQuickSaves);
}

std::string slotFileName(int32_t slot, int32_t quickNum) {
  if (slot < 0 || slot == kAutomaticSlot) return "savedata\\sorven_last.sav";
  if (slot <= 9999) return numberedFileName(slot);
  return quickFileName(quickIndexOf(slot, quickNum));
}

}  // namespace sorven::persist
