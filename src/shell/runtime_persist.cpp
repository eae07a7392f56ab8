/*
 * Binds the persistence code to the runtime's files, registry, message boxes, dialogs and graphics
 * pages, mostly through small callbacks. Saving runs at once, but loading takes two steps:
 * quickLoad() only files a request, and loadRequestedSave() fetches the record later, at the main
 * loop's load point. The registry's QuickNum links quick save and quick load, since it names the
 * file that both work from. Script built-ins reach the same Persistence object as the menu
 * commands, so both see the same pending load and the same permission to save.
 */
#include "shell/runtime_persist.h"

#include <cstdio>
#include <ctime>

#include "common/sjis.h"
#include "persist/persist_builtins.h"
#include "persist/slot_dialog.h"
#include "persist/slots.h"
#include "persist/thumbnails.h"
#include "platform/input_dialogs.h"
#include "platform/message_box.h"
#include "platform/slot_dialog.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "storage/file_access.h"
#include "vm/desktop/error_report.h"

namespace sorven::shell {
namespace {

// The newest quick save's index, folded into 0 to 7 should the stored value be out of range.
int32_t storedQuickNum(const Registry& registry) {
  int32_t stored = registry.getInt(reg::QuickNum.name, reg::QuickNum.defaultValue);
  // The remainder keeps the sign of a negative value, hence the addition and the second remainder.
  // With eight saves, -1 gives -1, then 7; 10 gives 2, then 10, then 2 again.
  return (stored % persist::kQuickSaves + persist::kQuickSaves) % persist::kQuickSaves;
}

// The captures bind to the objects behind the references in `s`, not to `s` itself, and the title
// is copied. The callbacks therefore do not need the struct after this call, but the files, boxes,
// registry and loader must outlive the Persistence that holds them.
persist::PersistenceLinks linksOf(const RuntimeServices& s, RuntimeMachine& machine,
                                  std::function<void(persist::SaveRecord&)> collectRecord) {
  persist::PersistenceLinks links;
  links.userDataPath = [&files = s.files](std::string_view name) { return files.userDataPath(name); };
  links.collectRecord = std::move(collectRecord);
  links.objectByName = [&loader = machine.loader()](const std::string& name) { return loader.tryReadObject(name); };
  links.errorBox = [&boxes = s.boxes, title = s.title](const std::string& text) { boxes.error(title, text); };
  links.infoBox = [&boxes = s.boxes, title = s.title](const std::string& text) { boxes.inform(title, text); };
  links.debuggerOutput = [](const std::string& text) { std::fprintf(stderr, "%s\n", sjis::toUtf8(text).c_str()); };
  // Read from the registry at each call, so a quick save made a moment ago is already counted.
  links.quickNum = [&registry = s.registry] { return storedQuickNum(registry); };
  // Only the value 1 disables saving. It is read once here, so it holds for the whole run.
  links.savingDisabled = s.env.getInt(env::LOADSAVEDISABLE.name, env::LOADSAVEDISABLE.defaultValue) == 1;
  return links;
}

// The platform's dialog over the slot list: columns, rows and thumbnails as the dialog shows them.
std::pair<int32_t, int> showSlotDialog(platform::SlotDialog& dialog, const persist::SlotDialogSpec& spec) {
  platform::SlotDialogSetup setup;
  setup.caption = spec.caption, setup.prompt = spec.prompt, setup.okText = spec.okText;
  setup.tabs = spec.tabs;
  setup.firstTab = spec.firstTab;
  // Captions are converted because the dialog's texts are Shift-JIS. Their order must match the
  // cells that setup.rows builds below, and columnWidths needs one entry for each.
  setup.columns = {"No", sjis::fromUtf8("章題"), sjis::fromUtf8("コメント"), sjis::fromUtf8("日時"), "NEW"};
  setup.columnWidths = {40, 160, 240, 120, 40};
  setup.rows = [&spec](int tab) {
    std::vector<platform::SlotDialogRow> rows;
    // The last field is true for every row when saving. When loading it is true only for rows with
    // a time, so a slot with an empty time is marked differently from a filled one.
    for (const persist::SlotRow& r : spec.rows(tab))
      rows.push_back({{r.label, r.chapter, r.comment, r.time, r.marked ? "NEW" : ""},
                      r.slot,
                      !spec.load || !r.time.empty()});
    return rows;
  };
  setup.thumbnail = [&spec](int32_t slot) -> std::optional<platform::SlotThumbnail> {
    std::optional<persist::Thumbnail> t = spec.thumbnail(slot);
    if (!t) return std::nullopt;
    return platform::SlotThumbnail{t->width, t->height, std::move(t->pixels)};
  };
  platform::SlotDialogAnswer answer = dialog.run(setup);
  return {answer.slot, answer.tab};
}

}  // namespace

// The name dialog's callbacks refer to dialogs_ and persistence_, so named_ is made last, in the
// body. As the last member it is also destroyed first, while both still exist.
RuntimePersist::RuntimePersist(const RuntimeServices& services, RuntimeMachine& machine, RuntimeGraphics& graphics,
                               std::function<void(persist::SaveRecord&)> collectRecord)
    : services_(services),
      graphics_(graphics),
      persistence_(machine.vm(), linksOf(services, machine, std::move(collectRecord))),
      dialogs_(services.headless ? platform::makeHeadlessInputDialogs() : platform::makeQtInputDialogs()),
      slotDialog_(services.headless ? platform::makeHeadlessSlotDialog() : platform::makeQtSlotDialog()) {
  persist::NameDialogLinks links;
  links.choose = [&dialogs = *dialogs_](const persist::FileDialogRequest& request) {
    platform::SaveFileRequest asked{request.caption, request.filterName, request.filterPattern, request.defaultSuffix,
                                    request.proposedPath};
    // One request type serves both directions; its open flag picks the dialog for loading or for
    // saving.
    return request.open ? dialogs.askOpenFile(asked) : dialogs.askSaveFile(asked);
  };
  links.errorBox = [&boxes = services_.boxes, title = services_.title](const std::string& text) {
    boxes.error(title, text);
  };
  links.now = [] { return std::time(nullptr); };
  named_ = std::make_unique<persist::NamedSaves>(persistence_, std::move(links),
                                                 services_.files.userDataPath(persist::kSaveFolder));
}

// Defined here because the header only forward-declares the dialog classes, and unique_ptr needs
// the complete types to delete them.
RuntimePersist::~RuntimePersist() = default;

int32_t RuntimePersist::quickNum() const { return storedQuickNum(services_.registry); }

// The player's stored choice wins; the settings file's value counts only while the registry has
// none. The key must have an envDefault, which is dereferenced here.
bool RuntimePersist::failsafe(const RegIntKey& key) const {
  int fallback = services_.env.getInt(key.envDefault->name, key.envDefault->defaultValue);
  return services_.registry.getInt(key.name, fallback) != 0;
}

void RuntimePersist::quickSave() {
  platform::MessageBoxes& boxes = services_.boxes;
  // Tested before the question, so the player is not asked to confirm a save that will not be
  // made.
  if (!persistence_.saveAllowed()) return;
  if (failsafe(reg::QuicksaveFailsafe) &&
      !boxes.askYesNo(services_.title, sjis::fromUtf8("クイックセーブします。よろしいですか？")))
    return;
  // The eight files are used in a ring: after 7 comes (7 + 1) % 8 = 0, which replaces the oldest
  // save once all have been filled.
  int32_t next = (quickNum() + 1) % persist::kQuickSaves;
  // A quick save that could not be written is not the newest, and the player is not told it was made.
  if (!persistence_.writeSave(services_.files.userDataPath(persist::quickFileName(next)))) return;
  services_.registry.setInt(reg::QuickNum.name, next);
  boxes.inform(services_.title, sjis::fromUtf8("クイックセーブしました"));
}

void RuntimePersist::quickLoad() {
  platform::MessageBoxes& boxes = services_.boxes;
  if (failsafe(reg::QuickloadFailsafe) &&
      !boxes.askYesNo(services_.title, sjis::fromUtf8("クイックロードします。よろしいですか？")))
    return;
  // On success nothing is said and the game has not changed yet; the request waits for
  // loadRequestedSave(). A missing file and a damaged one get different messages.
  switch (persistence_.requestLoad(services_.files.userDataPath(persist::quickFileName(quickNum())))) {
    case persist::Persistence::LoadRequest::Missing:
      boxes.inform(services_.title, sjis::fromUtf8("クイックセーブされていません"));
      break;
    case persist::Persistence::LoadRequest::Damaged: persistence_.tellLoadFailed(); break;
    case persist::Persistence::LoadRequest::Requested: break;
  }
}

void RuntimePersist::registerBuiltins(vm::BuiltinRegistry& registry) {
  persist::registerPersistBuiltins(registry, persistence_);
  persist::ThumbnailPages pages;
  // Script handles are plain integers, so they are cast to the page handle type for the lookup.
  pages.find = [&graphics = graphics_](int32_t handle) {
    return graphics.pages().find(static_cast<graphics::PageHandle>(handle));
  };
  pages.front = [&graphics = graphics_] { return graphics.front(); };
  pages.invalidate = [&graphics = graphics_](const graphics::Page& page, const graphics::Rect& area) {
    graphics.invalidation().invalidate(page, area);
  };
  persist::registerThumbnailBuiltins(registry, persistence_, std::move(pages), services_.report);
  persist::registerNameDialogBuiltins(registry, *named_);
  persist::SlotDialogLinks slots;
  slots.show = [&dialog = *slotDialog_](const persist::SlotDialogSpec& spec) { return showSlotDialog(dialog, spec); };
  // The dialog's number base goes through the registry in both directions, so it carries over to
  // later runs.
  slots.storedBase = [&registry = services_.registry] {
    return registry.getInt(reg::LOADSAVEDLG_NumBase.name, reg::LOADSAVEDLG_NumBase.defaultValue);
  };
  slots.storeBase = [&registry = services_.registry](int32_t base) {
    registry.setInt(reg::LOADSAVEDLG_NumBase.name, base);
  };
  persist::registerSlotDialogBuiltins(registry, persistence_, std::move(slots));
}

void RuntimePersist::reset(const ResetRequest& request) {
  // The two flags are never both true: Startup passes (true, false), Load passes (false, true),
  // and any other kind passes (false, false).
  persistence_.reset(request.kind == ResetKind::Startup, request.kind == ResetKind::Load);
}

// Written however the run ends; the flag that tells a normal end is ignored.
void RuntimePersist::shutdown(bool) { persistence_.writeSystemFile(); }

std::optional<persist::SaveRecord> RuntimePersist::loadRequestedSave() {
  std::optional<persist::SaveRecord> record = persistence_.loadPendingSave();
  // The message is shown here, so a caller that gets nothing back need not report the failure
  // again.
  if (!record) persistence_.tellLoadFailed();
  return record;
}

}  // namespace sorven::shell
