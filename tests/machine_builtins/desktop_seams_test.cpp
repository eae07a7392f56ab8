/*
 * Drives the Qt dialogs and clipboard, plus the headless dialogs, through their platform
 * interfaces and checks what a caller gets back. Text goes in and comes out as Shift-JIS, while
 * the widgets are inspected in UTF-8. The Qt dialog calls block until the dialog closes, so a test
 * first queues its user action with whenOpen and only then makes the call.
 */
#include "platform/clipboard.h"
#include "platform/input_dialogs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "common/sjis.h"

// fontconfig keeps its caches for the life of the process; the sanitizer's leak check is not
// about them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace sorven::platform {
namespace {

TEST(HeadlessInputDialogs, AnswerWithTheInitialTextAndTheProposedPath) {
  auto dialogs = makeHeadlessInputDialogs();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs->askText("Game", sjis::fromUtf8("名前"), sjis::fromUtf8("太郎")), sjis::fromUtf8("太郎"));
  EXPECT_EQ(dialogs->askSaveFile({"c", "f", "*.txt", "txt", "/tmp/メモ.txt"}), "/tmp/メモ.txt");
  // The captured log is UTF-8 although the prompt and text were passed in as Shift-JIS, so the
  // headless dialogs convert before printing.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[input] 名前 -> 太郎\n[save] /tmp/メモ.txt\n");
}

// Runs `act` on the modal dialog once it is open; a dialog still open seconds later is closed
// so that a failing test cannot hang.
template <typename Dialog, typename Act>
void whenOpen(Act act) {
  QTimer::singleShot(5000, [] {
    if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
  });
  // A zero timer fires once an event loop runs, and that is the loop of the modal dialog. whenOpen
  // must therefore come before the blocking call, or the action would never be reached.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(dialog);
  });
}

class QtSeamsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "machine_builtins_tests";
    static char* argv[] = {name, nullptr};
    // QApplication keeps references to argc and argv, hence the statics. One instance serves the
    // whole process and is not deleted.
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  std::unique_ptr<InputDialogs> dialogs = makeQtInputDialogs();
};

TEST_F(QtSeamsTest, TextDialogGivesTheEditedTextOnOkOnly) {
  whenOpen<QDialog>([](QDialog* dialog) {
    // The widgets are found by object name. A failing assertion only leaves this lambda, and the
    // dialog then stays open until the five second timer closes it.
    auto* label = dialog->findChild<QLabel*>("1049");
    auto* edit = dialog->findChild<QLineEdit*>("1011");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Game");
    EXPECT_EQ(label->text().toStdString(), "お名前");
    EXPECT_EQ(edit->text().toStdString(), "太郎");
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    edit->setText(QString::fromUtf8("花子"));
    dialog->accept();
  });
  EXPECT_EQ(dialogs->askText("Game", sjis::fromUtf8("お名前"), sjis::fromUtf8("太郎")), sjis::fromUtf8("花子"));

  // Rejecting gives nullopt, which a caller can tell apart from an empty text.
  whenOpen<QDialog>([](QDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(dialogs->askText("Game", "prompt", "x"), std::nullopt);
}

TEST_F(QtSeamsTest, SaveDialogProposesThePathWithTheTextFilter) {
  whenOpen<QFileDialog>([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix().toStdString(), "txt");
    // The dialog shows the filter name followed by the pattern in parentheses.
    EXPECT_EQ(dialog->nameFilters().join("|").toStdString(), "TXT Files (*.TXT) (*.txt)");
    dialog->reject();
  });
  // The process id keeps the name from matching an existing file, for which a save dialog would
  // ask about overwriting.
  std::string proposed = (std::filesystem::temp_directory_path() /
                          ("proposed_" + std::to_string(::getpid()) + ".txt")).string();
  SaveFileRequest request{"caption", "TXT Files (*.TXT)", "*.txt", "txt", proposed};
  EXPECT_EQ(dialogs->askSaveFile(request), std::nullopt);

  // QFileDialog declares accept() protected. Calling it through QDialog compiles and still runs
  // the override.
  whenOpen<QFileDialog>([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  EXPECT_EQ(dialogs->askSaveFile(request), proposed);
}

TEST_F(QtSeamsTest, ClipboardCarriesJapaneseText) {
  auto clipboard = makeQtClipboard();
  clipboard->setText(sjis::fromUtf8("日本語テキスト"));
  EXPECT_EQ(clipboard->text(), sjis::fromUtf8("日本語テキスト"));
}

}  // namespace
}  // namespace sorven::platform
