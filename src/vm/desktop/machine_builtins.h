#pragma once
// The built-ins of the script machine's own table: arithmetic, strings, text files, clipboard,
// registry, the debug output and the message boxes scripts open.

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "vm/builtin.h"
#include "vm/desktop/machine_files.h"
#include "vm/desktop/machine_services.h"

namespace sorven::vm {

// Every argument formatted by its type and followed by a blank: "%d ", "%f ", "%s ",
// "[INT_ARRAY] ", "[FIXED_ARRAY] ", "[STRING_ARRAY] ".
std::string formatValues(const BuiltinCall& call);
// The `debugout` entry: the values, then one line per frame (innermost first, lower-cased),
// the dashes line, and every ".svo" turned into ".svs" so that the trace names the sources.
std::string debugoutEntry(const std::string& values, const std::vector<TraceFrame>& frames);

class MachineBuiltins {
 public:
  explicit MachineBuiltins(MachineServices services);
  MachineBuiltins(const MachineBuiltins&) = delete;
  MachineBuiltins& operator=(const MachineBuiltins&) = delete;

  // The built-ins keep a pointer to this object: it must outlive the registry.
  void registerIn(BuiltinRegistry& registry);
  static BuiltinSection section();

  // The debug trace of `debugout` for this call, written to the debug log in development mode.
  void debugout(const BuiltinCall& call);

 private:
  static std::vector<BuiltinTable<MachineBuiltins>> tables();
  static BuiltinTable<MachineBuiltins> arithmeticTable();
  static BuiltinTable<MachineBuiltins> stringTable();
  static BuiltinTable<MachineBuiltins> fileTable();
  static BuiltinTable<MachineBuiltins> dialogTable();
  static BuiltinTable<MachineBuiltins> systemTable();

  template <platform::BoxIcon icon, platform::BoxButtons buttons>
  static void scriptBox(MachineBuiltins& b, BuiltinCall& call);
  template <platform::BoxButtons buttons>
  static void errorBox(MachineBuiltins& b, BuiltinCall& call);
  TextFileReader* readerFor(BuiltinCall& call);
  void closeFile(int32_t handle);

  std::string debugoutText(const BuiltinCall& call);
  std::string textInput(const BuiltinCall& call);
  // Shows a script's box and gives 1 for OK, Retry or Yes of a two-button box, else 0.
  int32_t showScriptBox(platform::BoxIcon icon, platform::BoxButtons buttons, const std::string& text);
  int32_t createTextFile(const std::string& name);
  void reportBadHandle(const char* builtin);

  MachineServices services_;
  ScriptFileTable files_;
};

}  // namespace sorven::vm
