#pragma once
// The editor jump of development mode: the source of a script object opened at a line in the
// author's editor. The editor command names the file with "%fn%" and the line with "%line%";
// it is split into words first and started with an argument vector, so a file name stays one
// argument whatever it holds.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::vm {

// Words of a command line: blanks separate them, double or single quotes group (and go).
std::vector<std::string> splitCommandLine(std::string_view command);

// The editor's argument vector: the command's words with the first "%fn%" replaced by the
// source path and then the first "%line%" by the line. Empty for an empty command.
std::vector<std::string> editorArguments(std::string_view command, const std::string& sourcePath, int line);

// What the default editor command is chosen from (UTF-8).
struct EditorDefaults {
  std::string visual, editor;  // $VISUAL, $EDITOR
  std::optional<std::string> fastReadLine;  // the third remaining line of fastread.inf
};
// The command in use (UTF-8): the Editor setting, unless it is "none"; in development mode
// "none" becomes $VISUAL, else $EDITOR, with "+%line%" and "%fn%", else the fastread.inf line.
std::string editorCommand(const std::string& setting, bool development, const EditorDefaults& defaults);

// Where a script object was found: the file in a folder, or the archive that holds it.
struct ObjectPlace {
  std::filesystem::path file;
  bool inArchive = false;
};
// The object's source: in the folder above the object's folder (or its archive), the base name
// with ".txt" when that file exists, else with ".svs"; names are found regardless of case.
std::filesystem::path sourceOf(const ObjectPlace& place, const std::string& utf8BaseName);

struct SourceEditorSetup {
  bool development = false;
  std::string command;  // editorCommand's result
  std::function<std::optional<ObjectPlace>(const std::string& sjisObjectFile)> locate;
  // Starts the program with its arguments; false when it cannot start.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> start;
};

class SourceEditor {
 public:
  explicit SourceEditor(SourceEditorSetup setup) : setup_(std::move(setup)) {}
  // Opens the source of `objectName` (as the machine names it, "START.SVO") at `line`. Nothing
  // happens in distribution mode, without a command, or for an object that is not found.
  bool open(const std::string& objectName, int line);
  const std::string& command() const { return setup_.command; }

 private:
  SourceEditorSetup setup_;
};

}  // namespace sorven::vm
