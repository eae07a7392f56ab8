// Saves are written to a temporary file, flushed and renamed into place: a process killed at any
// moment of a stream of saves leaves each file whole, the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "common/hash.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/persistence.h"
#include "persist/save_file.h"
#include "persist/system_file.h"
#include "vm/machine_fixture.h"

namespace sorven::persist {
namespace {

namespace fs = std::filesystem;

class SaveWriteTest : public vm::test::MachineTest {
 protected:
  SaveWriteTest() : persistence(m, links()) {
    fs::create_directories(folder);
    m.reset();
    vm::ScriptObject& object = load("test", vm::test::Code().line(1).pushInt(0).ret().image());
    m.frame().position = object.base + 8;
    // Some 200 KB of globals and persistent variables, so that each write takes a while.
    m.globals().records() = {{crc32("@text@GLOBAL"), vm::ValueType::String, vm::Scope::Global,
                              m.heap().newString(std::string(200000, 'g'))}};
    m.persistent().records() = {{crc32("#text@GLOBAL"), vm::ValueType::String, vm::Scope::Persistent,
                                 m.heap().newString(std::string(100000, 'p'))}};
  }
  ~SaveWriteTest() override { fs::remove_all(folder); }
  PersistenceLinks links() {
    PersistenceLinks l;
    l.userDataPath = [this](std::string_view name) {
      std::string path(name);
      std::replace(path.begin(), path.end(), '\\', '/');
      return folder / path;
    };
    l.errorBox = [this](const std::string& text) { boxes.push_back(text); };
    return l;
  }
  std::optional<std::string> infoOnDisk(const fs::path& path) {
    std::optional<std::vector<uint8_t>> file = readWholeFile(path);
    std::optional<Snapshot> s = file ? decodeSave(*file) : std::nullopt;
    if (!s) return std::nullopt;
    return s->info;
  }

  fs::path folder = fs::temp_directory_path() / ("sorven_writes_" + std::to_string(::getpid()));
  Persistence persistence;
  std::vector<std::string> boxes;
};

TEST_F(SaveWriteTest, SavesKilledAtRandomMomentsLeaveWholeFiles) {
  fs::path save = persistence.slotPath(1);
  persistence.savePoint(std::string("A"));
  ASSERT_TRUE(persistence.writeSave(save));
  std::mt19937 random(12345);
  for (int kill = 0; kill < 200; ++kill) {
    pid_t child = ::fork();
    if (child == 0) {
      for (int i = 1;; ++i) {
        persistence.snapshot().info = i % 2 ? "B" : "A";
        persistence.writeSave(save);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::optional<std::string> info = infoOnDisk(save);
    ASSERT_TRUE(info == "A" || info == "B") << "after kill " << kill;
    std::optional<std::vector<uint8_t>> system = readWholeFile(folder / "savedata/sorven_system.svd");
    ASSERT_TRUE(system) << "after kill " << kill;
    vm::Heap heap;
    vm::VariableTable table;
    SeenNames seen;
    ASSERT_EQ(decodeSystemFile(*system, heap, table, seen), SystemFileState::Read) << "after kill " << kill;
    table.clear(heap);
  }
}

TEST_F(SaveWriteTest, ASaveThatCannotBeWrittenIsToldAndTheSystemFileStillWritten) {
  fs::path save = persistence.slotPath(2);
  fs::create_directories(save);  // a folder where the file would go: no file can be made there
  fs::create_directories(fs::path(save) += ".tmp");
  persistence.savePoint(std::string("x"));
  EXPECT_FALSE(persistence.writeSave(save));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(sjis::toUtf8(boxes[0]), "ファイルの書き込みでエラーが発生しました");
  EXPECT_TRUE(fs::is_regular_file(folder / "savedata/sorven_system.svd"));
  EXPECT_TRUE(fs::is_directory(save));  // what was there is left as it was
}

}  // namespace
}  // namespace sorven::persist
