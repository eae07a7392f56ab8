/*
 * Drives the object loader against an in-memory source and a scripted error prompt, so a test
 * decides what each name holds, how old it is and how often a failed load is retried. Objects are
 * assembled with the bytecode builder, serialized into the source and read back, and some are then
 * run in the fixture's machine, where `probe` records results. The compile tests differ: they put
 * real files in a temporary directory, because file times and directory contents matter there, and
 * a fake compiler logs the calls. Read-mark tests cover both the marks attached on loading and
 * their file format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/format.h"
#include "common/sjis.h"
#include "vm/loader.h"
#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

class MemorySource final : public ObjectSource {
 public:
  bool exists(const std::string& name) override { return files.count(name) > 0; }
  // An unset name reads as 0, so an object is first loaded with time 0 and any nonzero value set
  // later counts as a change.
  uint64_t fileTime(const std::string& name) override { return times[name]; }
  // The count goes up before the lookup, so failed reads are counted too.
  std::optional<std::vector<uint8_t>> read(const std::string& name) override {
    ++reads[name];
    if (!files.count(name)) return std::nullopt;
    return files[name];
  }
  // Keeps just the first name of each list, which is enough to tell which registration happened
  // last.
  void registerSets(const std::vector<std::string>& sets) override { registered.push_back(sets.front()); }
  std::optional<std::string> locateLoose(const std::string& name) override {
    auto it = loose.find(name);
    if (it == loose.end()) return std::nullopt;
    return it->second;
  }
  // Keys match by exact spelling: `readObject` tests store under the normalised name (START.SVO),
  // the `loadObject` test under the lower-case one (packed.svo).
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, uint64_t> times;
  std::map<std::string, int> reads;
  std::map<std::string, std::string> loose;
  std::vector<std::string> registered;
};

class LoaderTest : public MachineTest {
 protected:
  LoaderTest()
      : loader(m, source, [this](const std::string& text) {
          shown.push_back(text);
          // The count drops on every prompt, including the refused one: 2 answers true, true,
          // false and ends at -1. A test that wants retries again has to set it anew.
          return retriesLeft-- > 0;
        }) {}
  MemorySource source;
  int retriesLeft = 0;  // answers Retry this often, then Cancel
  std::vector<std::string> shown;
  // Declared last because its constructor takes `source` and a callback using `shown` and
  // `retriesLeft`; members are built in declaration order, so these exist first and outlive it.
  ObjectLoader loader;
};

TEST_F(LoaderTest, NamesAreNormalisedAndObjectsLoadedOnce) {
  EXPECT_EQ(normaliseObjectName("scripts\\Start.txt"), "START.SVO");
  // The dot in the directory `a.b` must not be taken for an extension, and double-byte letters are
  // upper-cased as well.
  EXPECT_EQ(normaliseObjectName(sjis::fromUtf8("c:\\a.b\\ｓｔａｒｔ")), sjis::fromUtf8("ＳＴＡＲＴ") + ".SVO");
  source.files["START.SVO"] = serializeObject(Code().ret().image());
  ScriptObject& a = loader.readObject("start");
  ScriptObject& b = loader.readObject("Start.svo");
  ScriptObject& c = loader.readObject("scripts\\START.txt");
  // Addresses are compared, not contents: three spellings have to reach one object, with a single
  // read.
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(&a, &c);
  EXPECT_EQ(source.reads["START.SVO"], 1);
  // A changed file time reloads the object in place.
  source.times["START.SVO"] = 7;
  // The time went from 0 to 7, so the file is read again, yet the address stays the same and
  // references held by callers remain valid.
  EXPECT_EQ(&loader.readObject("start"), &a);
  EXPECT_EQ(source.reads["START.SVO"], 2);
  EXPECT_EQ(m.objects().objects().size(), 1u);
}

TEST_F(LoaderTest, ScrambledAndPlainTwinsRunTheSame) {
  ObjectImage image = Code().pushInt(6).pushInt(7).op(Op::MulInt).builtin("probe", 1).ret().image();
  source.files["PLAIN.SVO"] = serializeObject(image);
  image.scrambled = true;
  source.files["SCRAMBLED.SVO"] = serializeObject(image);
  // Makes sure the flag really changes the stored bytes; otherwise the two runs would prove
  // nothing.
  EXPECT_NE(source.files["PLAIN.SVO"], source.files["SCRAMBLED.SVO"]);
  start(loader.readObject("plain"));
  // `start` resets the machine but leaves `probes` alone, so both results, 6 * 7 = 42 each,
  // collect there.
  start(loader.readObject("scrambled"));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 42);
  EXPECT_EQ(probes[1].i, 42);
}

TEST_F(LoaderTest, UnreadableObjectAsksAgainAfterEveryRetry) {
  source.files["BAD.SVO"] = std::vector<uint8_t>(64, 'x');
  retriesLeft = 2;
  EXPECT_THROW(loader.readObject("bad"), RuntimeExit);
  // Two retries plus the refused prompt make three messages.
  ASSERT_EQ(shown.size(), 3u);
  // The message carries the name as the caller gave it, not the normalised BAD.SVO.
  EXPECT_EQ(shown[2], message("SorvenObj : ファイル [%s] の読み込みで失敗しました", "bad"));
  // A missing name registers the scenario sets again before it fails.
  retriesLeft = 0;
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
    // Each damaged file reuses the same name, so a failed load must not leave an object behind
    // that would satisfy the next one.
    source.files["M.SVO"] = file;
    shown.clear();
    EXPECT_THROW(loader.readObject("m"), RuntimeExit);
    // `retriesLeft` starts at 0 and only falls, so every load prompts once and gives up.
    EXPECT_EQ(shown.size(), 1u);
  }
}

TEST_F(LoaderTest, ReadMarksFollowTheObjectsCount) {
  m.readMarks().open("KEEP.SVO", 8)->mark(3);
  m.readMarks().open("CHANGE.SVO", 8)->mark(3);
  m.readMarks().open("NONE.SVO", 8)->mark(3);
  source.files["KEEP.SVO"] = serializeObject(Code().ret().image({}, 8));
  source.files["CHANGE.SVO"] = serializeObject(Code().ret().image({}, 9));
  source.files["NONE.SVO"] = serializeObject(Code().ret().image({}, 0));
  // `mark` returns whether the line was marked before. With the count still 8 the old mark
  // survives; going from 8 to 9 lines discards it.
  EXPECT_TRUE(loader.readObject("keep").readMarks->mark(3));
  EXPECT_FALSE(loader.readObject("change").readMarks->mark(3));
  EXPECT_EQ(loader.readObject("none").readMarks, nullptr);
  // An object with 0 markable lines gets no marks, and the record left from before is dropped as
  // well.
  EXPECT_EQ(m.readMarks().find("NONE.SVO"), nullptr);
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

// The compiler beside the source is tried first, then the installed ones; the object is never
// removed by the runtime, whether a compiler starts or not.
struct FakeCompiler : ScriptCompiler {
  std::optional<int> compile(const std::string& path, const std::vector<std::string>& args,
                             const std::string& dir) override {
    // Logged before the check, so attempts that do not start show up too. `args.back()` is the
    // `/s` switch with the source path.
    calls.push_back(path + "|" + args.back() + "|" + dir);
    // nullopt means the compiler could not be started, which is distinct from one that ran and
    // returned a nonzero status.
    if (path != startable) return std::nullopt;
    return status;
  }
  std::string startable;
  int status = 0;
  std::vector<std::string> calls;
};

TEST_F(LoaderTest, CompileCheckRunsTheCompilerOnNewerSourcesAndKeepsTheObject) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("sorven_compile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path object = dir / "s.svo", src = dir / "s.txt";
  std::ofstream(object) << "old";
  std::ofstream(src) << "x";
  // Sets the object 10 seconds behind its source, so the result does not depend on the file
  // system's time resolution.
  fs::last_write_time(object, fs::last_write_time(src) - std::chrono::seconds(10));
  FakeCompiler compiler;
  compiler.startable = (dir / "SorvenCompile").string();
  EXPECT_EQ(loader.loadObject("s"), 0);  // distribution mode: no compiler
  loader.setCompiler(&compiler, {"/installed/SorvenCompile"});
  source.loose["S.svo"] = "";
  source.loose["s.svo"] = object.string();
  EXPECT_EQ(loader.loadObject("s"), 1);
  // The compiler beside the source started, so the installed one was not tried.
  ASSERT_EQ(compiler.calls.size(), 1u);
  EXPECT_EQ(compiler.calls[0], (dir / "SorvenCompile").string() + "|/s" + src.string() + "|" + dir.string());
  EXPECT_TRUE(fs::exists(object));  // replacing it is the compiler's business
  std::ofstream(object) << "x";     // newer than its source now
  EXPECT_EQ(loader.loadObject("s"), 0);
  source.loose.erase("s.svo");
  source.loose["t.svs"] = (dir / "t.svs").string();
  EXPECT_EQ(loader.loadObject("t"), 1);  // only a source: compiled, sets registered again
  EXPECT_EQ(source.registered.back(), "scenario9");
  source.files["packed.svo"] = {};  // an archive member: found, but with no path on disk
  EXPECT_EQ(loader.loadObject("packed"), 0);
  // Still the calls for s and t: neither the up-to-date object nor the archive member started a
  // compiler.
  EXPECT_EQ(compiler.calls.size(), 2u);
  fs::path copied = dir / "u.svo";  // copied from Windows: the source's name in upper case
  std::ofstream(copied) << "old";
  std::ofstream(dir / "U.TXT") << "x";
  fs::last_write_time(copied, fs::last_write_time(dir / "U.TXT") - std::chrono::seconds(10));
  source.loose["u.svo"] = copied.string();
  EXPECT_EQ(loader.loadObject("u"), 1);
  // The compiler gets the name as spelled on disk, U.TXT, although the object is u.svo.
  EXPECT_EQ(compiler.calls.back(), (dir / "SorvenCompile").string() + "|/s" + (dir / "U.TXT").string() + "|" + dir.string());
  EXPECT_TRUE(errors.reports.empty());
  fs::remove_all(dir);
}

TEST_F(LoaderTest, WithoutACompilerBesideTheSourceTheInstalledOnesAreTriedAndTheObjectStays) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sorven_nocompiler_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path object = dir / "s.svo";
  std::ofstream(object) << "old";
  std::ofstream(dir / "s.svs") << "x";
  fs::last_write_time(object, fs::last_write_time(dir / "s.svs") - std::chrono::seconds(10));
  source.loose["s.svo"] = object.string();
  for (std::string startable : {"", "SorvenCompile"}) {
    // A new compiler for each pass starts with an empty call log; the loader is pointed at it
    // below before it loads.
    FakeCompiler compiler;
    compiler.startable = startable;
    compiler.status = 1;  // a compiler that starts fails here: the object must survive that too
    loader.setCompiler(&compiler, installedCompilers("/opt/sorven/bin"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(loader.loadObject("s"), 1);
    std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::string> tried;
    for (const std::string& call : compiler.calls) tried.push_back(call.substr(0, call.find('|')));
    std::vector<std::string> expected{(dir / "SorvenCompile").string(), "/opt/sorven/bin/SorvenCompile", "SorvenCompile"};
    // Both passes try all three in this order, because in the second the one that starts is the
    // last.
    EXPECT_EQ(tried, expected);
    EXPECT_NE(said.find(startable.empty() ? "no script compiler could be started" : "failed on"), std::string::npos)
        << said;
    if (startable.empty()) {
      EXPECT_NE(said.find("/opt/sorven/bin/SorvenCompile"), std::string::npos) << said;
    }
    std::ifstream in(object);
    // The content is checked, not just existence, so an object that was truncated or rewritten
    // would be noticed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorven::vm::test
