/*
 * Turns the argument list into options, a game folder and, where the run should stop at once, an
 * exit status. Arguments are taken from left to right, and the first bad one ends the parse with
 * status 2 and the usage on the error stream. Help and version also end it, with status 0 and
 * their text on the output stream. File names given to options are resolved against the caller's
 * current folder; the game folder is stored as typed.
 */
#include "shell/command_line.h"

#include <charconv>

namespace sorven::shell {
namespace {

constexpr const char* kUsage =
    "usage: sorven [options] [GAMEDIR]\n"
    "       sorven --check [GAMEDIR]\n"
    "  --headless          offscreen window, dummy audio, message boxes answered on stderr\n"
    "  --virtual-clock     time advances only by the runtime's own sleeps\n"
    "  --max-ms N          end with status 3 once N ms have passed, on the script clock or in real time\n"
    "  --dump-screen FILE  write the front page as a BMP at exit\n"
    "  --input FILE        play the timed events of FILE (keys, mouse, gamepad, close, menu\n"
    "                      commands; docs/input.md)\n"
    "  --dump-screen-at MS:FILE  write the front page as a BMP when the first frame at or after\n"
    "                      MS ms of the run's clock has been shown (repeatable)\n"
    "  --dump-audio FILE   write what the run played as a WAV file (44,100 Hz stereo 16-bit),\n"
    "                      its first sample at clock time 0; the sound plays on the run's clock\n"
    "  --answer yes|no     how headless message boxes answer questions\n"
    "  --check             say what the game folder holds and whether it can start; runs nothing\n"
    "  /DEBUG:N            the debugger link on socket N, inherited from the debugger that starts\n"
    "                      the runtime (svdebug)\n"
    "  -h, --help, --version\n";

std::optional<int64_t> nonNegativeInteger(const std::string& text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12" gives 12, while "12ms" stops at the m and is refused,
  // as are empty text, a negative number and one too large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The leading digits, as the engine read the handle; anything else is no debugger.
int debuggerDescriptor(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Unlike the check above, trailing text is allowed: "12abc" gives 12. "abc", "0" and "-3" all
  // give 0.
  return error == std::errc() && value > 0 ? value : 0;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& currentFolder,
                             std::FILE* out, std::FILE* err) {
  CommandLine line;
  // Returns a copy of what was parsed so far, so each caller must return it straight away.
  auto fail = [&](const std::string& why) {
    std::fprintf(err, "sorven: %s\n%s", why.c_str(), kUsage);
    line.exitNow = 2;
    return line;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool takesValue = arg == "--max-ms" || arg == "--dump-screen" || arg == "--dump-screen-at" || arg == "--dump-audio" ||
                      arg == "--answer" || arg == "--input";
    if (takesValue && i + 1 >= args.size()) return fail(arg + " needs a value");
    // The next argument is taken whatever it looks like: "--dump-screen --headless" names a file
    // "--headless". Advancing `i` here keeps the value from being parsed as an argument of its
    // own.
    const std::string value = takesValue ? args[++i] : std::string();
    if (arg == "--headless") {
      line.options.headless = true;
    } else if (arg == "--virtual-clock") {
      line.options.virtualClock = true;
    } else if (arg == "--check") {
      line.check = true;
    } else if (arg == "--max-ms") {
      line.options.maxMs = nonNegativeInteger(value);
      // Tests whether a number was read, not its size, so 0 is accepted.
      if (!line.options.maxMs) return fail("--max-ms takes a number of milliseconds, not '" + value + "'");
    } else if (arg == "--dump-screen") {
      // An absolute value replaces the current folder when joined. Normalising works on the text
      // alone, so the file need not exist yet.
      line.options.dumpScreen = (currentFolder / value).lexically_normal().string();
    } else if (arg == "--input") {
      input::InputScript script = input::readInputScript(currentFolder / value);
      // The script is read during parsing, so a bad one is reported before anything runs.
      if (!script.error.empty()) return fail("--input " + script.error);
      line.options.scriptedInput = std::move(script.events);
    } else if (arg == "--dump-screen-at") {
      size_t colon = value.find(':');
      auto ms = nonNegativeInteger(value.substr(0, colon));
      // Without a colon, the substring above is the whole value, so "500" would pass as a time;
      // hence the separate test. The split is at the first colon: "500:a:b.bmp" means 500 ms and
      // the file "a:b.bmp".
      if (colon == std::string::npos || !ms || colon + 1 == value.size())
        return fail("--dump-screen-at takes MS:FILE, not '" + value + "'");
      line.options.dumpScreenAt.emplace_back(*ms, (currentFolder / value.substr(colon + 1)).lexically_normal());
    } else if (arg == "--dump-audio") {
      line.options.dumpAudio = (currentFolder / value).lexically_normal().string();
    } else if (arg == "--answer") {
      if (value != "yes" && value != "no") return fail("--answer takes yes or no, not '" + value + "'");
      line.options.answerNo = value == "no";
    } else if (arg == "--version") {
      std::fprintf(out, "sorven 0.1.0\n");
      line.exitNow = 0;
      return line;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      line.exitNow = 0;
      return line;
    } else if (arg.starts_with("/DEBUG:")) {
      // Skips the seven characters of "/DEBUG:" and looks at no more than 13 after them. This
      // branch has to come before the game folder's, which would otherwise take the argument as a
      // path because it does not start with "-".
      line.options.debuggerSocket = debuggerDescriptor(arg.substr(7, 13));
    } else if (arg.starts_with("-")) {
      return fail("unknown option '" + arg + "'");
    } else if (!line.gameFolder.empty()) {
      return fail("one game folder only: '" + line.gameFolder + "' and '" + arg + "'");
    } else {
      line.gameFolder = arg;
    }
  }
  return line;
}

}  // namespace sorven::shell
