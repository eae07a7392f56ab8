#pragma once
// The about dialog of development mode, with the development switches. Texts are Shift-JIS.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorven::platform {

struct AboutText {
  std::string appName, version, copyright;  // APPNAME, VERSION, COPYRIGHT
  std::string url;                          // URL: shown underlined, opened when clicked
};

// The switches, as the registry values of the same names hold them.
struct DebugSwitches {
  bool reportNoVoice = false;      // ReprotNoVoice
  bool logNoVoice = true;          // LogNoVoice
  bool reportNoPic = false;        // ReprotNoPic
  bool logNoPic = true;            // LogNoPic
  bool fastVoicePlay = false;      // FastVoicePlay
  bool autoOpenErrorLine = true;   // AutoOpenErrorLine
  std::string watchList;           // WatchList
  std::string editor;              // Editor
  bool operator==(const DebugSwitches&) const = default;
};

class AboutDialogs {
 public:
  virtual ~AboutDialogs() = default;
  // The debug about dialog over `switches`: the changed switches for OK, nothing for Cancel or
  // a right-button click. `openUrl` is called for a click on the address.
  virtual std::optional<DebugSwitches> showDebugAbout(const std::string& caption, const AboutText& text,
                                                      const DebugSwitches& switches,
                                                      const std::function<void(const std::string& url)>& openUrl) = 0;
};

// Qt dialogs; need a QApplication.
std::unique_ptr<AboutDialogs> makeQtAboutDialogs();
// Headless runs: the dialog's text goes to standard error and it is cancelled.
std::unique_ptr<AboutDialogs> makeHeadlessAboutDialogs();

}  // namespace sorven::platform
