// The text-file built-ins: reading resource files field by field or line by line, and writing
// a file the player chooses with the save dialog.

#include <filesystem>

#include "common/format.h"
#include "common/script_errors.h"
#include "common/sjis.h"
#include "platform/input_dialogs.h"
#include "platform/paths.h"
#include "vm/desktop/machine_builtins.h"
#include "vm/desktop/machine_strings.h"

namespace sorven::vm {
namespace {

// The proposed name without any folder, so a script cannot point the dialog elsewhere.
std::string baseNameOf(const std::string& sjisName) {
  // "../x/save.txt" becomes "save.txt"; a name ending in a slash becomes empty.
  std::string base = std::filesystem::path(platform::toFileSystemPath(sjisName)).filename().string();
  // filename() lets "." and ".." through, and joined to a folder they would name a folder instead
  // of a file.
  return base == "." || base == ".." ? std::string() : base;
}

// Counted in Shift-JIS bytes and tested with >=, so the longest accepted path has 191.
constexpr size_t kPathLimit = 192;

}  // namespace

void MachineBuiltins::reportBadHandle(const char* builtin) {
  services_.errors->report(message("%s : ファイルハンドルが不正です", builtin));
}

// Asks the player for a path, then opens a writer and files it under a handle. Each failure on the
// way gives 0, which scripts may pass on to the other file built-ins without an error.
int32_t MachineBuiltins::createTextFile(const std::string& name) {
  std::filesystem::path folder = services_.desktopFolder();
  std::error_code error;
  // The error_code overload does not throw; if the current folder cannot be found either, the
  // proposal is the bare name.
  if (folder.empty()) folder = std::filesystem::current_path(error);
  platform::SaveFileRequest request{sjis::fromUtf8("テキストの保存"), "TXT Files (*.TXT)", "*.txt", "txt",
                                    (folder / baseNameOf(name)).string()};
  services_.beginDialog();
  std::optional<std::string> chosen = services_.dialogs->askSaveFile(request);
  services_.endDialog();
  // A cancelled dialog creates nothing; the handle 0 makes the later file built-ins do nothing.
  if (!chosen) return 0;
  // The dialog's path is UTF-8, so it is converted before measuring: 90 kana take 270 bytes in
  // UTF-8 but 180 in Shift-JIS, and pass.
  if (sjis::fromUtf8(*chosen).size() >= kPathLimit) {
    services_.boxes->error(services_.windowTitle(), message("ファイル名が長すぎます"));
    return 0;
  }
  // Creates the temporary file at once; the chosen name itself appears or changes when the writer
  // commits.
  std::unique_ptr<TextFileWriter> writer = TextFileWriter::create(*chosen);
  if (!writer) {
    services_.boxes->error(services_.windowTitle(), message("エラーです"));
    return 0;
  }
  return files_.add(std::move(writer));
}

// Handle 0 is what a failed open or create gave: reading it gives nothing, quietly.
TextFileReader* MachineBuiltins::readerFor(BuiltinCall& call) {
  // The handle of a file being written also finds no reader, so it is reported like a stale one.
  // The built-in's name comes from the call, which lets all reading built-ins share this method.
  int32_t handle = call.intArgOr(0, 0);
  TextFileReader* reader = files_.reader(handle);
  if (!reader && handle != 0) reportBadHandle(std::string(call.name()).c_str());
  return reader;
}

BuiltinTable<MachineBuiltins> MachineBuiltins::fileTable() {
  static constexpr BuiltinDef<MachineBuiltins> kTable[] = {
      {"file_open", "name$",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // The reader owns the file's bytes, so later reads never go back to the resource. A
         // resource that cannot be read gives handle 0.
         std::optional<std::string> bytes = b.services_.readResource(call.stringArgOr(0, ""));
         call.returnInt(bytes ? b.files_.add(std::make_unique<TextFileReader>(std::move(*bytes))) : 0);
       }},
      {"file_create", "name$",
       [](MachineBuiltins& b, BuiltinCall& call) { call.returnInt(b.createTextFile(call.stringArgOr(0, ""))); }},
      {"file_read", "handle",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // Takes the next field from the same reader as `file_read$`, so mixed calls continue
         // where the last one stopped. The end of the file gives 0, just like a field holding 0.
         TextFileReader* reader = b.readerFor(call);
         std::optional<std::string> field = reader ? reader->nextField() : std::nullopt;
         call.returnInt(field ? leadingInt(*field) : 0);
       }},
      {"file_read$", "handle",
       [](MachineBuiltins& b, BuiltinCall& call) {
         TextFileReader* reader = b.readerFor(call);
         call.returnString(reader ? reader->nextField().value_or("") : "");
       }},
      {"file_read_line$", "handle",
       [](MachineBuiltins& b, BuiltinCall& call) {
         TextFileReader* reader = b.readerFor(call);
         call.returnString(reader ? reader->nextContentLine() : "");
       }},
      {"file_gets$", "handle",
       [](MachineBuiltins& b, BuiltinCall& call) {
         TextFileReader* reader = b.readerFor(call);
         call.returnString(reader ? reader->nextUncommentedLine() : "");
       }},
      {"file_puts", "handle, text$",
       [](MachineBuiltins& b, BuiltinCall& call) {
         int32_t handle = call.intArgOr(0, 0);
         // A failed write is not reported here; the writer remembers it until `file_close`. A
         // handle opened for reading is reported as bad.
         if (TextFileWriter* writer = b.files_.writer(handle)) {
           writer->writeLine(call.stringArgOr(1, ""));
         } else if (handle != 0) {
           b.reportBadHandle("file_puts");
         }
         call.returnInt(0);
       }},
      {"file_close", "handle", [](MachineBuiltins& b, BuiltinCall& call) { b.closeFile(call.intArgOr(0, 0)); }},
  };
  return kTable;
}

void MachineBuiltins::closeFile(int32_t handle) {
  // The target name must be copied before close(), which destroys the writer.
  TextFileWriter* writer = files_.writer(handle);
  std::string target = writer ? writer->target().string() : std::string();
  if (handle == 0 || files_.close(handle)) return;
  // close() gives false both for an unknown handle and for a failed write. A target name exists
  // only if there was a writer, so an empty one means a bad handle.
  if (target.empty()) return reportBadHandle("file_close");
  services_.errors->report(message("file_close : ファイル[%s]の書き込みで失敗しました", sjis::fromUtf8(target).c_str()));
}

}  // namespace sorven::vm
