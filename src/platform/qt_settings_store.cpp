/*
 * Keeps settings as text in an INI file under the user's configuration folder. Callers pass and
 * receive Shift-JIS, while keys, values and paths go to Qt as Unicode, so both directions convert.
 */
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "common/sjis.h"
#include "platform/paths.h"
#include "platform/settings_store.h"

namespace sorven::platform {
namespace {

QString utf8(const std::string& sjisText) { return QString::fromStdString(sjis::toUtf8(sjisText)); }

class IniSettingsStore final : public SettingsStore {
 public:
  IniSettingsStore(const std::string& global, const std::string& local)
      : folder_(configHome() + "/" + utf8(global)),
        settings_(folder_ + "/" + utf8(local) + ".ini", QSettings::IniFormat) {}

  std::optional<std::string> read(const std::string& name) override {
    QVariant value = settings_.value(utf8(name));
    // An invalid value means the key is absent; a key stored with empty text still returns an
    // empty string.
    if (!value.isValid()) return std::nullopt;
    return sjis::fromUtf8(value.toString().toStdString());
  }

  void write(const std::string& name, const std::string& value, bool flush) override {
    settings_.setValue(utf8(name), utf8(value));
    // Without flush the value stays in memory until QSettings writes it itself, at the latest on
    // destruction.
    if (flush) settings_.sync();
  }

  void removeAll() override {
    settings_.clear();
    // Syncing first leaves no pending change that could write the file again after its removal.
    settings_.sync();
    QFile::remove(settings_.fileName());
    QDir().rmdir(folder_);  // only when left empty
  }

 private:
  static QString configHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  }

  QString folder_;
  // Must stay declared after folder_, because its initializer builds the path from it.
  QSettings settings_;
};

}  // namespace

std::unique_ptr<SettingsStore> makeIniSettingsStore(const std::string& global, const std::string& local) {
  return std::make_unique<IniSettingsStore>(global, local);
}

}  // namespace sorven::platform
