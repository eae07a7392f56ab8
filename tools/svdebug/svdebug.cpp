/*
 * Runs a game's runtime as a child process and debugs it over a socket pair. run() parses the
 * options, then debug() forks the runtime, gives a Session the near end of the link and returns
 * the runtime's exit status. Session::serve() handles messages until the link closes; a stop
 * message leads to atStop(), which reads commands until one lets the game go on. Each request
 * blocks until its result arrives, and unrelated messages that come meanwhile wait in later_ for
 * serve().
 */
#include "svdebug.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "common/hash.h"
#include "common/little_endian.h"
#include "common/sjis.h"
#include "platform/debug_socket.h"
#include "vm/desktop/debugger_messages.h"
#include "vm/objects.h"
#include "vm/value.h"

namespace sorven::svdebug {
namespace {

namespace msg = vm::debugger;
using platform::DebugFrame;

constexpr const char* kUsage =
    "usage: svdebug [options] GAMEDIR [-- RUNTIME-OPTIONS...]\n"
    "  -b, --break OBJECT:LINE  a breakpoint, set before the first line runs (repeatable)\n"
    "  -x, --commands FILE      read the commands from FILE instead of standard input\n"
    "  --runtime PATH           the sorven executable (default: beside svdebug, else on PATH)\n"
    "  -h, --help, --version\n";

constexpr const char* kCommands =
    "commands, at a stop:\n"
    "  break OBJECT LINE   (b)  set a breakpoint: the object's name (start or start.svo) and a line\n"
    "  delete [OBJECT LINE]     remove that breakpoint, or every one\n"
    "  next                (n)  step over: the next line of this thread at this depth or outside it\n"
    "  step                (s)  step into: the very next line, in any function\n"
    "  finish              (f)  step out: the next line of this thread in a calling function\n"
    "  continue            (c)  run on to a breakpoint\n"
    "  print NAME          (p)  a variable: @name, #name or %name (@GLOBAL when no group is given)\n"
    "  local N                  slot N of the current function's locals (-2 is the first argument)\n"
    "  where                    the stop again\n"
    "  quit                (q)  end the game through its normal shutdown\n"
    "  help\n"
    "Ctrl-C while the game runs stops it at the next line.\n";

// A signal handler may do very little, so it only sets this flag; serve() turns it into a request
// to the runtime.
volatile sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// The whole text must be a number that fits: "12a", an empty text and "+5" give nothing, "-2" is
// accepted.
std::optional<int32_t> integer(const std::string& text) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A breakpoint as typed: the object's name and a line.
struct Breakpoint {
  std::string object;  // normalised, Shift-JIS
  int32_t line = 0;
  uint32_t hash() const { return crc32(object); }
  std::string shown() const { return sjis::toUtf8(object) + "(" + std::to_string(line) + ")"; }
};

// Gives nothing for an empty object name or a line outside 0 to 65535. The name is normalised
// here, before hash() is taken, because the runtime is sent only the hash.
std::optional<Breakpoint> breakpointOf(const std::string& object, const std::string& line) {
  std::optional<int32_t> number = integer(line);
  if (object.empty() || !number || *number < 0 || *number > 65535) return std::nullopt;
  return Breakpoint{vm::normaliseObjectName(sjis::fromUtf8(object)), *number};
}

// A variable's full name: a name without a group is a global one.
std::string fullName(const std::string& name) {
  // The search starts after the sigil, which may be '@' itself: "@flag" becomes "@flag@GLOBAL",
  // while "#kuitan@CONFIG" stays as it is.
  if (name.size() > 1 && name.find('@', 1) == std::string::npos) return name + "@GLOBAL";
  return name;
}

// One debugging run over one link. It owns the socket but not the two streams; debug() closes the
// command file after serve() returns.
class Session {
 public:
  Session(std::unique_ptr<platform::DebugSocket> socket, std::FILE* commands, std::FILE* out)
      : socket_(std::move(socket)), commands_(commands), out_(out) {}

  // Only stored here and sent when the runtime's handshake arrives, so it has to be called before
  // serve().
  void addInitialBreakpoint(const Breakpoint& b) { initial_.push_back(b); }
  // Serves the runtime until the link closes.
  void serve();

 private:
  struct Answer {
    // The callers that look at it take 0 as success.
    int32_t result = 0;
    std::vector<DebugFrame> data;  // copied data sent before the result
  };

  void handle(const DebugFrame& frame);
  // Reads commands until one lets the runtime go on.
  void atStop();
  bool command(const std::string& line);  // true when the runtime goes on
  std::optional<Answer> request(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0);
  void setBreakpoint(const Breakpoint& b);
  void deleteBreakpoint(const Breakpoint& b);
  void printRecord(const std::string& label, std::optional<Answer> answer);
  void say(const std::string& text) {
    // Flushed each time so that the line is visible before the next wait for the runtime, even
    // through a pipe.
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
  }

  std::unique_ptr<platform::DebugSocket> socket_;
  std::FILE* commands_;
  std::FILE* out_;
  std::vector<Breakpoint> initial_;
  std::string stop_;  // where the runtime stands, as shown
  std::vector<DebugFrame> later_;  // messages that came while an answer was awaited
};

void Session::serve() {
  for (;;) {
    std::optional<DebugFrame> frame;
    // Queued messages go first, in order of arrival, and are still handled after the link has
    // closed, so an exit notice that came during a request is not lost.
    if (!later_.empty()) {
      frame = std::move(later_.front());
      later_.erase(later_.begin());
    } else if (socket_->open()) {
      frame = socket_->receive(-1);
    } else {
      return;
    }
    if (frame) {
      handle(*frame);
    } else if (interrupted && socket_->open()) {
      // Cleared before the request, so that a Ctrl-C arriving during it is not wiped. The stop
      // itself comes later as an ordinary message through handle().
      interrupted = 0;
      request(msg::kStepIntoAnyThread);
    }
  }
}

void Session::handle(const DebugFrame& frame) {
  if (frame.kind != DebugFrame::Kind::Message) return;
  switch (frame.message) {
    case msg::kConnected: say("connected to the runtime (process " + std::to_string(frame.wParam) + ")"); break;
    case msg::kHandshake:
      // setBreakpoint() waits for each answer, so the breakpoints have been dealt with before the
      // acknowledgement goes out. The usage text promises that they are set before the first line
      // runs.
      for (const Breakpoint& b : initial_) setBreakpoint(b);
      socket_->send(DebugFrame::of(msg::kAcknowledge));
      break;
    case msg::kExited: say("the runtime is ending"); break;
    case msg::kCopyData:
      // The exact size is checked first because the name and the line are read from fixed
      // positions in the record.
      if (frame.lParam == msg::kBreakData && frame.data.size() == msg::kBreakDataSize) {
        // The name may fill its field with no zero at the end, so its length is bounded by the
        // field size.
        std::string name(frame.data.c_str(), strnlen(frame.data.data(), msg::kBreakNameSize));
        int32_t line = static_cast<int32_t>(loadLe32(reinterpret_cast<const uint8_t*>(frame.data.data()) + 68));
        stop_ = sjis::toUtf8(name) + "(" + std::to_string(line) + ")";
        say("stopped at " + stop_);
        atStop();
      }
      break;
    default: break;
  }
}

void Session::atStop() {
  char* text = nullptr;
  size_t capacity = 0;
  for (;;) {
    std::fprintf(out_, "(svdebug) ");
    std::fflush(out_);
    // getline() allocates the buffer and enlarges it as needed across calls, so it is freed once,
    // after the loop.
    ssize_t length = ::getline(&text, &capacity, commands_);
    if (length < 0) {
      say("quit");  // the commands have ended: so does the game
      request(msg::kQuit);
      break;
    }
    std::string line(text, static_cast<size_t>(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!isatty(fileno(commands_))) say(line);  // a transcript shows what was asked
    // The link can close during a command that does not resume the game, such as print. Without
    // the second test the prompt would go on with no runtime behind it.
    if (command(line) || !socket_->open()) break;
  }
  std::free(text);
}

// Looks at no more than three words and ignores the rest of the line.
bool Session::command(const std::string& line) {
  std::istringstream words(line);
  std::string verb, first, second;
  words >> verb >> first >> second;
  // The answer is not examined. Returning true leaves the prompt, and serve() then waits for the
  // next stop or finds the link closed.
  auto goOn = [&](uint32_t message) {
    request(message);
    return true;
  };
  // An empty line just brings the prompt back; it does not repeat the last command.
  if (verb.empty()) return false;
  if (verb == "next" || verb == "n") return goOn(msg::kContinueOver);
  if (verb == "step" || verb == "s") return goOn(msg::kContinueInto);
  if (verb == "finish" || verb == "f") return goOn(msg::kContinueOut);
  if (verb == "continue" || verb == "c") return goOn(msg::kContinue);
  if (verb == "quit" || verb == "q") return goOn(msg::kQuit);
  if (verb == "where") {
    // "delete start" without a line also comes here, fails in breakpointOf() and gets the hint.
    // Only a bare "delete" reaches the branch that removes every breakpoint.
    say("stopped at " + stop_);
  } else if (verb == "break" || verb == "b" || (verb == "delete" && !first.empty())) {
    std::optional<Breakpoint> b = breakpointOf(first, second);
    if (!b) say(verb + " takes an object and a line, such as: " + verb + " start 12");
    else if (verb == "delete") deleteBreakpoint(*b);
    else setBreakpoint(*b);
  } else if (verb == "delete") {
    if (request(msg::kClearBreakpoints)) say("every breakpoint removed");
  } else if (verb == "print" || verb == "p") {
    if (first.empty() || std::string_view("@#%").find(first[0]) == std::string_view::npos) {
      say("print takes a variable name that begins with @, # or %, such as: print @flag");
    } else {
      std::string name = fullName(first);
      // The hash covers the full name in Shift-JIS, sigil and group included: "print @flag" hashes
      // "@flag@GLOBAL".
      printRecord(name, request(msg::kSendVariable, crc32(sjis::fromUtf8(name))));
    }
  } else if (verb == "local") {
    std::optional<int32_t> slot = integer(first);
    if (!slot) say("local takes a slot number, such as: local 0");
    else printRecord("local " + first, request(msg::kSendLocal, static_cast<uint32_t>(*slot)));
  } else if (verb == "help") {
    std::fputs(kCommands, out_);
  } else {
    say("unknown command '" + verb + "' (help lists them)");
  }
  return false;
}

// Sends one message and blocks until a result with the same message number arrives, collecting
// copied data on the way. An empty return means that the send failed or the link closed first; a
// request the runtime turns down still gives an Answer, with a non-zero result.
std::optional<Session::Answer> Session::request(uint32_t message, uint32_t wParam, int32_t lParam) {
  if (!socket_->send(DebugFrame::of(message, wParam, lParam))) return std::nullopt;
  Answer answer;
  while (socket_->open()) {
    std::optional<DebugFrame> frame = socket_->receive(-1);
    if (!frame) continue;  // a signal: the answer is still to come
    if (frame->kind == DebugFrame::Kind::Result && frame->message == message) {
      answer.result = frame->lParam;
      return answer;
    }
    if (frame->kind != DebugFrame::Kind::Message) continue;
    // Break data is copied data too, but it announces a stop and is no part of an answer. Queuing
    // it keeps a new prompt from opening inside a pending request.
    if (frame->message == msg::kCopyData && frame->lParam != msg::kBreakData) answer.data.push_back(std::move(*frame));
    else later_.push_back(std::move(*frame));  // a stop or the exit, after this answer
  }
  return std::nullopt;
}

void Session::setBreakpoint(const Breakpoint& b) {
  std::optional<Answer> answer = request(msg::kAddBreakpoint, b.hash(), b.line);
  // With no answer there is nothing to report; serve() ends once the link is closed.
  if (!answer) return;
  say(answer->result == 0 ? "breakpoint at " + b.shown()
                          : "no breakpoint added at " + b.shown() + ": it is set already, or all " +
                                std::to_string(msg::kMaxBreakpoints) + " are in use");
}

void Session::deleteBreakpoint(const Breakpoint& b) {
  std::optional<Answer> answer = request(msg::kRemoveBreakpoint, b.hash(), b.line);
  if (answer) say(answer->result == 0 ? "breakpoint at " + b.shown() + " removed" : "no breakpoint at " + b.shown());
}

// Shows the answer to a variable or local request. The record must be 16 bytes, with the type at
// byte 4 and the value at byte 12, both little-endian.
void Session::printRecord(const std::string& label, std::optional<Answer> answer) {
  if (!answer) return;
  if (answer->result != 0 || answer->data.empty() || answer->data.front().data.size() != 16) {
    say(label + ": no such variable");
    return;
  }
  const auto* record = reinterpret_cast<const uint8_t*>(answer->data.front().data.data());
  auto type = static_cast<vm::ValueType>(loadLe32(record + 4));
  // The type decides how this word is read: 0x3F800000 prints as 1 for a Float and as 1065353216
  // for an Int.
  uint32_t word = loadLe32(record + 12);
  switch (type) {
    case vm::ValueType::Int: say(label + " = " + std::to_string(static_cast<int32_t>(word))); return;
    case vm::ValueType::Float: {
      char text[64];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(vm::bitsFloat(word)));
      say(label + " = " + text);
      return;
    }
    case vm::ValueType::String: {
      // For a string the word is not the text but the argument of a second request that fetches
      // it. If no text comes back, an empty string is shown.
      std::optional<Answer> textAnswer = request(msg::kSendString, word);
      std::string text;
      if (textAnswer && !textAnswer->data.empty()) text = textAnswer->data.front().data;
      // Drops one terminating zero, if the text was sent with it.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      say(label + " = \"" + sjis::toUtf8(text) + "\"");
      return;
    }
    case vm::ValueType::IntArray: say(label + " = (int array)"); return;
    case vm::ValueType::FloatArray: say(label + " = (float array)"); return;
    case vm::ValueType::StringArray: say(label + " = (string array)"); return;
  }
  // Each case above returns, so this line handles type numbers that have no case.
  say(label + " = (type " + std::to_string(static_cast<int32_t>(type)) + ")");
}

// Resolves the link to the running executable and looks for the runtime in the same folder. The
// error-code overloads keep a failed lookup from throwing; the bare name returned instead is
// searched for on PATH by execvp().
std::string defaultRuntime() {
  std::error_code ec;
  std::filesystem::path beside = std::filesystem::canonical("/proc/self/exe", ec).parent_path() / "sorven";
  if (!ec && std::filesystem::exists(beside, ec)) return beside.string();
  return "sorven";
}

// Starts the runtime on the game with the other end of the link; it ends when svdebug does.
pid_t startRuntime(const Options& options, int runtimeEnd) {
  std::vector<std::string> arguments{options.runtime};
  arguments.insert(arguments.end(), options.runtimeArguments.begin(), options.runtimeArguments.end());
  // The runtime learns its end of the link from the descriptor number, for example "/DEBUG:5", so
  // that descriptor has to stay open across fork and exec.
  arguments.push_back("/DEBUG:" + std::to_string(runtimeEnd));
  arguments.push_back(options.gameFolder);
  pid_t child = ::fork();
  // The parent leaves here with the child's id, or with -1 if the fork failed, which debug()
  // checks.
  if (child != 0) return child;
  // Its own process group keeps Ctrl-C, which stops the game at a line, away from the runtime.
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // execvp() needs an array of pointers ending in null. They point into `arguments`, which must
  // not change from here on.
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  // Reached only if execvp() failed. The child then leaves through _exit(), which does not flush
  // stdio buffers copied from the parent, and debug() sees status 127.
  std::fprintf(stderr, "svdebug: cannot start %s: %s\n", argv[0], std::strerror(errno));
  ::_exit(127);
}

}  // namespace

// When it returns nothing, `status` holds the exit status: 0 after help or version output, 2 after
// a usage error. On success `status` is left alone.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                                    int& status) {
  Options options;
  auto fail = [&](const std::string& why) {
    std::fprintf(err, "svdebug: %s\n%s", why.c_str(), kUsage);
    status = 2;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool takesValue = arg == "-b" || arg == "--break" || arg == "-x" || arg == "--commands" || arg == "--runtime";
    // Checked once for the options that take a value, which keeps each args[++i] below within
    // bounds.
    if (takesValue && i + 1 >= args.size()) return fail(arg + " needs a value");
    if (arg == "--") {
      // Everything after "--" goes to the runtime unread, even words that look like options of
      // this tool.
      options.runtimeArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg == "--version") {
      std::fputs("svdebug 0.1.0\n", out);
      status = 0;
      return std::nullopt;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, out);
      std::fputs(kCommands, out);
      status = 0;
      return std::nullopt;
    } else if (arg == "-b" || arg == "--break") {
      const std::string& value = args[++i];
      size_t colon = value.rfind(':');
      if (colon == std::string::npos || !breakpointOf(value.substr(0, colon), value.substr(colon + 1)))
        return fail("--break takes OBJECT:LINE, such as start:12, not '" + value + "'");
      // Stored as typed once breakpointOf() has accepted it. debug() splits it again at the last
      // colon and dereferences the result without a test, so the two must keep splitting alike.
      options.breakpoints.push_back(value);
    } else if (arg == "-x" || arg == "--commands") {
      options.commandFile = args[++i];
    } else if (arg == "--runtime") {
      options.runtime = args[++i];
    } else if (arg.starts_with("-")) {
      return fail("unknown option '" + arg + "'");
    } else if (!options.gameFolder.empty()) {
      return fail("one game folder only: '" + options.gameFolder + "' and '" + arg + "'");
    } else {
      options.gameFolder = arg;
    }
  }
  // Tested after the loop because the folder may stand before, between or after the options.
  if (options.gameFolder.empty()) return fail("which game folder?");
  if (options.runtime.empty()) options.runtime = defaultRuntime();
  return options;
}

// Returns 2 if the command file cannot be read, 1 if the socket or the fork fails, and otherwise
// the runtime's own status. The file is opened first, so a wrong path is reported before any game
// starts.
int debug(const Options& options, std::FILE* out, std::FILE* err) {
  std::FILE* commands = stdin;
  if (!options.commandFile.empty() && !(commands = std::fopen(options.commandFile.c_str(), "r"))) {
    std::fprintf(err, "svdebug: cannot read %s: %s\n", options.commandFile.c_str(), std::strerror(errno));
    return 2;
  }
  auto [socket, runtimeEnd] = platform::makeDebugSocketPair();
  if (!socket) {
    std::fprintf(err, "svdebug: cannot make the link's socket: %s\n", std::strerror(errno));
    return 1;
  }
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;  // without SA_RESTART: a wait for the runtime ends
  // Installed before the fork so that there is no gap once the game runs. The runtime does not
  // inherit it, since exec resets caught signals to their default action.
  sigaction(SIGINT, &interrupt, nullptr);
  // The parent closes its copy of the runtime's end right after this. While it stayed open, the
  // link would not appear closed when the runtime exits, and serve() would keep waiting.
  pid_t child = startRuntime(options, runtimeEnd);
  ::close(runtimeEnd);
  if (child < 0) {
    std::fprintf(err, "svdebug: cannot start the runtime: %s\n", std::strerror(errno));
    return 1;
  }
  Session session(std::move(socket), commands, out);
  for (const std::string& b : options.breakpoints) {
    size_t colon = b.rfind(':');
    session.addInitialBreakpoint(*breakpointOf(b.substr(0, colon), b.substr(colon + 1)));
  }
  // Returns once the link is closed and no queued message is left, so the wait below comes after
  // the last output of the session.
  session.serve();
  if (commands != stdin) std::fclose(commands);
  int status = 0;
  // A signal such as Ctrl-C can interrupt the wait, which is then repeated.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGTERM,
  // 15, gives 143.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(out, "the runtime ended with status %d\n", code);
  return code;
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  int status = 0;
  std::optional<Options> options = parseOptions(args, out, err, status);
  if (!options) return status;
  return debug(*options, out, err);
}

}  // namespace sorven::svdebug
