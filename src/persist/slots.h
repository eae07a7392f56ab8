#pragma once
// Slot numbers of the save and load built-ins and dialogs, and the files they name (relative
// to the user data folder, in the engine's resource-path form).
//
//   negative, or 10001    the automatic save           savedata\sorven_last.sav
//   0 to 9999             numbered slot n              savedata\sorven_%04d.sav
//   above 9999            quick save k = (QuickNum - n + 10011) mod 8, so 10003 is the newest
//                                                      savedata\sorven_quick%d.sav

#include <cstdint>
#include <string>

namespace sorven::persist {

inline constexpr int32_t kAutomaticSlot = 10001;
inline constexpr int32_t kNewestQuickSlot = 10003;
inline constexpr int kQuickSaves = 8;
inline constexpr const char* kSystemFileName = "savedata\\sorven_system.svd";
inline constexpr const char* kSaveFolder = "savedata";

// The file of slot `slot`, where `quickNum` is the index of the newest quick save.
std::string slotFileName(int32_t slot, int32_t quickNum);
// The numbered file with `%04d` of `number`, whatever the number (copy and delete take this).
std::string numberedFileName(int32_t number);
std::string quickFileName(int index);
// The quick save index of a slot above 9999 other than the automatic one (negative far above).
int quickIndexOf(int32_t slot, int32_t quickNum);

}  // namespace sorven::persist
