// builtin_catalogue --markdown FILE | --names-source FILE: writes the built-in documentation or
// the names source for the tools, from the built-in tables.

#include <cstdio>
#include <fstream>
#include <string>

#include "catalogue.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: builtin_catalogue --markdown FILE | --names-source FILE\n");
    return 2;
  }
  std::string mode = argv[1];
  auto sections = sorven::catalogue::runtimeBuiltins();
  std::string text;
  if (mode == "--markdown") {
    text = sorven::catalogue::markdown(sections);
  } else if (mode == "--names-source") {
    text = sorven::catalogue::namesSource(sections);
  } else {
    std::fprintf(stderr, "builtin_catalogue: unknown mode %s\n", argv[1]);
    return 2;
  }
  // Unchanged files keep their time, so nothing that includes them is rebuilt.
  std::ifstream existing(argv[2], std::ios::binary);
  if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == text) return 0;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}
