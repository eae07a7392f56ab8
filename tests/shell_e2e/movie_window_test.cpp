// A window movie in a real window: the runtime on an X server (Xvfb), its screen grabbed with
// ImageMagick's import while the movie plays. The movie's two halves (blue over green) must be
// on the X screen, painted by the window over the black game area.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "game_run.h"
#include "support/test_movies.h"

namespace {

using namespace sorven::e2e;
namespace testing = sorven::testing;

bool haveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// An X server on a display it picks itself, for the life of the object.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1), ::dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The pixels of a binary PPM (P6, 8 bits), as R, G, B.
std::vector<uint8_t> readPpm(const fs::path& file, int& width, int& height) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return pixels;
}

class RealWindowRun : public GameRun {};

TEST_F(RealWindowRun, WindowMovieIsPaintedOverTheGameArea) {
  SORVEN_REQUIRE_FFMPEG();
  if (!haveTool("Xvfb") || !haveTool("import"))
    GTEST_SKIP() << "Xvfb or ImageMagick's import is missing (tools/setup/install-deps.sh installs them)";
  ASSERT_TRUE(testing::makeTestMovie(dir / "game" / "op.mpg", testing::movieKinds()[0]));
  script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n"
         "    push.i 0\n    push.s \"op.mpg\"\n    builtin.pop movie_play_repeat, 2\n"
         "    push.i 5000\n    builtin.pop wait, 1\n    builtin.pop system_end, 0\n    push.i 0\n    return\n");
  XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";

  pid_t runtime = ::fork();
  if (runtime == 0) {
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // Xvfb has no sound card
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    if (!std::freopen((dir / "stderr.txt").c_str(), "w", stderr)) ::_exit(126);
    ::execl(SORVEN_EXECUTABLE, SORVEN_EXECUTABLE, "--max-ms", "10000", (dir / "game").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The movie repeats for five seconds; grab the screen once it has had time to show.
  fs::path shot = dir / "shot.ppm";
  int width = 0, height = 0, blue = 0, green = 0;
  for (int attempt = 0; attempt < 20 && (blue < 1000 || green < 1000); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::string grab = "import -display " + x.display() + " -window root -depth 8 " + shot.string() + " 2>/dev/null";
    if (std::system(grab.c_str()) != 0) continue;
    std::vector<uint8_t> pixels = readPpm(shot, width, height);
    blue = green = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
      uint8_t g = pixels[i + 1], b = pixels[i + 2];
      blue += b > 160 && g < 40;
      green += g > 160 && b < 40;
    }
  }
  ::kill(runtime, SIGTERM);  // ends the run normally
  int status = 0;
  ::waitpid(runtime, &status, 0);
  std::ifstream in(dir / "stderr.txt");
  errors.assign(std::istreambuf_iterator<char>(in), {});
  // The movie covers the 640 x 480 game area: its top half blue, its bottom half green.
  EXPECT_GT(blue, 640 * 240 / 2) << errors;
  EXPECT_GT(green, 640 * 240 / 2) << errors;
}

}  // namespace
