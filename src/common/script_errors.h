#pragma once
// Where script-visible failures go. The script machine implements it with the script error
// report (silent in distribution mode; in development mode location prefix, debug log and the
// retryable box). Subsystems hold a reference and report messages that begin with the
// built-in's name and " : ". Messages are Shift-JIS (see common/format.h, `message`).

#include <string>
#include <vector>

namespace sorven {

class ScriptErrors {
 public:
  virtual ~ScriptErrors() = default;
  // Returns when the player chose Retry (or at once when reports are silent).
  virtual void report(const std::string& text) = 0;
  // The same text with its location prefix, written to the debug log only.
  virtual void warn(const std::string& text) = 0;
  // A report that is never silent, not even in distribution mode (a missing function).
  virtual void reportAlways(const std::string& text) { report(text); }
  // The retryable box for a condition that ends the runtime whatever the player chooses.
  virtual void fatal(const std::string& text) { report(text); }
};

// Collects reports; for tests and tools.
class RecordingScriptErrors final : public ScriptErrors {
 public:
  void report(const std::string& text) override { reports.push_back(text); }
  void warn(const std::string& text) override { warnings.push_back(text); }
  void fatal(const std::string& text) override { fatals.push_back(text); }
  std::vector<std::string> reports, warnings, fatals;
};

}  // namespace sorven
