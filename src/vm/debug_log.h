#pragma once
// The debug log "debugout.log" in the user data folder. Every entry is one line
// "YYMMDD_HHMM text\n" in local time; the file is opened for each entry and closed again, and
// only development mode writes it. A log that cannot be opened drops the entry silently.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace sorven::vm {

// The local time of the machine.
std::tm currentLocalTime();

// "%s%s%s_%s%s %s\n": two-digit year, month, day, "_", hour, minute, a blank, the text.
std::string debugLogLine(const std::tm& when, const std::string& text);

class DebugLog {
 public:
  using LocalTime = std::function<std::tm()>;
  // `file` is the log's path on disk; `enabled` is true in development mode only.
  DebugLog(std::filesystem::path file, bool enabled, LocalTime localTime = currentLocalTime);

  void write(const std::string& sjisText);
  bool enabled() const { return enabled_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  bool enabled_;
  LocalTime localTime_;
};

}  // namespace sorven::vm
