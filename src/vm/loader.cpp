/*
 * Turns object names into script objects held in the machine's object table, and recompiles their
 * sources when needed. The reading calls normalise the name, return the cached object while its
 * recorded file time still matches the source's, and otherwise read, parse and install a new
 * image. The compile check works apart from that table: it compares the loose object file with the
 * script source beside it and runs the first compiler that starts. Both paths register archive
 * sets again when a file is not found, so archives that appear later can still be picked up.
 */
#include "vm/loader.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/folded_path.h"
#include "common/format.h"

namespace sorven::vm {
namespace {

// Counted in bytes, so a name with multibyte characters reaches the limit in fewer than 127
// characters.
constexpr size_t kMaxNameBytes = 127;

// Gives ten names, with the numbers running down from 9 to 1. With plainFirst, "scenario" yields
// scenario, scenario9 ... scenario1; without it, scenario9 ... scenario1, scenario.
std::vector<std::string> numberedSets(const char* stem, bool plainFirst) {
  std::vector<std::string> sets;
  if (plainFirst) sets.push_back(stem);
  for (int i = 9; i >= 1; --i) sets.push_back(format("%s%d", stem, i));
  if (!plainFirst) sets.push_back(stem);
  return sets;
}

}  // namespace

std::vector<std::string> scenarioSets() { return numberedSets("scenario", true); }

std::vector<std::string> scenarioAndUpdateSets() {
  std::vector<std::string> sets = numberedSets("scenario", false);
  for (std::string& s : numberedSets("update", false)) sets.push_back(std::move(s));
  return sets;
}

// An empty runtime folder leaves just the bare name; otherwise the copy in that folder is listed
// ahead of it.
std::vector<std::string> installedCompilers(const std::string& runtimeFolder) {
  std::vector<std::string> compilers;
  if (!runtimeFolder.empty()) compilers.push_back((std::filesystem::path(runtimeFolder) / "SorvenCompile").string());
  compilers.push_back("SorvenCompile");
  return compilers;
}

ObjectLoader::ObjectLoader(Machine& machine, ObjectSource& source, AskRetry askRetry)
    : m_(machine), source_(source), askRetry_(std::move(askRetry)) {}

// An empty result covers both a missing file and a failed read. The file time is taken before the
// bytes, so a file replaced in between keeps the older time and is read again on the next request.
std::optional<ObjectImage> ObjectLoader::tryRead(const std::string& normalised, uint64_t* time) {
  if (!source_.exists(normalised)) {
    source_.registerSets(scenarioSets());
    if (!source_.exists(normalised)) return std::nullopt;
  }
  *time = source_.fileTime(normalised);
  auto bytes = source_.read(normalised);
  if (!bytes) return std::nullopt;
  return parseObject(*bytes);
}

ScriptObject& ObjectLoader::readObject(const std::string& name) {
  std::string normalised = normaliseObjectName(name);
  if (normalised.size() > kMaxNameBytes) {
    m_.scriptError(message("ファイル名[%s]が長すぎます%d文字以内にしてください。", normalised.c_str(), 127));
    normalised.resize(kMaxNameBytes);  // cut, so that the name still fits the 128-byte fields
  }
  // Any difference in time, older or newer, causes a new read.
  if (ScriptObject* cached = m_.objects().find(normalised))
    if (cached->fileTime == source_.fileTime(normalised)) return *cached;
  // Leaves only with an installed object or by throwing RuntimeExit once askRetry_ declines, so
  // callers never get a null object.
  for (;;) {
    uint64_t time = 0;
    if (auto image = tryRead(normalised, &time))
      return *m_.objects().install(normalised, time, std::move(*image), m_.readMarks());
    if (!askRetry_(message("SorvenObj : ファイル [%s] の読み込みで失敗しました", name.c_str())))
      throw RuntimeExit{-1, true};
  }
}

// The quiet counterpart of readObject: an over-long name or a failed read gives null, with no
// script error, cut name or retry question.
ScriptObject* ObjectLoader::tryReadObject(const std::string& name) {
  std::string normalised = normaliseObjectName(name);
  if (normalised.size() > kMaxNameBytes) return nullptr;
  if (ScriptObject* cached = m_.objects().find(normalised))
    if (cached->fileTime == source_.fileTime(normalised)) return cached;
  uint64_t time = 0;
  std::optional<ObjectImage> image = tryRead(normalised, &time);
  return image ? m_.objects().install(normalised, time, std::move(*image), m_.readMarks()) : nullptr;
}

// Returns 1 when a compile was attempted, even if it failed or no compiler started, and 0 when
// nothing was compiled.
int ObjectLoader::loadObject(const std::string& name) {
  if (!compiler_) return 0;  // distribution mode
  namespace fs = std::filesystem;
  std::string base = objectBaseName(name);
  // A missing object and source is reported, the sets registered again and the check repeated;
  // the bound only guards error sinks that never cancel.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (auto objectPath = source_.locateLoose(base + ".svo")) {
      fs::path object = fs::path(*objectPath);
      // Copies from Windows may hold START.TXT beside start.svo.
      auto beside = [&](const char* extension) {
        return findFolded(object.parent_path(), fs::path(object.filename()).replace_extension(extension));
      };
      fs::path source = beside("txt");
      std::error_code ec;
      // The .txt source wins; .svs is looked for only when there is no .txt.
      if (!fs::exists(source, ec)) source = beside("svs");
      if (!fs::exists(source, ec)) return 0;
      auto objectTime = fs::last_write_time(object, ec);
      // The source must be more than 4000 ns newer to count: 4000 ns newer is still fresh, 4001 is
      // stale. If the object's time can't be read, it is compiled anyway.
      bool stale = ec || objectTime + std::chrono::nanoseconds(4000) < fs::last_write_time(source, ec);
      if (!stale) return 0;
      // The compiler replaces the object itself; until it has, the old one stays usable.
      compile(source.string(), base + ".svo");
      return 1;
    }
    // Found, but in an archive: there is no source beside it, so it is used unchanged.
    if (source_.exists(base + ".svo")) return 0;
    // Reached only when no object was found, loose or archived, so a source alone is enough to
    // compile.
    std::optional<std::string> sourcePath = source_.locateLoose(base + ".txt");
    if (!sourcePath) sourcePath = source_.locateLoose(base + ".svs");
    if (sourcePath) {
      compile(*sourcePath, base + ".svo");
      source_.registerSets(scenarioAndUpdateSets());
      return 1;
    }
    m_.scriptError(message("LoadObject : ファイル[%s.svo]が存在しません。", base.c_str()));
    source_.registerSets(scenarioAndUpdateSets());
  }
  return 0;
}

// A null compiler turns loadObject into a no-op, and that check is what lets compile use the
// pointer untested. The pointer is stored, so the compiler must outlive its use here.
void ObjectLoader::setCompiler(ScriptCompiler* compiler, std::vector<std::string> installedCompilers) {
  compiler_ = compiler;
  installedCompilers_ = std::move(installedCompilers);
}

// The compiler beside the source comes first, as the engine always had it; an installed one
// (svasm under its compiler name) stands in when a game folder brings none.
void ObjectLoader::compile(const std::string& sourcePath, const std::string& objectName) {
  namespace fs = std::filesystem;
  fs::path source(sourcePath);
  fs::path folder = source.parent_path();
  std::vector<std::string> candidates{(folder / "SorvenCompile").string()};
  candidates.insert(candidates.end(), installedCompilers_.begin(), installedCompilers_.end());
  for (const std::string& candidate : candidates) {
    std::optional<int> status =
        compiler_->compile(candidate, {"/f", "/t", "/d", "/txt", "/s" + sourcePath}, folder.string());
    // No status means this candidate did not start, so the next is tried. One that started ends
    // the search whatever its status; a failure is only printed to stderr.
    if (!status) continue;
    if (*status != 0)
      std::fprintf(stderr, "sorven: the script compiler %s failed on %s (status %d); %s is used as it was\n",
                   candidate.c_str(), sourcePath.c_str(), *status, objectName.c_str());
    return;
  }
  std::string lookedFor;
  for (const std::string& candidate : candidates) lookedFor += (lookedFor.empty() ? "" : ", ") + candidate;
  std::fprintf(stderr, "sorven: no script compiler could be started for %s (looked for %s); %s stays as it was\n",
               sourcePath.c_str(), lookedFor.c_str(), objectName.c_str());
}

}  // namespace sorven::vm
