/*
 * Tests the script's file built-ins by calling them as a script would. Reading takes its content
 * from the fixture's resource map and covers fields, whole lines, comments and double-byte text.
 * Writing asks the fake dialog for a path and puts real files in the test's temporary folder.
 * Handles link the calls: opening or creating gives one, 0 stands for no file, and misuse is
 * looked for in `errors.reports`.
 */
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "machine_fixture.h"

namespace sorven::vm::testing {
namespace {

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileReadTest : public MachineTest {
 protected:
  // The resource mixes both line ends, both comment marks, blank lines and a last line without an
  // end. The fake reader looks in the map when asked, so a test can still add resources after
  // start().
  void SetUp() override {
    resources["table.txt"] =
        "; a table of values\r\n"
        "  1, 2 ,\"three\" // the rest is a comment\r\n"
        "\r\n"
        "   \t\r\n"
        "-4,\"five\";comment\n"
        "// only a comment\n"
        "last line  ";
    start();
  }
};

TEST_F(FileReadTest, FieldsGoOnAcrossLinesAndEndWithZero) {
  int32_t file = callInt("file_open", {std::string("table.txt")});
  ASSERT_NE(file, 0);
  // The leading comment line is skipped. Fields lose the blanks around them and their quotes, so
  // the first line yields 1, 2 and three.
  EXPECT_EQ(callInt("file_read", {file}), 1);
  EXPECT_EQ(callString("file_read$", {file}), "2");
  EXPECT_EQ(callString("file_read$", {file}), "three");
  EXPECT_EQ(callInt("file_read", {file}), -4);
  EXPECT_EQ(callString("file_read$", {file}), "five");
  // Only the trailing blanks go; the one inside the text stays.
  EXPECT_EQ(callString("file_read$", {file}), "last line");
  // At the end of the file an int read gives 0 and a string read gives an empty text, without an
  // error report.
  EXPECT_EQ(callInt("file_read", {file}), 0);
  EXPECT_EQ(callString("file_read$", {file}), "");
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FileReadTest, LineReaders) {
  int32_t contentLines = callInt("file_open", {std::string("table.txt")});
  // This reader trims the line and skips lines that hold nothing but blanks or a comment. Unlike a
  // field read it keeps the quotes.
  EXPECT_EQ(callString("file_read_line$", {contentLines}), "1, 2 ,\"three\"");
  EXPECT_EQ(callString("file_read_line$", {contentLines}), "-4,\"five\"");
  EXPECT_EQ(callString("file_read_line$", {contentLines}), "last line");
  EXPECT_EQ(callString("file_read_line$", {contentLines}), "");

  int32_t uncommented = callInt("file_open", {std::string("table.txt")});
  // file_gets$ removes the comment and nothing else, so the blanks at the start and before the //
  // survive. A line that is only a comment is still passed over.
  EXPECT_EQ(callString("file_gets$", {uncommented}), "  1, 2 ,\"three\" ");
  EXPECT_EQ(callString("file_gets$", {uncommented}), "");  // an empty line is no comment
  EXPECT_EQ(callString("file_gets$", {uncommented}), "   \t");
  EXPECT_EQ(callString("file_gets$", {uncommented}), "-4,\"five\"");
  EXPECT_EQ(callString("file_gets$", {uncommented}), "last line  ");
}

TEST_F(FileReadTest, ALineReadGoesPastTheRestOfAFieldLine) {
  int32_t file = callInt("file_open", {std::string("table.txt")});
  EXPECT_EQ(callInt("file_read", {file}), 1);
  // The first line still had 2 and "three" pending. The line read drops them, skips the blank
  // lines and returns the next line with content.
  EXPECT_EQ(callString("file_read_line$", {file}), "-4,\"five\"");
  EXPECT_EQ(callString("file_read$", {file}), "last line");
}

TEST_F(FileReadTest, LongLinesAreReadInPiecesOf2047Bytes) {
  resources["long.txt"] = std::string(2047, 'a') + "bc\nnext";
  int32_t file = callInt("file_open", {std::string("long.txt")});
  // The line has 2049 bytes: the first read returns 2047, the second the remaining "bc" without
  // touching the next line.
  EXPECT_EQ(callString("file_read_line$", {file}), std::string(2047, 'a'));
  EXPECT_EQ(callString("file_read_line$", {file}), "bc");
  EXPECT_EQ(callString("file_read_line$", {file}), "next");
}

TEST_F(FileReadTest, CommentMarksInsideDoubleByteCharactersAreText) {
  // 0x81 0x3B is not valid Shift-JIS, but a lead byte still takes the next byte with it.
  resources["kanji.txt"] = sj("表,ソ") + "\x81;x;comment\n";
  int32_t file = callInt("file_open", {std::string("kanji.txt")});
  EXPECT_EQ(callString("file_read$", {file}), sj("表"));
  // The byte 0x81 takes the first semicolon as its second half, so that one is text. The semicolon
  // after x stands alone and starts the comment.
  EXPECT_EQ(callString("file_read$", {file}), sj("ソ") + "\x81;x");
}

TEST_F(FileReadTest, ClosedAndForeignHandlesAreReported) {
  int32_t file = callInt("file_open", {std::string("table.txt")});
  EXPECT_EQ(callInt("file_close", {file}), 0);
  EXPECT_TRUE(errors.reports.empty());
  int32_t reopened = callInt("file_open", {std::string("table.txt")});
  EXPECT_NE(reopened, file);  // the slot is reused under a new generation
  EXPECT_EQ(callInt("file_read", {file}), 0);
  call("file_close", {file});
  call("file_puts", {reopened, std::string("not a written file")});
  EXPECT_EQ(callString("file_read$", {12345}), "");
  // The four are the read and the close through the stale handle, the write to a file opened for
  // reading, and the read through 12345, which file_open never gave out.
  ASSERT_EQ(errors.reports.size(), 4u);
  EXPECT_EQ(errors.reports[0], sj("file_read : ファイルハンドルが不正です"));
  EXPECT_EQ(errors.reports[1], sj("file_close : ファイルハンドルが不正です"));
  EXPECT_EQ(errors.reports[2], sj("file_puts : ファイルハンドルが不正です"));
  // The open file is untouched by all that.
  EXPECT_EQ(callInt("file_read", {reopened}), 1);
}

TEST_F(FileReadTest, HandleZeroIsQuiet) {
  // A failed open gives 0, and a script may pass that 0 on to the other calls without causing
  // reports.
  EXPECT_EQ(callInt("file_open", {std::string("missing.txt")}), 0);
  EXPECT_EQ(callInt("file_read", {0}), 0);
  EXPECT_EQ(callString("file_gets$", {0}), "");
  call("file_puts", {0, std::string("x")});
  call("file_close", {0});
  EXPECT_TRUE(errors.reports.empty());
}

class FileWriteTest : public MachineTest {};

TEST_F(FileWriteTest, CreateProposesTheNameOnTheDesktopAndWritesOnClose) {
  desktop = folder.string();
  start();
  int32_t file = callInt("file_create", {sj("..\\..\\メモ.txt")});
  ASSERT_NE(file, 0);
  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  const platform::SaveFileRequest& request = dialogs.saveRequests[0];
  EXPECT_EQ(request.caption, sj("テキストの保存"));
  EXPECT_EQ(request.filterName, "TXT Files (*.TXT)");
  EXPECT_EQ(request.filterPattern, "*.txt");
  EXPECT_EQ(request.defaultSuffix, "txt");
  std::filesystem::path target = folder / "メモ.txt";  // the folders of the name are dropped
  EXPECT_EQ(request.proposedPath, target.string());
  // The dialog hooks enclose the question, each called once.
  EXPECT_EQ(events, (std::vector<std::string>{"begin dialog", "end dialog"}));

  call("file_puts", {file, sj("一行目")});
  call("file_puts", {file, std::string("")});
  call("file_puts", {file, std::string("3")});
  EXPECT_FALSE(std::filesystem::exists(target));  // nothing half-written at the target
  call("file_close", {file});
  // Each file_puts adds its text and one \n, so the empty string becomes an empty line.
  EXPECT_EQ(fileText(target), sj("一行目") + "\n\n3\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left
  // umask() can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the expected mode is 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(target).permissions()), 0666 & ~mask);
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FileWriteTest, WithoutADesktopTheCurrentFolderIsProposed) {
  start();
  // Sends the output to the test folder, while the proposal still names the current folder.
  dialogs.saveAnswer = (folder / "out.txt").string();
  int32_t file = callInt("file_create", {std::string("out.txt")});
  EXPECT_EQ(dialogs.saveRequests.at(0).proposedPath, (std::filesystem::current_path() / "out.txt").string());
  call("file_puts", {file, std::string("kept")});
  machine.reset();  // files still open are written when the machine goes
  EXPECT_EQ(fileText(folder / "out.txt"), "kept\n");
}

TEST_F(FileWriteTest, CancelTooLongAndUncreatableGiveZero) {
  desktop = folder.string();
  start();
  dialogs.cancelSave = true;
  // A cancelled dialog gives 0 without showing a box, unlike the two failures below.
  EXPECT_EQ(callInt("file_create", {std::string("a.txt")}), 0);
  EXPECT_TRUE(boxes.shown.empty());

  dialogs.cancelSave = false;
  // The name is sized so that folder, separator and name make 192 bytes: a folder path of 60 bytes
  // gets a name of 131, and 60 + 1 + 131 = 192.
  dialogs.saveAnswer = (folder / std::string(192 - folder.string().size() - 1, 'n')).string();
  ASSERT_EQ(dialogs.saveAnswer->size(), 192u);
  EXPECT_EQ(callInt("file_create", {std::string("a.txt")}), 0);
  dialogs.saveAnswer = (folder / "no such folder" / "a.txt").string();
  EXPECT_EQ(callInt("file_create", {std::string("a.txt")}), 0);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::Error);
  EXPECT_EQ(boxes.shown[0].text, sj("ファイル名が長すぎます"));
  EXPECT_EQ(boxes.shown[1].text, sj("エラーです"));
  // Neither failure left a file behind, not even a temporary one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);

  dialogs.saveAnswer = (folder / std::string(191 - folder.string().size() - 1, 'n')).string();
  EXPECT_NE(callInt("file_create", {std::string("a.txt")}), 0);  // 191 bytes are fine
}

}  // namespace
}  // namespace sorven::vm::testing
