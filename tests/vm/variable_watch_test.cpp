// The variable watch line: persistent and global variables by name, each in its own format.

#include "vm/variable_watch.h"

#include "common/hash.h"
#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

// Its one helper creates a record under the crc32 of the full name, group included; an array
// record stays as created, because only scalar values are assigned.
class VariableWatchTest : public MachineTest {
 protected:
  void set(VariableTable& table, Scope scope, const std::string& name, Value value) {
    Value* record = table.create(m.heap(), crc32(name), scope, value.type);
    if (!isArrayType(value.type)) assignInto(m.heap(), *record, value);
  }
};

TEST_F(VariableWatchTest, EachNameInItsFormatAndOthersSkipped) {
  set(m.globals(), Scope::Global, "@count@GLOBAL", Value::ofInt(-5));
  set(m.persistent(), Scope::Persistent, "#flag@GLOBAL", Value::ofInt(1));
  set(m.globals(), Scope::Global, "@rate@GLOBAL", Value::ofFloat(1.5f));
  set(m.globals(), Scope::Global, "@name$@PIC", {0, ValueType::String, Scope::Local, m.heap().newString("ab")});
  set(m.globals(), Scope::Global, "@list#@GLOBAL", {0, ValueType::IntArray, Scope::Local, 0});
  EXPECT_EQ(watchText(m, "@count #flag  @rate @name$@PIC @list# @missing plain %count@GLOBAL"),
            "-5 1 1.500000e+00 \"ab\" ??? ??? ");
  EXPECT_EQ(watchText(m, ""), "");
}

}  // namespace
}  // namespace sorven::vm::test
