/*
 * Parses the command line, then assembles a source into an object or writes an object out as text.
 * runCommandLine picks one of two argument styles and ends in assembleFile or disassembleFile,
 * which take their input through readFile and write files through writeFile. Exit codes are kept
 * apart: 0 for success, 1 when reading, converting or writing fails, 2 when the arguments make no
 * sense. Messages go to the err stream, so out carries just help, version or disassembly text.
 */
#include "svasm/command_line.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "svasm/assembler.h"

namespace sorven::svasm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: svasm SOURCE -o OBJECT.svo [--scramble]\n"
    "       svasm --disassemble OBJECT.svo [-o TEXT] [--names FILE]\n"
    "       svasm /f /t /d /txt /sSOURCE     (the compiler's command line: SOURCE.svo beside SOURCE)\n"
    "       svasm --help | --version\n"
    "Sources are svasm assembly (docs/assembly.md) in UTF-8; Shift-JIS sources are read as such.\n";

bool validUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[pos]);
    // The high bits of the lead byte give the sequence length: 0xE3 masked with 0xF0 is 0xE0, so
    // it starts three bytes. A stray continuation byte such as 0x80 matches no pattern and gets 0.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // Leads 0xC0 and 0xC1 are refused because they could only spell ASCII in two bytes. The size
    // test comes before the loop below, which would otherwise read past a sequence cut off at the
    // end.
    if (length == 0 || (length == 2 && lead < 0xC2) || pos + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<uint8_t>(text[pos + i]) & 0xC0) != 0x80) return false;
    pos += length;
  }
  return true;
}

// Sources are UTF-8; one saved in Shift-JIS (as Windows editors of these games do) is taken as
// such when every character of it converts and converts back.
bool sourceAsUtf8(std::string& text, const fs::path& source, std::ostream& err) {
  if (validUtf8(text)) return true;
  std::string converted = sjis::toUtf8(text);
  // EF BF BD is U+FFFD, the replacement character. The text is replaced only if both tests pass,
  // so a rejected source is left as it was read.
  if (converted.find("\xEF\xBF\xBD") == std::string::npos && sjis::fromUtf8(converted) == text) {
    err << "svasm: note: " << source.string() << " is Shift-JIS text, read as such\n";
    text = std::move(converted);
    return true;
  }
  err << "svasm: " << source.string() << " is not UTF-8 text (nor Shift-JIS)\n";
  return false;
}

// Serves text and binary objects alike, since the bytes are copied unchanged into the string. On
// failure the contents are not touched and the reason has already been printed.
bool readFile(const fs::path& path, std::string& contents, std::ostream& err) {
  std::string failure;
  std::optional<std::vector<uint8_t>> bytes = readWholeFile(path, &failure);
  if (!bytes) {
    err << "svasm: " << failure << "\n";
    return false;
  }
  contents.assign(bytes->begin(), bytes->end());
  return true;
}

// Writes beside the target and renames into place, so a failure never leaves half a file.
bool writeFile(const fs::path& path, std::string_view contents, std::ostream& err) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    // Binary mode matters on Windows, where text mode would expand each 0x0A byte of an object
    // into two bytes.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state tested next. A
    // failed open is caught by the same test. The file must also be closed before the rename,
    // which Windows may refuse for an open file.
    out.close();
    if (!out) {
      err << "svasm: cannot write " << temporary.string() << "\n";
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    err << "svasm: cannot rename " << temporary.string() << " to " << path.string() << ": " << error.message() << "\n";
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

int assembleFile(const fs::path& source, const fs::path& object, bool scramble, std::ostream& err) {
  std::string text;
  if (!readFile(source, text, err) || !sourceAsUtf8(text, source, err)) return 1;
  AssemblyResult result = assemble(text, source.string());
  for (const SourceError& warning : result.warnings) err << warning.text() << "\n";
  for (const SourceError& error : result.errors) err << error.text() << "\n";
  // Warnings and errors are printed first, so they appear whether or not an image came out. The
  // image alone decides failure.
  if (!result.image) return 1;
  // The option only turns the flag on; an image that already has it set keeps it without
  // --scramble.
  if (scramble) result.image->scrambled = true;
  std::vector<uint8_t> bytes = vm::serializeObject(*result.image);
  return writeFile(object, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err) ? 0 : 1;
}

int disassembleFile(const fs::path& object, const fs::path& output, const fs::path& namesFile, std::ostream& out,
                    std::ostream& err) {
  NameBook names;
  if (!namesFile.empty()) {
    std::string text;
    if (!readFile(namesFile, text, err)) return 1;
    // Rejected name lines are counted in a note and do not stop the disassembly, whereas an
    // unreadable names file does.
    if (int rejected = names.addLines(text))
      err << "svasm: " << namesFile.string() << ": " << rejected << " lines are not names, ignored\n";
  }
  std::string bytes;
  if (!readFile(object, bytes, err)) return 1;
  std::string reason;
  auto image = vm::parseObject(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &reason);
  if (!image) {
    err << "svasm: " << object.string() << ": " << reason << "\n";
    return 1;
  }
  std::string text = disassemble(*image, &names);
  if (output.empty()) {
    out << text;
    // Text sent to the stream has no temporary file behind it, so the stream state is what reports
    // a failed write.
    return out ? 0 : 1;
  }
  return writeFile(output, text, err) ? 0 : 1;
}

bool isCompilerSwitch(const std::string& arg) { return arg == "/f" || arg == "/t" || arg == "/d" || arg == "/txt"; }

// The runtime's compile check starts the compiler as "/f /t /d /txt /s<source>".
int compilerCommandLine(const std::vector<std::string>& args, std::ostream& err) {
  for (const std::string& arg : args) {
    // A bare "/s" names nothing and is passed over. The first argument with a path wins:
    // "/sdir/main.txt" reads dir/main.txt and writes dir/main.svo.
    if (arg.size() > 2 && arg.starts_with("/s")) {
      fs::path source = arg.substr(2);
      return assembleFile(source, fs::path(source).replace_extension(".svo"), false, err);
    }
  }
  err << "svasm: the compiler command line names no source (/s<source>)\n" << kUsage;
  return 2;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // This scan runs before normal parsing, which would take "/f" for an input path because it does
  // not start with "-".
  for (const std::string& arg : args)
    if (isCompilerSwitch(arg)) return compilerCommandLine(args, err);

  fs::path input, output, names;
  bool scramble = false, disassembling = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value is consumed by stepping i. A final "-o" with no value fails this test and falls
    // through to the unexpected argument message.
    if (arg == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (arg == "--names" && i + 1 < args.size()) {
      names = args[++i];
    } else if (arg == "--scramble") {
      scramble = true;
    } else if (arg == "--disassemble") {
      disassembling = true;
    } else if (arg == "-h" || arg == "--help") {
      out << kUsage;
      return 0;
    } else if (arg == "--version") {
      out << "svasm 0.1.0\n";
      return 0;
    } else if (input.empty() && !arg.starts_with("-")) {
      input = arg;
    } else {
      err << "svasm: unexpected argument '" << arg << "'\n" << kUsage;
      return 2;
    }
  }
  // The first condition that holds is the one reported. Disassembling without -o is allowed and
  // prints to the out stream.
  const char* wrong = input.empty()                  ? "no input file"
                      : disassembling && scramble      ? "--scramble is for assembling"
                      : !disassembling && output.empty() ? "no output file (-o OBJECT.svo)"
                      : !disassembling && !names.empty() ? "--names is for disassembling"
                                                       : nullptr;
  if (wrong) {
    err << "svasm: " << wrong << "\n" << kUsage;
    return 2;
  }
  return disassembling ? disassembleFile(input, output, names, out, err) : assembleFile(input, output, scramble, err);
}

}  // namespace sorven::svasm
