#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/format.h"
#include "common/sjis.h"
#include "platform/message_box.h"
#include "vm/error_report.h"
#include "vm/loader.h"
#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

class MemorySource final : public ObjectSource {
 public:
  bool exists(const std::string& name) override { return files.count(name) > 0; }
  uint64_t fileTime(const std::string& name) override { return times[name]; }
  std::optional<std::vector<uint8_t>> read(const std::string& name) override {
    ++reads[name];
    if (!files.count(name)) return std::nullopt;
    return files[name];
  }
  void registerSets(const std::vector<std::string>& sets) override { registered.push_back(sets.front()); }
  std::optional<std::string> locateLoose(const std::string& name) override {
    auto it = loose.find(name);
    if (it == loose.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, uint64_t> times;
  std::map<std::string, int> reads;
  std::map<std::string, std::string> loose;
  std::vector<std::string> registered;
};

class ScriptedBoxes final : public platform::MessageBoxes {
 public:
  platform::BoxAnswer show(const platform::BoxRequest& r) override {
    shown.push_back(r.text);
    return retriesLeft-- > 0 ? platform::BoxAnswer::Retry : platform::BoxAnswer::Cancel;
  }
  int retriesLeft = 0;
  std::vector<std::string> shown;
};

class LoaderTest : public MachineTest {
 protected:
  LoaderTest() : loader(m, source, boxes, "caption") {}
  MemorySource source;
  ScriptedBoxes boxes;
  ObjectLoader loader;
};

TEST_F(LoaderTest, NamesAreNormalisedAndObjectsLoadedOnce) {
  EXPECT_EQ(normaliseObjectName("scripts\\Start.txt"), "START.SVO");
  EXPECT_EQ(normaliseObjectName(sjis::fromUtf8("c:\\a.b\\ｓｔａｒｔ")), sjis::fromUtf8("ＳＴＡＲＴ") + ".SVO");
  source.files["START.SVO"] = serializeObject(Code().ret().image());
  ScriptObject& a = loader.readObject("start");
  ScriptObject& b = loader.readObject("Start.svo");
  ScriptObject& c = loader.readObject("scripts\\START.txt");
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(&a, &c);
  EXPECT_EQ(source.reads["START.SVO"], 1);
  // A changed file time reloads the object in place.
  source.times["START.SVO"] = 7;
  EXPECT_EQ(&loader.readObject("start"), &a);
  EXPECT_EQ(source.reads["START.SVO"], 2);
  EXPECT_EQ(m.objects.objects().size(), 1u);
}

TEST_F(LoaderTest, ScrambledAndPlainTwinsRunTheSame) {
  ObjectImage image = Code().pushInt(6).pushInt(7).op(Op::MulInt).builtin("probe", 1).ret().image();
  source.files["PLAIN.SVO"] = serializeObject(image);
  image.scrambled = true;
  source.files["SCRAMBLED.SVO"] = serializeObject(image);
  EXPECT_NE(source.files["PLAIN.SVO"], source.files["SCRAMBLED.SVO"]);
  start(loader.readObject("plain"));
  start(loader.readObject("scrambled"));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 42);
  EXPECT_EQ(probes[1].i, 42);
}

TEST_F(LoaderTest, UnreadableObjectAsksAgainAfterEveryRetry) {
  source.files["BAD.SVO"] = std::vector<uint8_t>(64, 'x');
  boxes.retriesLeft = 2;
  EXPECT_THROW(loader.readObject("bad"), RuntimeExit);
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[2], message("SorvenObj : ファイル [%s] の読み込みで失敗しました", "bad"));
  // A missing name registers the scenario sets again before it fails.
  boxes.retriesLeft = 0;
  EXPECT_THROW(loader.readObject("missing"), RuntimeExit);
  EXPECT_EQ(source.registered.back(), "scenario");
}

TEST_F(LoaderTest, MalformedObjectsAreRejected) {
  ObjectImage image = Code().ret().image();
  std::vector<uint8_t> good = serializeObject(image);
  std::vector<std::vector<uint8_t>> bad = {
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // short code block
      std::vector<uint8_t>(good.begin(), good.begin() + 20),
  };
  image.entry = 5;  // beyond the 2-byte code
  bad.push_back(serializeObject(image));
  for (auto& file : bad) {
    source.files["M.SVO"] = file;
    boxes.shown.clear();
    EXPECT_THROW(loader.readObject("m"), RuntimeExit);
    EXPECT_EQ(boxes.shown.size(), 1u);
  }
}

TEST_F(LoaderTest, ReadMarksFollowTheObjectsCount) {
  m.readMarks.open("KEEP.SVO", 8)->mark(3);
  m.readMarks.open("CHANGE.SVO", 8)->mark(3);
  m.readMarks.open("NONE.SVO", 8)->mark(3);
  source.files["KEEP.SVO"] = serializeObject(Code().ret().image({}, 8));
  source.files["CHANGE.SVO"] = serializeObject(Code().ret().image({}, 9));
  source.files["NONE.SVO"] = serializeObject(Code().ret().image({}, 0));
  EXPECT_TRUE(loader.readObject("keep").readMarks->mark(3));
  EXPECT_FALSE(loader.readObject("change").readMarks->mark(3));
  EXPECT_EQ(loader.readObject("none").readMarks, nullptr);
  EXPECT_EQ(m.readMarks.find("NONE.SVO"), nullptr);
  run(Code().pushString("keep").builtin("is_read", 1).builtin("probe", 1)
          .pushString("none").builtin("is_read", 1).builtin("probe", 1).ret());
  EXPECT_EQ(probes[0].i, 1);
  EXPECT_EQ(probes[1].i, 0);
}

TEST(ReadMarkFile, RecordsRoundTripAndAShortRecordIsDropped) {
  ReadMarks marks;
  marks.open("A.SVO", 3)->mark(1);
  std::vector<uint8_t> file = marks.writeFile();
  // 148-byte header then (3 + 7) / 8 + 16 = 17 bitmap bytes
  ASSERT_EQ(file.size(), 148u + 17u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data())), "A.SVO");
  EXPECT_EQ(file[128], 17);
  EXPECT_EQ(file[132], 3);
  EXPECT_EQ(file[148], 0x02);
  std::vector<uint8_t> twice = file;
  twice.insert(twice.end(), file.begin(), file.end() - 1);  // second record one byte short
  ReadMarks read;
  read.readFile(twice);
  EXPECT_EQ(read.size(), 1u);
  EXPECT_TRUE(read.open("a.svo", 3)->mark(1));
}

TEST_F(LoaderTest, CompileCheckRunsTheCompilerOnNewerSources) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sorven_compile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path object = dir / "s.svo", src = dir / "s.txt";
  std::ofstream(object) << "x";
  std::ofstream(src) << "x";
  fs::last_write_time(object, fs::last_write_time(src) - std::chrono::seconds(10));
  struct FakeCompiler : ScriptCompiler {
    std::optional<int> compile(const std::string& path, const std::vector<std::string>& args,
                               const std::string& dir) override {
      calls.push_back(path + "|" + args.back() + "|" + dir);
      return 0;
    }
    std::vector<std::string> calls;
  } compiler;
  EXPECT_EQ(loader.loadObject("s"), 0);  // distribution mode: no compiler
  loader.setCompiler(&compiler);
  source.loose["S.svo"] = "";
  source.loose["s.svo"] = object.string();
  EXPECT_EQ(loader.loadObject("s"), 1);
  ASSERT_EQ(compiler.calls.size(), 1u);
  EXPECT_EQ(compiler.calls[0], (dir / "SorvenCompile").string() + "|/s" + src.string() + "|" + dir.string());
  EXPECT_FALSE(fs::exists(object));  // the stale object was deleted first
  std::ofstream(object) << "x";      // newer than its source now
  EXPECT_EQ(loader.loadObject("s"), 0);
  source.loose.erase("s.svo");
  source.loose["t.svs"] = (dir / "t.svs").string();
  EXPECT_EQ(loader.loadObject("t"), 1);  // only a source: compiled, sets registered again
  EXPECT_EQ(source.registered.back(), "scenario9");
  source.files["packed.svo"] = {};  // an archive member: found, but with no path on disk
  EXPECT_EQ(loader.loadObject("packed"), 0);
  EXPECT_EQ(compiler.calls.size(), 2u);
  EXPECT_TRUE(errors.reports.empty());
  fs::remove_all(dir);
}

TEST_F(MachineTest, ErrorReportPrefixesTheFourInnermostFrames) {
  ScriptedBoxes boxes;
  ErrorReport report(boxes, true, "title");
  Code code;
  code.line(1).call("$f1@GLOBAL", 0).ret();
  for (int i = 1; i <= 4; ++i)
    code.label("f" + std::to_string(i)).line(static_cast<uint16_t>(10 * i + 1))
        .call(i < 4 ? "$f" + std::to_string(i + 1) + "@GLOBAL" : "$fail@GLOBAL", 0).ret();
  code.label("fail").line(99).builtin("boom", 0).ret();
  std::map<std::string, std::string> functions{{"$fail@GLOBAL", "fail"}};
  for (int i = 1; i <= 4; ++i) functions["$f" + std::to_string(i) + "@GLOBAL"] = "f" + std::to_string(i);
  report.attach(&m);
  m.addPlain("boom", [&](BuiltinCall&) { report.report("broken"); });
  ScriptObject& o = load("deep", code.image(functions));
  boxes.retriesLeft = 1;
  start(o);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "DEEP.SVO(21).DEEP.SVO(31).DEEP.SVO(41).DEEP.SVO(99) : \nbroken");
  // Cancel ends the runtime; distribution mode is silent.
  EXPECT_THROW(start(o), RuntimeExit);
  ErrorReport silent(boxes, false, "title");
  silent.report("quiet");
  EXPECT_EQ(boxes.shown.size(), 2u);
  ErrorReport one(boxes, true, "title");
  one.attach(&m);
  boxes.retriesLeft = 1;
  m.reset();
  m.frame().position = o.base;
  m.frame().line = 5;
  one.report("x");
  EXPECT_EQ(boxes.shown.back(), "DEEP.SVO(5) : x");
}

TEST_F(MachineTest, ErrorsAndWarningsGoToTheDebugLogWithTheirLocation) {
  for (bool development : {true, false}) {
    ScriptedBoxes boxes;
    std::vector<std::string> log;
    int playModesOff = 0;
    ErrorReportHooks hooks;
    hooks.debugLog = [&](const std::string& text) { log.push_back(text); };
    hooks.playModesOff = [&] { ++playModesOff; };
    ErrorReport report(boxes, development, "title", hooks);
    report.attach(&m);
    ScriptObject& o = load("where", Code().line(3).ret().image());
    m.reset();
    m.frame().position = o.base;
    m.frame().line = 3;
    boxes.retriesLeft = 1;
    report.warn("careful");
    EXPECT_TRUE(boxes.shown.empty());  // a warning is only logged
    report.report("wrong");
    if (development) {
      EXPECT_EQ(log, (std::vector<std::string>{"WHERE.SVO(3) : careful", "WHERE.SVO(3) : wrong"}));
      EXPECT_EQ(boxes.shown, (std::vector<std::string>{"WHERE.SVO(3) : wrong"}));
      EXPECT_EQ(playModesOff, 1);
    } else {
      EXPECT_TRUE(log.empty());
      EXPECT_TRUE(boxes.shown.empty());
      EXPECT_EQ(playModesOff, 0);
    }
  }
}

}  // namespace
}  // namespace sorven::vm::test
