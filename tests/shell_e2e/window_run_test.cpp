// The runtime in a real window on an X server (Xvfb): a screenshot of the window shows exactly
// the front page that the run dumps at its end, painted in software and, with USEDIRECT3D,
// through OpenGL (Mesa's software renderer), whose linear filtering at 1:1 keeps every pixel.

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

class WindowRun : public GameRun {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/import")) GTEST_SKIP() << "needs Xvfb and ImageMagick";
    GameRun::SetUp();
    // Xvfb picks a free display itself and writes its number to the pipe, so parallel runs
    // never share one.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    server = ::fork();
    if (server == 0) {
      ::close(pipeEnds[0]);
      if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
      std::string fd = std::to_string(pipeEnds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string number;
    char c;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeEnds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
    fs::path socket = "/tmp/.X11-unix/X" + number;
    ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not start on " << display;
  }
  void TearDown() override {
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    GameRun::TearDown();
  }

  // The run shows the picture for a few seconds of real time, in the background.
  // `noOpenGl`: Qt's X platform gets no OpenGL, as on a machine without a usable driver.
  // `audioFile`: SDL's file-writing driver writes what the sound card would play there;
  // otherwise SDL's silent driver stands in for the card Xvfb lacks.
  pid_t startShowing(const std::string& settings, bool noOpenGl = false, const fs::path& audioFile = {}) {
    std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\n" << settings << "[EOF]\n";
    // Under the leak checker: the session bus library that Qt's X platform loads keeps a buffer,
    // fontconfig keeps its font sets, and Mesa's driver, unloaded before the check, leaves a few blocks no stack can name, so
    // OpenGL runs are not checked for leaks.
    std::ofstream(dir / "leaks.supp") << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
    std::string leaks = "suppressions=" + (dir / "leaks.supp").string();
    if (settings.find("USEDIRECT3D") != std::string::npos) leaks += ":detect_leaks=0";
    pid_t child = ::fork();
    if (child == 0) {
      setenv("LSAN_OPTIONS", leaks.c_str(), 1);
      if (noOpenGl) setenv("QT_XCB_GL_INTEGRATION", "none", 1);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("SDL_AUDIODRIVER", audioFile.empty() ? "dummy" : "disk", 1);
      if (!audioFile.empty()) setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      if (!std::freopen((dir / "stderr.txt").c_str(), "w", stderr)) ::_exit(126);
      ::execl(SORVEN_EXECUTABLE, SORVEN_EXECUTABLE, "--max-ms", "20000", "--dump-screen", screenFile().c_str(),
              (dir / "game").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  }

  // The X screen as rows of R, G, B bytes.
  std::vector<uint8_t> screenshot() {
    fs::path shot = dir / "shot.rgb";
    std::string command = "import -display " + display + " -window root -depth 8 rgb:" + shot.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(shot, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::string display;
  pid_t server = -1;
};

// A 640 x 480 picture: a yellow 4 x 4 corner mark on green, with a red and a blue bar.
constexpr const char* kPicture = R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    builtin get_frontbuffer, 0
    set.i.pop @front@GLOBAL
    push.i 0x00FF00
    push.i 480
    push.i 640
    push.i 0
    push.i 0
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0x00FFFF
    push.i 4
    push.i 4
    push.i 0
    push.i 0
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0x0000FF
    push.i 100
    push.i 300
    push.i 50
    push.i 40
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0xFF0000
    push.i 200
    push.i 20
    push.i 250
    push.i 600
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 2000
    builtin.pop wait, 1
    builtin.pop system_end, 0
    push.i 0
    return
)";

// A 320 x 240 screen shown twice as large by screen_view_zoom: a yellow mark at the corner,
// red and blue blocks on green; four seconds long, so that a busy machine still catches it.
constexpr const char* kDoubled = R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.i 2000
    push.i 2000
    push.i 480
    push.i 640
    builtin.pop screen_view_zoom, 4
    builtin get_frontbuffer, 0
    set.i.pop @front@GLOBAL
    push.i 0x00FF00
    push.i 240
    push.i 320
    push.i 0
    push.i 0
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0x00FFFF
    push.i 4
    push.i 4
    push.i 0
    push.i 0
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0x0000FF
    push.i 50
    push.i 100
    push.i 100
    push.i 100
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0xFF0000
    push.i 50
    push.i 50
    push.i 20
    push.i 200
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 4000
    builtin.pop wait, 1
    builtin.pop system_end, 0
    push.i 0
    return
)";

TEST_F(WindowRun, AScaledPictureFillsTheResizedWindow) {
  for (const char* settings : {"", "USEDIRECT3D\t1\n"}) {
    SCOPED_TRACE(settings);
    script(kDoubled);
    pid_t run = startShowing(std::string("CLIENT_WIDTH\t320\nCLIENT_HEIGHT\t240\n") + settings);
    std::vector<uint8_t> shot;
    auto rgb = [&](int x, int y) {
      size_t at = (static_cast<size_t>(y) * 800 + x) * 3;
      return std::vector<int>{shot[at], shot[at + 1], shot[at + 2]};
    };
    const std::vector<int> yellow{255, 255, 0};
    // The doubled mark: yellow 8 x 8 but for its blended far edge.
    int left = -1, top = -1;
    for (int attempt = 0; attempt < 40 && left < 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shot = screenshot();
      if (shot.size() != 800u * 600 * 3) continue;
      for (int y = 0; y + 480 <= 600 && left < 0; ++y)
        for (int x = 0; x + 640 <= 800; ++x)
          if (rgb(x, y) == yellow && rgb(x + 5, y + 5) == yellow && rgb(x + 9, y + 9) != yellow) {
            left = x, top = y;
            break;
          }
    }
    int status = 0;
    ::waitpid(run, &status, 0);
    std::ifstream log(dir / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << std::string(std::istreambuf_iterator<char>(log), {});
    ASSERT_GE(left, 0) << "the doubled picture never showed";
    // Block centres, twice as far from the corner as on the page.
    EXPECT_EQ(rgb(left + 300, top + 250), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(left + 450, top + 90), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(left + 100, top + 400), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(left + 630, top + 470), (std::vector<int>{0, 255, 0}));
    fs::remove(screenFile());
  }
}

// In software, through OpenGL, and with USEDIRECT3D where no OpenGL context can be made.
TEST_F(WindowRun, TheWindowShowsTheFrontPage) {
  struct Case {
    const char* settings;
    bool noOpenGl;
  };
  for (Case c : {Case{"", false}, Case{"USEDIRECT3D\t1\n", false}, Case{"USEDIRECT3D\t1\n", true}}) {
    SCOPED_TRACE(std::string(c.settings) + (c.noOpenGl ? " without OpenGL" : ""));
    script(kPicture);
    pid_t run = startShowing(c.settings, c.noOpenGl);
    // The window lies where the X server put it: find the yellow corner mark.
    std::vector<uint8_t> shot;
    int left = -1, top = -1;
    auto yellow = [&](int x, int y) {
      size_t at = (static_cast<size_t>(y) * 800 + x) * 3;
      return shot[at] == 255 && shot[at + 1] == 255 && shot[at + 2] == 0;
    };
    for (int attempt = 0; attempt < 40 && left < 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shot = screenshot();
      if (shot.size() != 800u * 600 * 3) continue;
      for (int y = 0; y + 480 <= 600 && left < 0; ++y)
        for (int x = 0; x + 640 <= 800; ++x)
          if (yellow(x, y) && yellow(x + 3, y + 3) && !yellow(x + 4, y + 4)) {
            left = x, top = y;
            break;
          }
    }
    int status = 0;
    ::waitpid(run, &status, 0);
    std::ifstream log(dir / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << std::string(std::istreambuf_iterator<char>(log), {});
    ASSERT_GE(left, 0) << "the picture never showed";
    std::vector<uint8_t> front = dumpedScreen();
    ASSERT_EQ(front.size(), 54u + 640 * 480 * 4 + 2);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        auto bgr = dumpedPixel(front, x, y, 3);
        size_t at = (static_cast<size_t>(top + y) * 800 + left + x) * 3;
        differing += shot[at] != bgr[2] || shot[at + 1] != bgr[1] || shot[at + 2] != bgr[0];
      }
    EXPECT_EQ(differing, 0);
    fs::remove(screenFile());
  }
}

// A run with a window and a sound card: the sound thread streams a sound on the machine's clock
// and SDL's device plays it, here into a file; the file holds the sound's frames, in order.
TEST_F(WindowRun, TheSoundCardPlaysWhatTheSoundThreadStreams) {
  std::vector<int16_t> bell;
  for (int i = 0; i < 22050; ++i) {
    bell.push_back(static_cast<int16_t>(i % 997 + 1));
    bell.push_back(static_cast<int16_t>(-(i % 991 + 1)));
  }
  {
    std::ofstream out(dir / "game" / "update" / "bell.wav", std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(static_cast<uint32_t>(36 + bell.size() * 2));
    out << "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(44100), u32(176400), u16(4), u16(16);
    out << "data";
    u32(static_cast<uint32_t>(bell.size() * 2));
    out.write(reinterpret_cast<const char*>(bell.data()), static_cast<std::streamsize>(bell.size() * 2));
  }
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.s "bell"
    builtin.pop sound, 1
    push.i 1500
    builtin.pop wait, 1
    builtin.pop system_end, 0
    push.i 0
    return
)");
  fs::path played = dir / "card.raw";
  pid_t run = startShowing("SOUNDVOL\t1000\n", false, played);
  int status = 0;
  ::waitpid(run, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(played, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  auto start = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
  ASSERT_NE(start, samples.end()) << "the card played nothing";
  ASSERT_GE(samples.end() - start, static_cast<ptrdiff_t>(bell.size()));
  EXPECT_TRUE(std::equal(bell.begin(), bell.end(), start));
}

}  // namespace
