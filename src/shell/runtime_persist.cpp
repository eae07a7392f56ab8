#include "shell/runtime_persist.h"

#include <cstdio>

#include "common/sjis.h"
#include "persist/persist_builtins.h"
#include "platform/message_box.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "storage/file_access.h"

namespace sorven::shell {
namespace {

persist::PersistenceLinks linksOf(const RuntimeServices& s, RuntimeMachine& machine,
                                  std::function<void(persist::SaveRecord&)> collectRecord) {
  persist::PersistenceLinks links;
  links.userDataPath = [&files = s.files](std::string_view name) { return files.userDataPath(name); };
  links.collectRecord = std::move(collectRecord);
  links.objectByName = [&loader = machine.loader()](const std::string& name) { return loader.tryReadObject(name); };
  links.errorBox = [&boxes = s.boxes, title = s.title](const std::string& text) { boxes.error(title, text); };
  links.infoBox = [&boxes = s.boxes, title = s.title](const std::string& text) { boxes.inform(title, text); };
  links.debuggerOutput = [](const std::string& text) { std::fprintf(stderr, "%s\n", sjis::toUtf8(text).c_str()); };
  links.quickNum = [&registry = s.registry] {
    return registry.getInt(reg::QuickNum.name, reg::QuickNum.defaultValue);
  };
  links.savingDisabled = s.env.getInt(env::LOADSAVEDISABLE.name, env::LOADSAVEDISABLE.defaultValue) == 1;
  return links;
}

}  // namespace

RuntimePersist::RuntimePersist(const RuntimeServices& services, RuntimeMachine& machine,
                               std::function<void(persist::SaveRecord&)> collectRecord)
    : services_(services), persistence_(machine.vm(), linksOf(services, machine, std::move(collectRecord))) {}

void RuntimePersist::registerBuiltins(vm::BuiltinRegistry& registry) {
  persist::registerPersistBuiltins(registry, persistence_);
}

void RuntimePersist::reset(const ResetRequest& request) {
  persistence_.reset(request.kind == ResetKind::Startup, request.kind == ResetKind::Load);
}

void RuntimePersist::shutdown(bool) { persistence_.writeSystemFile(); }

std::optional<persist::SaveRecord> RuntimePersist::loadRequestedSave() {
  std::optional<persist::SaveRecord> record = persistence_.loadPendingSave();
  if (!record) services_.boxes.inform(services_.title, sjis::fromUtf8("ロードに失敗しました"));
  return record;
}

}  // namespace sorven::shell
