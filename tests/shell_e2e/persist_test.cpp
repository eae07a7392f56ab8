// Saves and loads through real scripts: save points, slots, the system file and the load path
// of the main loop.
#include <fstream>
#include <regex>

#include "common/format.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "persist/independent_save.h"
#include "shell_e2e/game_run.h"

namespace sorven::e2e {
namespace {

class PersistRun : public GameRun {
 protected:
  // The debug log's entries without their time stamps.
  std::string debugLog() const {
    std::ifstream in(dir / "game" / "debugout.log", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    stripTimeStamps(text);
    return sjis::toUtf8(text);
  }
  fs::path saveFolder() const { return dir / "game" / "savedata"; }
};

// The value shown under `label` in a debug log, or "<none>".
std::string shownValue(const std::string& log, const std::string& label) {
  std::string marker = "\n" + label + ": ";
  size_t at = ("\n" + log).find(marker);
  if (at == std::string::npos) return "<none>";
  size_t start = at + marker.size() - 1;
  std::string value = log.substr(start, log.find('\n', start) - start);
  if (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// A save point two calls deep: the first pass saves to slot 1, changes @g and loads slot 1;
// the loaded game runs the save point again and goes on with the saved @g. #passes is
// persistent, so it counts both passes.
constexpr const char* kSaveThenLoad = R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 5
    set.i.pop @g@GLOBAL
    call.pop $deep@GLOBAL, 0
    push.i 0
    return
.function $deep@GLOBAL
    line 2
    push.s "第一章∵はじまり"
    builtin.pop save_point, 1
    push.var #passes@GLOBAL pre++
    push.i 1
    eq.i
    jf loaded
    push.i 1
    builtin.pop do_save, 1
    push.i 99
    set.i.pop @g@GLOBAL
    push.i 1
    builtin.pop do_load, 1
    push.s "after do_load"
    builtin.pop debugout, 1
    push.i 0
    return
loaded:
    line 3
    push.var @g@GLOBAL
    push.s "g="
    builtin.pop debugout, 2
    push.i 1
    builtin get_save_info$, 1
    builtin.pop debugout, 1
    ; the automatic save right after a load is skipped once
    push.i 10001
    builtin.pop do_save, 1
    push.i -5
    builtin get_save_info$, 1
    push.s "auto after load:"
    builtin.pop debugout, 2
    push.i 10001
    builtin.pop do_save, 1
    push.i -5
    builtin get_save_info$, 1
    push.s "auto then:"
    builtin.pop debugout, 2
    builtin.pop system_end, 0
    push.i 0
    return
)";

TEST_F(PersistRun, ALoadedSaveResumesAtItsSavePointWithTheSavedGlobals) {
  script(kSaveThenLoad);
  ASSERT_EQ(run(), 0) << errors;
  std::string log = debugLog();
  EXPECT_NE(log.find("g= 5 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("第一章∵はじまり \n"), std::string::npos) << log;
  EXPECT_NE(log.find("auto after load:  \n"), std::string::npos) << log;
  EXPECT_NE(log.find("auto then: 第一章∵はじまり \n"), std::string::npos) << log;
  EXPECT_EQ(log.find("after do_load"), std::string::npos) << log;  // the load stops the script at once
  EXPECT_TRUE(fs::exists(saveFolder() / "sorven_0001.sav"));
  EXPECT_TRUE(fs::exists(saveFolder() / "sorven_system.svd"));
}

// A save made by the tests' own writer from the layout loads in the runtime: its one frame
// resumes at "resume" (offset 34: $init's 8 bytes, then line, push.i, builtin.pop and the
// entry's push.i and return), with the global it holds.
TEST_F(PersistRun, ASaveWrittenFromTheLayoutLoadsInTheRuntime) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 1
    builtin.pop do_load, 1
    push.i 0
    return
resume:
    line 2
    push.var @g@GLOBAL
    push.s "g:"
    builtin.pop debugout, 2
    builtin.pop system_end, 0
    push.i 0
    return
)");
  persist::test::LayoutSave save;
  save.frames.push_back({"START.SVO", 34, 1, 1, 0, 2, {0, 0, 0}, 0, 0});
  save.globals = {{crc32("@g@GLOBAL"), 0, 0, 42}};
  save.stack = {{0, 0, 0, 0}};
  fs::create_directories(saveFolder());
  std::vector<uint8_t> bytes = persist::test::writeLayout(save);
  std::ofstream(saveFolder() / "sorven_0001.sav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(shownValue(debugLog(), "g"), "42") << debugLog();
}

// A name whose CRC-32 is `target`: four bytes after `prefix` steer the CRC there (each step's
// table entry is fixed by the top byte of the register it leads to). Handlers of the runtime's
// own events are registered by name, so a test needs a name with the event's hash.
std::string nameWithCrc(std::string prefix, uint32_t target) {
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  for (char extra = 'a';; ++extra) {
    std::string name = prefix + extra;
    uint32_t reg = 0xFFFFFFFF;
    for (unsigned char byte : name) reg = (reg >> 8) ^ table[(reg ^ byte) & 0xFF];
    uint32_t indices[4], want = ~target;
    for (int k = 3; k >= 0; --k) {
      uint32_t i = 0;
      while ((table[i] >> 24) != (want >> 24)) ++i;
      indices[k] = i;
      want = (want ^ table[i]) << 8;
    }
    bool usable = true;
    for (uint32_t i : indices) {
      unsigned char byte = static_cast<unsigned char>((reg ^ i) & 0xFF);
      usable &= byte != 0;
      name += static_cast<char>(byte);
      reg = (reg >> 8) ^ table[i];
    }
    if (usable) return name;
  }
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += format("\\x%02X", c);
  return out;
}

// The start event after a load says so (its third value 1) and gives the saved console state
// (its first value).
TEST_F(PersistRun, TheStartEventAfterALoadCarriesTheLoadedFlagAndTheConsoleState) {
  std::string name = nameWithCrc("start", 0x38579896);
  ASSERT_EQ(crc32(name), 0x38579896u);
  script(format(R"(
.entry main
.function $init@GLOBAL
    push.i %u
    push.s "%s"
    builtin.pop event_hook, 2
    push.i 0
    return
.function $onstart@GLOBAL
    push.var arg 3
    push.var arg 1
    push.s "start:"
    builtin.pop debugout, 3
    push.i 0
    return
main:
    line 1
    builtin.pop console_on, 0
    builtin.pop save_point, 0
    push.var #passes@GLOBAL pre++
    push.i 1
    eq.i
    jf loaded
    push.i 1
    builtin.pop do_save, 1
    push.i 1
    builtin.pop do_load, 1
    push.i 0
    return
loaded:
    builtin.pop system_end, 0
    push.i 0
    return
)", crc32("$onstart@GLOBAL"), escaped(name).c_str()));
  ASSERT_EQ(run(), 0) << errors;
  std::string log = debugLog();
  size_t first = log.find("start: 0 0 \n"), second = log.find("start: 1 1 \n");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second) << log;
}

// Each line shows one built-in's result under a label: "label: value".
struct Shown {
  const char* label;
  const char* code;  // leaves the value on the stack
  const char* expected;
};

std::string showAll(const std::vector<Shown>& lines) {
  std::string source = ".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n";
  for (const Shown& l : lines)
    source += std::string(l.code) + "\n    push.s \"" + l.label + ":\"\n    builtin.pop debugout, 2\n";
  return source + "    builtin.pop system_end, 0\n    push.i 0\n    return\n";
}

TEST_F(PersistRun, SlotSwitchAndSeenNameBuiltinsFromAScript) {
  // A damaged save in slot 7: refused, and the game goes on.
  fs::create_directories(saveFolder());
  std::ofstream(saveFolder() / "sorven_0007.sav") << "SorvenSavV1.105 but cut short";
  std::vector<Shown> lines{
      {"disable", "    builtin save_disable, 0", "1"},
      {"disable again", "    builtin save_disable, 0\n    builtin.pop save_enable, 0", "0"},
      {"forbid", "    builtin save_forbid, 0", "1"},
      {"forbidden", "    builtin is_save_forbidden, 0", "1"},
      {"forbidden save", "    push.i 2\n    builtin.pop do_save, 1\n    push.i 2\n    builtin get_save_info$, 1", ""},
      {"allowed", "    builtin.pop save_allow, 0\n    builtin is_save_forbidden, 0", "0"},
      {"point", "    push.s \"info A\"\n    builtin.pop save_point, 1\n    builtin get_save_point_info$, 0", "info A"},
      {"copy", "    push.i 2\n    builtin.pop do_save, 1\n    push.i 3\n    push.i 2\n    builtin copy_save, 2", "-1"},
      {"copied", "    push.i 3\n    builtin get_save_info$, 1", "info A"},
      {"set", "    push.s \"new comment\"\n    push.i 3\n    builtin set_save_info, 2", "0"},
      {"changed", "    push.i 3\n    builtin get_save_info$, 1", "new comment"},
      {"kept", "    push.i 2\n    builtin get_save_info$, 1", "info A"},
      {"auto", "    push.i -1\n    builtin.pop do_save, 1\n    push.i 10001\n    builtin get_save_info$, 1", "info A"},
      {"delete 10001", "    push.i 10001\n    builtin delete_save, 1\n    push.i -1\n    builtin get_save_info$, 1", "info A"},
      {"copy to 10001", "    push.i 10001\n    push.i 3\n    builtin copy_save, 2", "-1"},
      {"time", "    push.i 3\n    builtin get_save_time$, 1", nullptr},
      {"now", "    builtin get_current_time$, 0", nullptr},
      {"delete", "    push.i 3\n    builtin delete_save, 1", "-1"},
      {"gone", "    push.i 3\n    builtin get_save_info$, 1", ""},
      {"no time", "    push.i 3\n    builtin get_save_time$, 1", ""},
      {"mark", "    push.s \"CG01.png\"\n    builtin mark_seen, 1", "0"},
      {"seen", "    push.s \"cg01\"\n    builtin is_seen, 1", "1"},
      {"unseen", "    push.s \"cg02\"\n    builtin is_seen, 1", "0"},
      {"missing load", "    push.i 5\n    builtin do_load, 1", "-1"},
      {"damaged load", "    push.i 7\n    builtin do_load, 1", "-1"},
      {"slot dialog", "    push.i 2\n    push.i 1\n    builtin loadsave_dialog, 2", "-1"},  // headless: Cancel
  };
  script(showAll(lines));
  ASSERT_EQ(run(), 0) << errors;
  std::string log = debugLog();
  for (const Shown& l : lines) {
    std::string value = shownValue(log, l.label);
    if (l.expected) EXPECT_EQ(value, l.expected) << l.label << "\n" << log;
    else EXPECT_TRUE(std::regex_match(value, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << l.label << ": " << value;
  }
  EXPECT_NE(errors.find("ロードに失敗しました"), std::string::npos) << errors;
  EXPECT_NE(errors.find("[slots] データのロード -> cancel"), std::string::npos) << errors;
  // copy_save and delete_save with 10001 took the numbered file of that number, never the
  // automatic save (which slot 10001 names everywhere else).
  EXPECT_TRUE(fs::exists(saveFolder() / "sorven_last.sav"));
  EXPECT_TRUE(fs::exists(saveFolder() / "sorven_10001.sav"));
  EXPECT_NE(settingsText().find("LOADSAVEDLG_NumBase=101"), std::string::npos) << settingsText();

  // The seen name outlives the run in the system file, though the game has no persistent variable.
  script(showAll({{"seen next run", "    push.s \"CG01\"\n    builtin is_seen, 1", "1"}}));
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(shownValue(debugLog(), "seen next run"), "1") << debugLog();
}

TEST_F(PersistRun, SaveByNameWritesUnderTheProposedNameAndACancelledLoadByNameDoesNothing) {
  script(showAll({{"by name", "    push.s \"A/B\"\n    builtin.pop save_point, 1\n    builtin save_by_name_dialog, 0", "0"},
                  {"load by name", "    builtin load_by_name_dialog, 0", "-1"}}));
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(shownValue(debugLog(), "by name"), "0") << errors;
  EXPECT_EQ(shownValue(debugLog(), "load by name"), "-1") << errors;
  std::vector<std::string> named;
  for (const auto& entry : fs::directory_iterator(saveFolder())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("A／B（", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".sav") named.push_back(name);
  }
  EXPECT_EQ(named.size(), 1u) << errors;
}

// The screen filled with one colour is captured as the save thumbnail, saved, and shrunk by
// make_thumbnail into a page of its own; on a black screen the snapshot's thumbnail, the slot
// file's and that page are drawn again.
TEST_F(PersistRun, ThumbnailsAreCapturedSavedAndDrawnAgain) {
  auto fill = [](int colour) {
    return "    push.i " + std::to_string(colour) +
           "\n    push.i 480\n    push.i 640\n    push.i 0\n    push.i 0\n    push.var @front@GLOBAL\n"
           "    builtin.pop grp_boxfill, 6\n";
  };
  int colour = 200 | 100 << 8 | 50 << 16;
  std::string source = ".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n"
                       "    builtin get_frontbuffer, 0\n    set.i.pop @front@GLOBAL\n" +
                       fill(colour) +
                       "    push.i 3\n    push.i 4\n    builtin capture_save_thumbnail, 2\n"
                       "    push.s \"capture:\"\n    builtin.pop debugout, 2\n"
                       "    builtin.pop save_point, 0\n    push.i 4\n    builtin.pop do_save, 1\n"
                       "    push.i 48\n    push.i 64\n    builtin page_create, 2\n    set.i.pop @small@GLOBAL\n"
                       "    push.i 48\n    push.i 64\n    push.i 0\n    push.i 0\n    push.var @small@GLOBAL\n"
                       "    push.i 480\n    push.i 640\n    push.i 0\n    push.i 0\n    push.var @front@GLOBAL\n"
                       "    builtin make_thumbnail, 10\n    push.s \"make:\"\n    builtin.pop debugout, 2\n" +
                       fill(0) +
                       "    push.i 10\n    push.i 10\n    push.var @front@GLOBAL\n    builtin draw_save_thumbnail, 3\n"
                       "    push.s \"draw:\"\n    builtin.pop debugout, 2\n"
                       "    push.i 30\n    push.i 20\n    push.var @front@GLOBAL\n    push.i 4\n"
                       "    builtin draw_slot_thumbnail, 4\n    push.s \"slot:\"\n    builtin.pop debugout, 2\n"
                       "    push.i 0\n    push.i 0\n    push.var @front@GLOBAL\n    push.i 5\n"
                       "    builtin draw_slot_thumbnail, 4\n    push.s \"no slot:\"\n    builtin.pop debugout, 2\n"
                       "    push.i 200\n    push.i 300\n    push.var @front@GLOBAL\n    push.i 48\n    push.i 64\n"
                       "    push.i 0\n    push.i 0\n    push.var @small@GLOBAL\n    builtin.pop grp_copy, 8\n"
                       "    builtin.pop system_end, 0\n    push.i 0\n    return\n";
  script(source);
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  std::string log = debugLog();
  for (const char* label : {"capture", "make", "draw", "slot"}) EXPECT_EQ(shownValue(log, label), "0") << label;
  EXPECT_EQ(shownValue(log, "no slot"), "-1");
  std::vector<uint8_t> screen = dumpedScreen();
  ASSERT_GT(screen.size(), 54u) << errors;
  std::vector<int> shown{50, 100, 200};
  EXPECT_EQ(dumpedPixel(screen, 13, 12, 3), shown);   // the snapshot's 4 x 3 at (10, 10)
  EXPECT_EQ(dumpedPixel(screen, 20, 30, 3), shown);   // the slot file's at (20, 30)
  EXPECT_EQ(dumpedPixel(screen, 363, 247, 3), shown);  // the page make_thumbnail drew
  EXPECT_EQ(dumpedPixel(screen, 14, 10, 3), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace sorven::e2e
