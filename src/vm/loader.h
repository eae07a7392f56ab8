#pragma once
// Loading objects by name: the cached object list, the retryable load error, and the
// development-mode compile check that runs the script compiler on changed sources.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vm/machine.h"

namespace sorven::vm {

// Where objects come from: the file access layer in the runtime, memory in tests.
class ObjectSource {
 public:
  virtual ~ObjectSource() = default;
  virtual bool exists(const std::string& name) = 0;
  // Last-write time in 100 ns units; 0 for an archive member.
  virtual uint64_t fileTime(const std::string& name) = 0;
  // The whole file, or nothing when it cannot be opened.
  virtual std::optional<std::vector<uint8_t>> read(const std::string& name) = 0;
  // Registers the named resource sets again (folder sets are rescanned).
  virtual void registerSets(const std::vector<std::string>& sets) = 0;
  // Path on disk of a name found in a folder set; nothing for archive members or missing names.
  virtual std::optional<std::string> locateLoose(const std::string& name) = 0;
};

// Runs the script compiler, which writes the object itself (beside the source); returns its
// exit status, or nothing when it could not start.
class ScriptCompiler {
 public:
  virtual ~ScriptCompiler() = default;
  virtual std::optional<int> compile(const std::string& compilerPath, const std::vector<std::string>& arguments,
                                     const std::string& workingDirectory) = 0;
};

// Asked with the message after an object could not be read: true to read it again (the
// retryable error box's Retry), false to end the run.
using AskRetry = std::function<bool(const std::string& sjisText)>;

class ObjectLoader {
 public:
  ObjectLoader(Machine& machine, ObjectSource& source, AskRetry askRetry);

  // Never fails: the retryable box asks again until the object is read; Cancel throws
  // RuntimeExit(-1).
  ScriptObject& readObject(const std::string& name);
  // As readObject, but without asking: null when the object cannot be read (a name from a
  // save file, which may name anything).
  ScriptObject* tryReadObject(const std::string& name);
  // Development-mode compile check; 1 when the compiler ran. Does nothing without a compiler.
  int loadObject(const std::string& name);

  // `installedCompilers` are tried, in order, when the source's folder holds no compiler.
  void setCompiler(ScriptCompiler* compiler, std::vector<std::string> installedCompilers = {});

 private:
  std::optional<ObjectImage> tryRead(const std::string& normalised, uint64_t* time);
  void compile(const std::string& sourcePath, const std::string& objectName);

  Machine& m_;
  ObjectSource& source_;
  AskRetry askRetry_;
  ScriptCompiler* compiler_ = nullptr;
  std::vector<std::string> installedCompilers_;
};

// The compilers a development run falls back on: "SorvenCompile" beside the runtime (the build
// and the install link svasm there), then on the PATH.
std::vector<std::string> installedCompilers(const std::string& runtimeFolder);

// Set names the loader registers again when an object is missing.
std::vector<std::string> scenarioSets();
std::vector<std::string> scenarioAndUpdateSets();

}  // namespace sorven::vm
