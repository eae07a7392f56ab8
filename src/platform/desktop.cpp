/*
 * Connects the program to the Linux desktop through Qt and the desktops' own command-line tools.
 * Links and documents are checked first and then go to the default handler. A wallpaper change
 * picks a tool by the desktop's name and reports the outcome as a number. The rest looks up the
 * user's folders and turns locale names into Windows identifiers.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <map>
#include <optional>

namespace sorven::platform {

bool openWebAddress(const std::string& utf8Url) {
  QUrl url(QString::fromStdString(utf8Url), QUrl::TolerantMode);
  // Text without a scheme parses as a mere path and has no host, so it is refused here.
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() != "http" && url.scheme() != "https") return false;
  return QDesktopServices::openUrl(url);
}

bool openDocument(const std::filesystem::path& file) {
  std::error_code error;
  // The error-code form makes a missing or unreadable path count as false instead of throwing;
  // folders are refused as well.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

namespace {

// Runs a desktop tool with an argument vector; its standard output, or nothing on failure.
std::optional<QString> runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // No shell is involved, so a path with spaces stays one argument. A tool that is missing, takes
  // over 10 seconds, crashes or exits with a code other than 0 counts as a failure.
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

bool setGnomeWallpaper(const QString& schema, const QString& uri, int style) {
  const char* options = style == 1 ? "wallpaper" : style == 2 ? "stretched" : "centered";
  bool ok = runTool("gsettings", {"set", schema, "picture-uri", uri}).has_value();
  // The dark variant is a separate key that not every GNOME version has, so its result is not
  // looked at.
  if (schema == "org.gnome.desktop.background") runTool("gsettings", {"set", schema, "picture-uri-dark", uri});
  return ok && runTool("gsettings", {"set", schema, "picture-options", options}).has_value();
}

// Every monitor's and workspace's image of the XFCE desktop.
bool setXfceWallpaper(const QString& path, int style) {
  std::optional<QString> properties = runTool("xfconf-query", {"-c", "xfce4-desktop", "-l"});
  if (!properties) return false;
  // XFCE numbers its styles differently: 1 (tile) becomes 2, 2 (stretch) becomes 3, and anything
  // else becomes 1 (centred).
  QString imageStyle = QString::number(style == 1 ? 2 : style == 2 ? 3 : 1);
  bool any = false;
  for (const QString& property : properties->split('\n', Qt::SkipEmptyParts)) {
    if (property.endsWith("/last-image")) {
      any = true;
      // The first image that cannot be set ends the loop; those set before it keep the new
      // picture. A failing style below is ignored.
      if (!runTool("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", path})) return false;
    } else if (property.endsWith("/image-style")) {
      runTool("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", imageStyle});
    }
  }
  // False when no image property was listed, which the caller reports as 2.
  return any;
}

}  // namespace

int setDesktopWallpaper(const std::filesystem::path& file, int style) {
  std::error_code error;
  // The desktop reads the file later from its own working directory, so a relative path would not
  // lead it there.
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error || !std::filesystem::is_regular_file(absolute, error)) return 1;
  QString path = QString::fromStdString(absolute.string());
  QString uri = QUrl::fromLocalFile(path).toString();
  // The variable is a colon-separated list in mixed case: "Budgie:GNOME" becomes "budgie" and
  // "gnome". The first branch below that finds one of its names wins, whatever the order in the
  // list.
  QStringList desktops =
      QProcessEnvironment::systemEnvironment().value("XDG_CURRENT_DESKTOP").toLower().split(':', Qt::SkipEmptyParts);
  auto on = [&](const char* name) { return desktops.contains(name); };
  bool set;
  if (on("kde")) {
    const char* fill = style == 1 ? "tile" : style == 2 ? "stretch" : "pad";
    set = runTool("plasma-apply-wallpaperimage", {"--fill-mode", fill, path}).has_value();
  } else if (on("xfce")) {
    set = setXfceWallpaper(path, style);
  } else if (on("x-cinnamon") || on("cinnamon")) {
    set = setGnomeWallpaper("org.cinnamon.desktop.background", uri, style);
  } else if (on("gnome") || on("unity") || on("budgie") || on("pantheon")) {
    set = setGnomeWallpaper("org.gnome.desktop.background", uri, style);
  } else {
    return 3;
  }
  return set ? 0 : 2;
}

// Qt can name a folder that does not exist, so that case is turned into "" too.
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

// Three steps, from exact to general: "ja_JP.UTF-8" is cut to "ja_JP" and found as 0x0411; "de_AT"
// is not listed, so "de" gives (1 << 10) | 0x07 = 0x0407; "C" matches neither table and gives
// 0x0409.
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
