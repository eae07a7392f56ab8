/*
 * Turns fuzz bytes into a script object and runs it in a complete runtime with an in-memory window
 * and bounded message boxes. compileProgram reads the bytes as statements and emits instructions
 * through an Emitter; ScriptWriter builds the same kind of image from explicit calls. runImage
 * installs an image in a new World, and runRounds, frameLoop and runPass then drive it until the
 * script ends, throws or uses up its limits. All runs of a process share one game folder, while
 * each World has a user folder of its own. The built-in keys and function hashes that
 * compileProgram picks from must be passed to it, and runtimeTables collects them once per
 * process.
 */
#include "fuzz/runtime/runtime_harness.h"

#include "fuzz/common/fuzz_folder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "common/hash.h"
#include "common/random.h"
#include "common/sjis.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/screen_window.h"
#include "shell/config_file.h"
#include "shell/config_registry.h"
#include "shell/script_clock.h"
#include "shell/subsystems.h"
#include "storage/file_access.h"
#include "vm/desktop/error_report.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/opcode_table.h"

namespace sorven::fuzz {
namespace {

// ---------------------------------------------------------------- the game folder

// Little-endian words appended in order.
struct Bytes {
  std::vector<uint8_t> b;
  // Only the low byte is kept, so the wider writers pass their value unmasked: u16(0x1234) appends
  // 0x34, then 0x12.
  Bytes& u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& text(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
};

// 2 x 1, 24 bits: (B, G, R) = (1, 2, 3), (4, 5, 6), the row padded to 8 bytes.
std::vector<uint8_t> tinyBmp24() {
  Bytes b;
  // The file size is 14 + 40 + 8 = 62 bytes, and the pixels start at 54, right after the two
  // headers.
  b.text("BM").u32(14 + 40 + 8).u32(0).u32(14 + 40);
  b.u32(40).u32(2).u32(1).u16(1).u16(24).u32(0).u32(8).u32(0).u32(0).u32(0).u32(0);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0}) b.u8(v);
  return b.b;
}

// 1 x 2, 32 bits with a fourth byte that is not zero: it has a derived alpha map.
std::vector<uint8_t> tinyBmp32() {
  Bytes b;
  b.text("BM").u32(14 + 40 + 8).u32(0).u32(14 + 40);
  // A positive height means the rows are stored bottom up, so 10, 20, 30, 0x80 is the lower pixel.
  // A row is one 4-byte pixel and needs no padding, which gives 8 bytes for two rows.
  b.u32(40).u32(1).u32(2).u16(1).u16(32).u32(0).u32(8).u32(0).u32(0).u32(0).u32(0);
  for (uint8_t v : {10, 20, 30, 0x80, 40, 50, 60, 0xFF}) b.u8(v);
  return b.b;
}

// 2 x 2, 256 colours: one literal byte, then a literal run of three.
std::vector<uint8_t> tinyRc8() {
  Bytes b;
  for (int v : {0x98, 0x5A, 0x92, 0x9A, 0x38, 0x5F, 0x30, 0x30}) b.u8(v);
  const uint8_t stream[] = {5, 0x02, 6, 7, 8};
  // The length counts the 5 stream bytes only, not the 768 palette bytes that come before them.
  // The stream decodes to the pixels 5, 6, 7, 8, exactly the four of a 2 x 2 picture.
  b.u32(2).u32(2).u32(sizeof stream);
  for (int i = 0; i < 256; ++i) b.u8(i).u8(255 - i).u8(i / 2);
  for (uint8_t v : stream) b.u8(v);
  return b.b;
}

// An object with an entry that returns 7 and a function "$sub@FUZZ" that returns its first
// argument count.
std::vector<uint8_t> subObject() {
  vm::ObjectImage image;
  Bytes code;
  code.u16(vm::code(vm::Op::PushInt)).u32(7).u16(vm::code(vm::Op::Return));  // entry: push.i 7, return
  code.u16(vm::code(vm::Op::PushInt)).u32(1).u16(vm::code(vm::Op::Return));  // $sub@FUZZ: push.i 1, return
  image.entry = 0;
  image.functions.push_back({crc32("$sub@FUZZ"), 6});
  image.code = code.b;
  return vm::serializeObject(image);
}

void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  // An ofstream does not create missing folders, so the parent must exist before the file is
  // opened. The stream is a temporary, so the file is flushed and closed when the statement ends.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// One folder for the process, in the scratch folder that goes with it however it ends: the
// game's "update" set, the user data folder, and a home with a desktop for the files scripts
// create.
struct GameFolder {
  std::filesystem::path root;

  GameFolder() {
    root = scratchFolder() / "game";
    writeFile(root / "update" / "dot.bmp", tinyBmp24());
    writeFile(root / "update" / "alpha.bmp", tinyBmp32());
    writeFile(root / "update" / "pal.rc8", tinyRc8());
    writeFile(root / "update" / "sub.svo", subObject());
    // Mixes LF and CRLF line ends and holds one two-byte Shift-JIS character, so the text readers
    // meet all of these in one file.
    std::string note = "first line\nsecond\r\n\x82\xA0\n";
    writeFile(root / "update" / "note.txt", std::vector<uint8_t>(note.begin(), note.end()));
    // Must lie in the "update" set, because World reads its environment from there. The small
    // client area also bounds what a run composes on every pass.
    std::string settings = "CLIENT_WIDTH\t64\nCLIENT_HEIGHT\t48\n[EOF]\n";
    writeFile(root / "update" / "sorven.env", std::vector<uint8_t>(settings.begin(), settings.end()));
    std::filesystem::create_directories(root / "user");
    std::filesystem::create_directories(root / "home" / "Desktop");
    // Files a script creates through the save dialog land on this desktop, never the user's.
    setenv("HOME", (root / "home").c_str(), 1);
    // The XDG variables take precedence over HOME where they are set, so replacing HOME alone
    // would still let a run reach the user's real folders.
    setenv("XDG_CONFIG_HOME", (root / "home" / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home" / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "home").c_str(), 1);
  }
};

const GameFolder& gameFolder() {
  // Built on the first call, which also changes the environment of the whole process. World
  // reaches it through its userData member, before any subsystem is made.
  static GameFolder folder;
  return folder;
}

// ---------------------------------------------------------------- headless services

// Never blocks, never prints: Retry until the same retryable box comes three times in a row or
// too many came, then Cancel, as a player would; the other boxes get their positive answer.
class BoundedBoxes final : public platform::MessageBoxes {
 public:
  platform::BoxAnswer show(const platform::BoxRequest& request) override {
    if (verbose_) std::fprintf(stderr, "[box] %s\n", sjis::toUtf8(request.text).c_str());
    // Only Retry/Cancel boxes go on to the counters. A box of another kind between two equal retry
    // boxes therefore leaves the streak as it was.
    switch (request.buttons) {
      case platform::BoxButtons::YesNo: return platform::BoxAnswer::Yes;
      case platform::BoxButtons::OkCancel: return platform::BoxAnswer::Ok;
      case platform::BoxButtons::Ok: return platform::BoxAnswer::Ok;
      case platform::BoxButtons::RetryCancel: break;
    }
    // The comparison must come before last_ is overwritten. For one text shown again and again,
    // repeats_ goes 1, 2, 3 and the answers are Retry, Retry, Cancel; a different text starts
    // again at 1.
    repeats_ = request.text == last_ ? repeats_ + 1 : 1;
    last_ = request.text;
    // retries_ grows only when the streak is below three, as || stops at the first true side.
    // After 200 granted retries in a run every further retryable box is cancelled, so alternating
    // texts cannot keep a retry loop alive.
    return repeats_ >= 3 || ++retries_ > 200 ? platform::BoxAnswer::Cancel : platform::BoxAnswer::Retry;
  }

 private:
  const bool verbose_ = std::getenv("SORVEN_FUZZ_VERBOSE") != nullptr;
  std::string last_;
  int repeats_ = 0;
  int retries_ = 0;
};


// Given to FileAccess as its way to end the process. The exception unwinds to runImage instead,
// and the true asks it to shut the subsystems down.
[[noreturn]] void endRuntime(int code) { throw vm::RuntimeExit{code, true}; }

// A user data folder of its own for each run, so that what one run writes (read marks, files)
// never changes the next.
struct UserFolder {
  std::filesystem::path path;
  UserFolder() {
    static int runs = 0;
    // The counter gives user/1, user/2 and so on. Parallel fuzzer processes may reuse the numbers,
    // because each has its own scratch folder.
    path = gameFolder().root / "user" / std::to_string(++runs);
    std::filesystem::create_directories(path);
  }
  ~UserFolder() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Every subsystem of a run, assembled as the runtime assembles them, with an in-memory window.
struct World final : shell::RunEnd {
  explicit World(bool distribution) : development(!distribution) {
    // The mode, the user folder and the "update" set come before the environment is read, since
    // sorven.env is looked up through files and lies in that set.
    files.setMode(distribution ? storage::ProcessMode::Distribution : storage::ProcessMode::Development);
    files.setUserDataFolder(userData.path);
    files.registerSet("update", false);
    env = shell::Environment::read(files, "sorven.env");
    shell::RuntimeServices services{boxes, clock, files, env, registry, report, scriptClock, random, "FUZZ", true};
    shell::SubsystemSetup setup;
    setup.makeWindow = [](platform::FrameSource frames) {
      return std::make_unique<platform::MemoryScreenWindow>(std::move(frames));
    };
    setup.repaintWindow = false;
    setup.pictureCacheCapacity = 1 << 20;
    // Only notes the name; runRounds picks it up once the frame loop has returned kRestart. The
    // lambda captures this, so a World must stay at the address where it was constructed.
    setup.machine.restart.setRestartObject = [this](const std::string& name) { restartObject = name; };
    subsystems = std::make_unique<shell::Subsystems>(services, std::move(setup), *this);
    subsystems->registerBuiltins();
  }

  [[noreturn]] void endNormally() override {
    // Shuts down here and then throws with false, so that runImage's handler does not shut down a
    // second time.
    subsystems->shutdown(true);
    throw vm::RuntimeExit{0, false};
  }

  vm::Machine& machine() { return subsystems->machine().vm(); }
  shell::RuntimeMachine& scripts() { return subsystems->machine(); }

  BoundedBoxes boxes;
  platform::VirtualClock clock;
  // Declared before files and subsystems, so it is destroyed after them and the folder is removed
  // only when they are gone.
  UserFolder userData;
  storage::FileAccess files{boxes, gameFolder().root, endRuntime};
  shell::Environment env;
  platform::MemorySettingsStore store;
  shell::Registry registry{store};
  // Must stay above report, whose initialiser reads it: members are initialised in the order of
  // declaration, not of use.
  bool development;
  vm::ErrorReport report{boxes, development, "FUZZ"};
  shell::ScriptClock scriptClock;
  ScriptRandom random;
  std::string restartObject;
  int passes = 0;
  // Declared last and so destroyed first, while the services it was built from still exist.
  std::unique_ptr<shell::Subsystems> subsystems;
};

// ---------------------------------------------------------------- running

constexpr int kMaxPasses = 120;
// Applies to one thread in one pass, so a thread gets at most 120 * 4000 = 480,000 instructions in
// one frame loop.
constexpr int kSliceBudget = 4000;
// A round runs the frame loop at most twice, and global init may add one more: 1 + 3 * 2 = 7
// loops, or 840 passes for a whole run.
constexpr int kMaxRounds = 3;

// One pass of every thread, newest first, each with its own instruction budget.
int runPass(vm::Machine& m) {
  // The pointers are copied first because a slice may start threads and change the machine's list.
  // A thread started during the pass first runs in the next one. The copied pointers need every
  // thread to stay allocated until the pass is over.
  std::vector<vm::Thread*> list;
  for (const auto& t : m.threads()) list.push_back(t.get());
  for (vm::Thread* t : list) {
    m.makeCurrent(t);
    // Set again before each slice, so a thread that spends its budget takes nothing from the
    // others.
    m.limitInstructions(kSliceBudget);
    m.runSlice();
    int stop = m.stopCode();
    // These codes concern the whole program, so the remaining threads are skipped. Any other code
    // only ends this thread's slice. frameLoop takes 0 as "go on", so none of the three may be 0.
    if (stop == vm::kLoadSave || stop == vm::kScriptEnded || stop == vm::kRestart) return stop;
  }
  return 0;
}

// The runtime's frame loop, bounded: the clock moves one frame per pass, and every pass
// shows a frame.
int frameLoop(World& w) {
  vm::Machine& m = w.machine();
  shell::RuntimeMachine& scripts = w.scripts();
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    ++w.passes;
    // Time moves before the scripts run, so every thread of a pass sees the same new time. A full
    // loop of 120 passes covers 1920 ms.
    w.clock.sleepMs(16);
    w.scriptClock.update(w.clock.nowMs());
    if (m.threads().empty()) return vm::kScriptEnded;
    if (int stop = runPass(m)) return stop;
    // Done after the pass, when no slice is running and runPass no longer holds pointers to
    // threads. The second check for an empty list below then catches the last thread ending.
    w.subsystems->finishEndingThreads();
    ++scripts.frames().counter;
    scripts.frames().requested = false;
    w.subsystems->composeFrame();
    w.subsystems->presentFrame();
    w.subsystems->pollInput();
    if (m.threads().empty()) return vm::kScriptEnded;
    // Now and then a click arrives, so click waits and skip targets are reached.
    platform::InputSink& player = w.subsystems->input().state();
    auto click = [&player](platform::MouseButton button) {
      player.mouseButton(button, true, {1, 1});
      player.mouseButton(button, false, {1, 1});
    };
    // Left clicks come in passes 3, 10, 17 and so on, right clicks in 5, 16, 27 and so on; both
    // fall in pass 38. applyInput follows in the same pass, so scripts can first see a click in
    // the next one.
    if (pass % 7 == 3) click(platform::MouseButton::Left);
    if (pass % 11 == 5) click(platform::MouseButton::Right);
    w.subsystems->applyInput();
    if (w.scriptClock.held()) {
      // Releases a hold once the held time is more than 500 ms from the running time. If the held
      // time stands still, that takes 32 passes of 16 ms (512 ms), so a script that never lets go
      // cannot keep its timed waits stuck for the whole loop.
      int32_t drift = w.scriptClock.unheld() - w.scriptClock.now();
      if (drift > 500 || drift < -500) w.scriptClock.setHold(false);
    }
    w.subsystems->serviceMedia();
  }
  // Using up the passes counts as a normal end, so runRounds starts no further round.
  return vm::kScriptEnded;
}

void runRounds(World& w, vm::ScriptObject& program, bool globalInitFirst) {
  vm::Machine& m = w.machine();
  w.subsystems->reset(shell::ResetKind::Startup);
  if (globalInitFirst && !program.functions.empty()) {
    // The first function in the table serves as the global init; for a compiled program that is
    // $f0@FUZZ. The position is set after the reset and again for each round, since a reset starts
    // the machine afresh.
    m.frame().position = program.base + program.functions[0].offset;
    w.scripts().beginGlobalInit();
    // The result is dropped on purpose of the flow: whatever ended the init, the game start reset
    // and the first round follow.
    frameLoop(w);
    w.subsystems->afterGlobalInit();
    w.subsystems->reset(shell::ResetKind::GameStart);
  }
  vm::ScriptObject* object = &program;
  for (int round = 0; round < kMaxRounds; ++round) {
    // A negative entry means the object has no entry point, which can happen when a restart names
    // another object.
    if (object->entry < 0) return;
    m.frame().position = object->entryAddress();
    int result = vm::kLoadSave;
    // After kLoadSave the loop runs once more with loaded = 1 and without setting the position
    // again, so execution goes on from the machine's state at that point. A second kLoadSave ends
    // the run, as it is not kRestart.
    for (int loaded = 0; result == vm::kLoadSave && loaded < 2; ++loaded) {
      w.scripts().sendStartEvent(0, loaded);
      result = frameLoop(w);
    }
    if (result != vm::kRestart) return;
    w.subsystems->reset(shell::ResetKind::Restart);
    // The exchange empties the name, so a later restart that gives none goes back to the program
    // and not to the object of an earlier restart.
    std::string name = std::exchange(w.restartObject, std::string());
    object = name.empty() ? &program : &w.scripts().loader().readObject(name);
  }
}

// ---------------------------------------------------------------- the program

// Reads the input front to back; past its end every read gives 0.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return pos_ >= bytes_.size(); }
  // The position stays put at the end, so a statement cut off by the end of the input is completed
  // with zeros and the emitted instruction is still whole.
  uint8_t u8() { return done() ? 0 : bytes_[pos_++]; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// The lowest int is written as -0x7FFF'FFFF - 1 because the literal 0x80000000 is unsigned and
// would not fit this braced list. Entries are picked by a byte modulo the size, so adding one
// changes what existing corpus files mean.
constexpr int32_t kInterestingInts[] = {
    0, 1, -1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 100, 127, 128, 255, 256, 480, 640, 1000, 1023, 1024,
    4096, 32767, 32768, 65535, 65536, -2, -7, -128, -255, -256, -32768, -65536, 0x7FFF'FFFF, -0x7FFF'FFFF - 1,
    0x7FFF'FFFE, 0x4000'0000, 0x0100'0000, 0x00FF'FFFF, static_cast<int32_t>(0xFF00'0000), 0x0001'0001,
    0x0002'0001, 0x0003'0002, 12 * 3600 * 1000};

// The last two lie just outside the int32 range: 2147483648 is 2^31, and -2147483904 is the next
// float below -2^31, as floats there are 256 apart. 1e-40 is subnormal.
constexpr float kInterestingFloats[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.5f, 1e10f, -1e10f, 3.4e38f, 1e-40f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(), 2147483648.0f, -2147483904.0f};

// Holds names that exist in the game folder, names that do not, paths leading out of it, numbers
// beyond 32 bits and broken Shift-JIS. The pick is one byte modulo the size, so entries past the
// 256th would never be chosen.
const std::vector<std::string>& interestingStrings() {
  static const std::vector<std::string> strings = [] {
    std::vector<std::string> s = {"",
                                  "dot",
                                  "alpha",
                                  "pal",
                                  "dot.bmp",
                                  "missing",
                                  "alpha_",
                                  "sub",
                                  "SUB.SVO",
                                  "note.txt",
                                  "update",
                                  "scenario",
                                  "$sub@FUZZ",
                                  "$f0@FUZZ",
                                  "$f1@FUZZ",
                                  "@v@GLOBAL",
                                  "#p@GLOBAL",
                                  "%t@GLOBAL",
                                  "@v",
                                  "MusicVolume",
                                  "WinStat",
                                  "savedata\\x.txt",
                                  "..\\..\\..\\escape",
                                  "/etc/passwd",
                                  "%s%s%s%n%d",
                                  "a,b,,c",
                                  "12abc",
                                  "-2147483649",
                                  "99999999999999999999",
                                  "1.5e9",
                                  "http://example.invalid/",
                                  "file:///etc/passwd",
                                  std::string("\x82\xA0\x82\xA2", 4),
                                  std::string("\x82", 1),  // a lead byte without its trail byte
                                  std::string("\x81\x40" "text", 6),
                                  std::string(300, 'x'),
                                  std::string(4096, '\x82')};
    return s;
  }();
  return strings;
}

// Code of one function under construction.
class Emitter {
 public:
  // Its size is always the offset of the next instruction, which is what the function tables
  // record.
  std::vector<uint8_t> code;

  void op(vm::Op opcode) { put16(vm::code(opcode)); }
  void put16(uint32_t v) {
    code.push_back(static_cast<uint8_t>(v));
    code.push_back(static_cast<uint8_t>(v >> 8));
  }
  void put32(uint32_t v) {
    put16(v);
    put16(v >> 16);
  }
  void pushInt(int32_t v) { op(vm::Op::PushInt), put32(static_cast<uint32_t>(v)); }
  // Copies the bits unchanged, so NaN, negative zero and subnormals reach the script exactly as
  // listed.
  void pushFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    op(vm::Op::PushFloat), put32(bits);
  }
  void pushString(const std::string& s) {
    // The count includes the closing zero: "dot" is written as 4 and then four bytes. It has 16
    // bits, so a string may be at most 65,534 bytes long.
    op(vm::Op::PushString), put16(static_cast<uint32_t>(s.size() + 1));
    code.insert(code.end(), s.begin(), s.end());
    code.push_back(0);
  }
  void localRef(vm::Op opcode, int slot) {
    op(opcode);
    // Flags, a 32-bit word and the slot, the same layout that emitRawInstruction writes for a
    // VarRef. The slot is not checked here and must be below kLocals.
    put16(vm::VarRefFlags{0, 0, vm::kScopeLocal, vm::kTypeInt, 0}.encode());
    put32(0);
    put16(static_cast<uint32_t>(slot));
  }
};

constexpr int kLocals = 8;
constexpr size_t kMaxStatements = 96;

void emitArgument(Emitter& e, Reader& r, const ProgramTables& tables) {
  // Whatever the kind, exactly one value is pushed, so the stack matches the argument count that
  // emitBuiltinCall writes. Table integers and strings have two of the eight kinds each and so
  // come up twice as often as the others.
  uint8_t kind = r.u8();
  switch (kind % 8) {
    case 0:
    case 1:
      e.pushInt(kInterestingInts[r.u8() % std::size(kInterestingInts)]);
      break;
    case 2:
      e.pushInt(static_cast<int32_t>(r.u32()));
      break;
    case 3:
      e.pushFloat(kInterestingFloats[r.u8() % std::size(kInterestingFloats)]);
      break;
    case 4:
    case 5:
      e.pushString(interestingStrings()[r.u8() % interestingStrings().size()]);
      break;
    case 6:  // an earlier result: handles, ids, sizes
      e.localRef(vm::Op::PushVariable, r.u8() % kLocals);
      break;
    case 7:
      // Without hashes a plain 0 is pushed; skipping the argument would leave the call one value
      // short, and the modulo would divide by zero.
      if (tables.functionHashes.empty()) e.pushInt(0);
      else e.pushInt(static_cast<int32_t>(tables.functionHashes[r.u8() % tables.functionHashes.size()]));
      break;
  }
}

void emitBuiltinCall(Emitter& e, Reader& r, const ProgramTables& tables) {
  if (tables.builtinKeys.empty()) return;
  uint32_t key = tables.builtinKeys[r.u16() % tables.builtinKeys.size()];
  // One byte decides the rest of the call. For 0xA3 = 163, 163 % 11 gives 9 arguments, bit 0x80
  // keeps the result, and with bit 0x40 clear it is stored in slot 10 % 4 = 2.
  uint8_t shape = r.u8();
  int argc = shape % 11;
  // Arguments are pushed in input order, so the last one read ends on top of the stack and is
  // argument 0 of the built-in.
  for (int i = 0; i < argc; ++i) emitArgument(e, r, tables);
  bool keep = (shape & 0x80) != 0;
  e.op(keep ? vm::Op::Builtin : vm::Op::BuiltinPop);
  e.put32(key);
  e.put16(static_cast<uint32_t>(argc));
  // A kept result is stored for later calls, or now and then left on the stack.
  if (keep && (shape & 0x40) == 0) e.localRef(vm::Op::SetIntPop, (shape >> 4) % 4 + (shape & 0x10 ? 4 : 0));
}

// Any defined instruction with operands from the input: jumps, calls and variable references
// that the interpreter must check.
void emitRawInstruction(Emitter& e, Reader& r) {
  std::span<const vm::OpcodeInfo> table = vm::opcodeTable();
  // Picked from the opcode table, so the opcode is always a defined one and only its operands are
  // arbitrary.
  const vm::OpcodeInfo& info = table[r.u16() % table.size()];
  e.op(static_cast<vm::Op>(info.code));
  for (vm::OperandKind kind : info.operandKinds()) {
    switch (kind) {
      case vm::OperandKind::Imm32:
      case vm::OperandKind::Float32:
      case vm::OperandKind::Off32:
      case vm::OperandKind::Hash32:
        e.put32(r.u32());
        break;
      case vm::OperandKind::Count16:
        e.put16(r.u8() % 12);
        break;
      case vm::OperandKind::Line16:
        e.put16(r.u16());
        break;
      case vm::OperandKind::VarRef:
        // Slots go up to 15 while a function has 8 locals, so some references name a slot that
        // does not exist.
        e.put16(r.u16()), e.put32(r.u32()), e.put16(r.u8() % 16);
        break;
      case vm::OperandKind::Bytes:
      case vm::OperandKind::TypeBytes: {
        int n = r.u8() % 6;
        // The count is always followed by exactly that many bytes, so the instructions after this
        // one can still be decoded in step.
        e.put16(static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i) e.code.push_back(r.u8());
        break;
      }
      case vm::OperandKind::OffTable: {
        int n = r.u8() % 4;
        e.put16(static_cast<uint32_t>(n));
        // Table targets stay between 0 and 63, whereas a single Off32 operand takes any 32-bit
        // value.
        for (int i = 0; i < n; ++i) e.put32(r.u32() % 64);
        break;
      }
    }
  }
}

void beginFunction(Emitter& e) {
  e.op(vm::Op::Locals);  // locals: kLocals ints
  // The operand is a count followed by one type byte per local, so both must follow kLocals. The
  // whole opening takes 2 + 2 + 8 = 12 bytes.
  e.put16(kLocals);
  for (int i = 0; i < kLocals; ++i) e.code.push_back(vm::kTypeInt);
}

void endFunction(Emitter& e) {
  // Keeps control that reaches the end of a function from running on into the next one, with 0 as
  // the value returned.
  e.pushInt(0);
  e.op(vm::Op::Return);  // return
}

}  // namespace

std::string programFunctionName(int index) { return "$f" + std::to_string(index) + "@FUZZ"; }

vm::ObjectImage compileProgram(std::span<const uint8_t> input, const ProgramTables& tables) {
  Reader r(input);
  // Must be read even though it is unused here, or every statement would start one byte early.
  r.u8();  // the flags byte
  vm::ObjectImage image;
  image.readMarkCount = 64;
  Emitter e;
  // The entry first, then the functions; a statement of kind "next function" moves on.
  int function = -1;
  image.entry = 0;
  beginFunction(e);
  for (size_t statement = 0; statement < kMaxStatements && !r.done(); ++statement) {
    uint8_t kind = r.u8();
    // Kinds 0 to 11 and 15 are built-in calls, 13 of the 16 values, so most statements are calls.
    switch (kind % 16) {
      case 12:
        emitRawInstruction(e, r);
        break;
      case 13:
        // Once the last function is open, this kind does nothing and the statements that follow
        // still go into that function.
        if (function + 1 < kProgramFunctions) {
          // The current function is closed before the size is taken, so the recorded offset is the
          // first instruction of the new one.
          endFunction(e);
          ++function;
          image.functions.push_back({crc32(programFunctionName(function)), static_cast<uint32_t>(e.code.size())});
          beginFunction(e);
        }
        break;
      case 14:
        e.op(vm::Op::Line);  // line
        e.put16(r.u8() % 64);
        break;
      default:
        emitBuiltinCall(e, r, tables);
        break;
    }
  }
  endFunction(e);
  // Functions the program never reached still exist, so calls by name find them.
  while (++function < kProgramFunctions) {
    // With an empty input the entry takes 12 + 8 = 20 bytes, so $f0@FUZZ is recorded at 20 and the
    // next function at 40.
    image.functions.push_back({crc32(programFunctionName(function)), static_cast<uint32_t>(e.code.size())});
    beginFunction(e);
    endFunction(e);
  }
  image.code = std::move(e.code);
  return image;
}

const ProgramTables& runtimeTables() {
  static const ProgramTables tables = [] {
    ProgramTables t;
    // A whole runtime is built once just to list the built-ins it registers, then thrown away with
    // its user folder.
    World w(false);
    t.builtinKeys = w.machine().builtinKeys();
    for (int i = 0; i < kProgramFunctions; ++i) t.functionHashes.push_back(crc32(programFunctionName(i)));
    t.functionHashes.push_back(crc32("$sub@FUZZ"));
    t.functionHashes.push_back(crc32("$init@GLOBAL"));
    return t;
  }();
  return tables;
}

int runImage(vm::ObjectImage image, RunFlags flags) {
  // Stands outside the try block, because the handlers and the return value still need it.
  World w(flags.distribution);
  vm::ScriptObject* program = w.machine().objects().install("FUZZ.SVO", 0, std::move(image), w.machine().readMarks());
  try {
    runRounds(w, *program, flags.globalInitFirst);
    w.subsystems->shutdown(true);
  } catch (const vm::RuntimeExit& exit) {
    // False means endNormally has already shut the subsystems down.
    if (exit.runExitHandler) w.subsystems->shutdown(false);
  } catch (const std::bad_alloc&) {
    // The runtime shows its out-of-memory box and ends.
  }
  return w.passes;
}

ScriptWriter::ScriptWriter() {
  image_.entry = 0;
  image_.readMarkCount = 64;
  Emitter e;
  // From here until finish, code_ always ends inside an open function. Each method moves the bytes
  // into an Emitter, appends to them and moves them back.
  beginFunction(e);
  code_ = std::move(e.code);
}

ScriptWriter& ScriptWriter::call(std::string_view builtin, const std::vector<Arg>& args, std::optional<int> resultTo) {
  Emitter e;
  e.code = std::move(code_);
  // The last argument goes first: argument 0 ends on top of the stack.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const Arg& arg = *it;
    if (auto* i = std::get_if<int32_t>(&arg)) e.pushInt(*i);
    else if (auto* f = std::get_if<float>(&arg)) e.pushFloat(*f);
    else if (auto* s = std::get_if<std::string>(&arg)) e.pushString(*s);
    else e.localRef(vm::Op::PushVariable, std::get<Local>(arg).slot);
  }
  e.op(resultTo ? vm::Op::Builtin : vm::Op::BuiltinPop);
  e.put32(builtinKey(builtin));
  e.put16(static_cast<uint32_t>(args.size()));
  // The slot must be below kLocals and belongs to the function being written; nextFunction
  // declares a new set of locals.
  if (resultTo) e.localRef(vm::Op::SetIntPop, *resultTo);
  code_ = std::move(e.code);
  return *this;
}

ScriptWriter& ScriptWriter::nextFunction() {
  Emitter e;
  e.code = std::move(code_);
  endFunction(e);
  // The first call gives index 0 and so $f0@FUZZ, the naming compileProgram uses.
  int index = static_cast<int>(image_.functions.size());
  image_.functions.push_back({crc32(programFunctionName(index)), static_cast<uint32_t>(e.code.size())});
  beginFunction(e);
  code_ = std::move(e.code);
  return *this;
}

vm::ObjectImage ScriptWriter::finish() {
  Emitter e;
  e.code = std::move(code_);
  // Closes the function still open. Only functions begun with nextFunction exist; none are added
  // as in compileProgram. The image is moved out, so the writer is used up after this call.
  endFunction(e);
  image_.code = std::move(e.code);
  return std::move(image_);
}

}  // namespace sorven::fuzz
