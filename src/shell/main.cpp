// sorven [options] [GAMEDIR]: runs the game in GAMEDIR (default: the current folder).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/runtime.h"

namespace {

void usage(FILE* out) {
  std::fprintf(out,
               "usage: sorven [options] [GAMEDIR]\n"
               "  --headless          offscreen window, dummy audio, message boxes answered on stderr\n"
               "  --virtual-clock     time advances only by the runtime's own sleeps\n"
               "  --max-ms N          end with status 3 once the script clock passes N ms\n"
               "  --dump-screen FILE  write the front page as a BMP at exit\n"
               "  --answer yes|no     how headless message boxes answer questions\n"
               "  --version, --help\n");
}

}  // namespace

int main(int argc, char** argv) {
  sorven::shell::RuntimeOptions options;
  std::error_code ec;
  options.executableFolder = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sorven: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--headless") options.headless = true;
    else if (arg == "--virtual-clock") options.virtualClock = true;
    else if (arg == "--max-ms") options.maxMs = std::strtoll(value().c_str(), nullptr, 10);
    else if (arg == "--dump-screen") options.dumpScreen = std::filesystem::absolute(value()).string();  // before the chdir
    else if (arg == "--answer") options.answerNo = value() == "no";
    else if (arg == "--version") return std::printf("sorven 0.1.0\n"), 0;
    else if (arg == "--help") return usage(stdout), 0;
    else if (arg.rfind("/DEBUG:", 0) == 0) continue;  // the debugger link reads it
    else if (arg.rfind("--", 0) == 0) return usage(stderr), 2;
    else folder = arg;
  }
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "sorven: cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
    return 2;
  }
  options.gameFolder = std::filesystem::current_path(ec);
  return sorven::shell::Runtime(std::move(options)).run();
}
