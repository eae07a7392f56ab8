// The catalogue of built-ins: the documentation generated from the tables is the one in the
// repository, and the names the tools know are the tables' names.

#include "catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "builtin_names.h"

namespace sorven::catalogue {
namespace {

TEST(BuiltinCatalogue, DocsMatchTheTables) {
  std::ifstream in(std::string(SORVEN_SOURCE_DIR) + "/docs/builtins.md", std::ios::binary);
  std::string kept(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(kept == markdown(runtimeBuiltins()))
      << "docs/builtins.md is out of date: regenerate it with `cmake --build --preset debug --target builtin_docs`";
}

TEST(BuiltinCatalogue, EveryNameOnceAndTheToolsKnowThemAll) {
  std::set<std::string_view> names;
  for (const vm::BuiltinSection& section : runtimeBuiltins())
    for (const vm::BuiltinDeclaration& d : section.builtins) EXPECT_TRUE(names.insert(d.name).second) << d.name;
  auto known = knownBuiltinNames();
  EXPECT_EQ(std::set<std::string_view>(known.begin(), known.end()), names);
  EXPECT_TRUE(names.contains("make_alfa_table") && names.contains("system_end") && names.contains("call"));
}

}  // namespace
}  // namespace sorven::catalogue
