/*
 * Keeps the loaded script objects and resolves names, code addresses and function hashes to them.
 * Installing an object gives it a new address range, decodes its code and opens its read marks;
 * the lookups then scan the list from the newest. Objects are held by pointer, so a
 * `ScriptObject*` stays valid while the list grows. Read marks are detached before their list is
 * emptied and reattached afterwards.
 */
#include "vm/objects.h"

#include "common/hash.h"
#include "common/sjis.h"

namespace sorven::vm {

std::string objectBaseName(const std::string& name) {
  // Walk by characters so that a '\' trail byte of a double-byte character is not a separator.
  size_t start = 0, dot = std::string::npos;
  for (size_t i = 0; i < name.size(); i += sjis::charLength(name, i)) {
    char c = name[i];
    // A separator also forgets earlier dots, so a dot in a folder name does not cut the result:
    // "a.b/c" gives "c". Only the last dot of the base name counts: "x.y.txt" gives "x.y".
    if ((c == '\\' || c == '/' || c == ':') && sjis::charLength(name, i) == 1) start = i + 1, dot = std::string::npos;
    else if (c == '.') dot = i;
  }
  size_t end = dot == std::string::npos ? name.size() : dot;
  return name.substr(start, end - start);
}

std::string normaliseObjectName(const std::string& name) { return sjis::toUpper(objectBaseName(name) + ".svo"); }

ScriptObject* ObjectList::find(const std::string& normalisedName) {
  for (auto& o : objects_)
    if (sjis::equalsFolded(o->name, normalisedName)) return o.get();
  return nullptr;
}

ScriptObject* ObjectList::install(const std::string& normalisedName, uint64_t fileTime, ObjectImage image,
                                  ReadMarks& marks) {
  // A replaced object keeps its place in the list and its pointer; only its contents change.
  ScriptObject* object = find(normalisedName);
  if (!object) {
    objects_.insert(objects_.begin(), std::make_unique<ScriptObject>());
    object = objects_.front().get();
  }
  object->name = normalisedName;
  object->fileTime = fileTime;
  object->nameHash = crc32(normalisedName);
  object->entry = image.entry;
  object->readMarkCount = image.readMarkCount;
  object->functions = std::move(image.functions);
  object->code = std::move(image.code);
  // Needs the new code already in place. The handlers made for the old code are dropped with it
  // and are made again when the object next runs.
  object->instructions = decodeInstructions(object->code);
  object->threaded.clear();
  object->base = nextBase_;
  // Ranges never overlap and leave a gap, so an address one past an object belongs to none.
  uint64_t next = uint64_t{nextBase_} + object->code.size() + 16;
  // Rounds up to a multiple of 16: base 0x10000 with 100 code bytes gives 0x10074, then 0x10080.
  next = (next + 15) & ~uint64_t{15};
  nextBase_ = next > 0xFFFF0000u ? 0x10000 : static_cast<uint32_t>(next);
  object->readMarks = marks.open(normalisedName, object->readMarkCount);
  lastHit_ = nullptr;
  return object;
}

ScriptObject* ObjectList::objectOfAddress(uint32_t address) {
  // Repeated lookups mostly fall in the same object, so the last hit is tried before the scan.
  if (lastHit_ && lastHit_->contains(address)) return lastHit_;
  for (auto& o : objects_)
    if (o->contains(address)) return lastHit_ = o.get();
  return nullptr;
}

// `first`, which may be null, takes precedence over newer objects with the same hash. Bases start
// at 0x10000, so 0 can stand for not found.
uint32_t ObjectList::findFunction(uint32_t hash, const ScriptObject* first) const {
  if (first)
    if (uint32_t a = first->findFunction(hash)) return a;
  for (const auto& o : objects_)
    if (uint32_t a = o->findFunction(hash)) return a;
  return 0;
}

void ObjectList::detachReadMarks() {
  for (auto& o : objects_) o->readMarks = nullptr;
}

// Each object still holds its name and mark count, which is all that is needed to open its table
// again.
void ObjectList::reattachReadMarks(ReadMarks& marks) {
  for (auto& o : objects_) o->readMarks = marks.open(o->name, o->readMarkCount);
}

}  // namespace sorven::vm
