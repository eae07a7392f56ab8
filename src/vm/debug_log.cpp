/*
 * Appends time-stamped lines to a log file when logging is enabled. Each write takes the time from
 * the injected clock, lets the formatter build the whole line, then opens, writes and closes the
 * file, so no handle is held between entries.
 */
#include "vm/debug_log.h"

#include <cstdio>

#include "common/format.h"

namespace sorven::vm {

std::tm currentLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string debugLogLine(const std::tm& when, const std::string& text) {
  // The remainder also cuts the year, which tm counts from 1900: 2031 arrives as 131 and prints as
  // "31".
  auto twoDigits = [](int value) { return format("%02d", value % 100); };
  return format("%s%s%s_%s%s %s\n", twoDigits(when.tm_year).c_str(), twoDigits(when.tm_mon + 1).c_str(),
                twoDigits(when.tm_mday).c_str(), twoDigits(when.tm_hour).c_str(), twoDigits(when.tm_min).c_str(),
                text.c_str());
}

DebugLog::DebugLog(std::filesystem::path file, bool enabled, LocalTime localTime)
    : file_(std::move(file)), enabled_(enabled), localTime_(std::move(localTime)) {}

void DebugLog::write(const std::string& sjisText) {
  if (!enabled_) return;
  // Appending keeps the log growing without limit; at worst a crash cuts the last line short.
  std::FILE* out = std::fopen(file_.c_str(), "ab");
  if (!out) return;
  std::string line = debugLogLine(localTime_(), sjisText);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fclose(out);
}

}  // namespace sorven::vm
