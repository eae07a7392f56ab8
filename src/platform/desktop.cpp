#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <map>

namespace sorven::platform {

bool openWebAddress(const std::string& utf8Url) {
  QUrl url(QString::fromStdString(utf8Url), QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() != "http" && url.scheme() != "https") return false;
  return QDesktopServices::openUrl(url);
}

bool openDocument(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

std::string desktopFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) return {};
  return folder.toStdString();
}

std::string documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(); }

std::string dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(); }

std::string runtimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder.toStdString();
}

int localeIdOf(const std::string& localeName) {
  static const std::map<std::string, int> exact = {
      {"ja_JP", 0x0411}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
      {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"ko_KR", 0x0412},
      {"de_DE", 0x0407}, {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A},
      {"it_IT", 0x0410}, {"ru_RU", 0x0419}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"nl_NL", 0x0413},
  };
  // Primary language identifiers; SUBLANG_DEFAULT (1) is put above them.
  static const std::map<std::string, int> languages = {
      {"ja", 0x11}, {"en", 0x09}, {"zh", 0x04}, {"ko", 0x12}, {"de", 0x07}, {"fr", 0x0C},
      {"es", 0x0A}, {"it", 0x10}, {"ru", 0x19}, {"pt", 0x16}, {"nl", 0x13}, {"sv", 0x1D},
      {"pl", 0x15}, {"th", 0x1E}, {"vi", 0x2A}, {"fi", 0x0B}, {"da", 0x06}, {"nb", 0x14},
  };
  std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  if (auto it = exact.find(name); it != exact.end()) return it->second;
  if (auto it = languages.find(name.substr(0, name.find('_'))); it != languages.end())
    return (1 << 10) | it->second;
  return 0x0409;
}

int systemLocaleId() { return localeIdOf(QLocale::system().name().toStdString()); }

}  // namespace sorven::platform
