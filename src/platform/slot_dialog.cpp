/*
 * Answers a slot dialog without showing one: it logs the caption as UTF-8 and at once returns slot
 * -1 with the caller's first tab as the last shown.
 */
#include "platform/slot_dialog.h"

#include <cstdio>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

class HeadlessSlotDialog final : public SlotDialog {
 public:
  SlotDialogAnswer run(const SlotDialogSetup& setup) override {
    std::fprintf(stderr, "[slots] %s -> cancel\n", sjis::toUtf8(setup.caption).c_str());
    std::fflush(stderr);
    return {-1, setup.firstTab};
  }
};

}  // namespace

std::unique_ptr<SlotDialog> makeHeadlessSlotDialog() { return std::make_unique<HeadlessSlotDialog>(); }

}  // namespace sorven::platform
