/*
 * Asks the player for a line of text or a file name through modal Qt dialogs. Each call builds its
 * dialog on the stack, fills it from the arguments, runs it and returns nullopt unless it was
 * accepted. Captions, prompts, filters and entered text are Shift-JIS and pass through the two
 * helpers, while file paths go in and out as UTF-8 without conversion.
 */
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/sjis.h"
#include "platform/input_dialogs.h"

namespace sorven::platform {
namespace {

QString toQString(const std::string& sjisText) { return QString::fromStdString(sjis::toUtf8(sjisText)); }
std::string fromQString(const QString& text) { return sjis::fromUtf8(text.toStdString()); }

class QtInputDialogs final : public InputDialogs {
 public:
  std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                     const std::string& initialText) override {
    // Named after the engine's dialog resource and its control numbers.
    QDialog dialog;
    dialog.setObjectName("ENTER_STRING");
    dialog.setWindowTitle(toQString(caption));
    auto* layout = new QVBoxLayout(&dialog);
    // Made without a parent; adding it to the dialog's layout gives it one, so it is deleted with
    // the dialog. The edit and the buttons below work the same way.
    auto* label = new QLabel(toQString(prompt));
    label->setObjectName("1049");
    layout->addWidget(label);
    auto* edit = new QLineEdit(toQString(initialText));
    edit->setObjectName("1011");
    edit->setAttribute(Qt::WA_InputMethodEnabled, true);
    // With the initial text selected, the first key typed replaces it.
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Accepting an empty line returns an empty string, which is not the same as the nullopt of a
    // cancelled dialog.
    return fromQString(edit->text());
  }

  std::optional<std::string> askSaveFile(const SaveFileRequest& request) override {
    QFileDialog dialog(nullptr, toQString(request.caption));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, as a new file needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt takes the pattern from the last parentheses and, with the details hidden, shows the
    // text before them, so the player sees the filter name unchanged.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Joined in Shift-JIS, then converted: the name "Save data" and the pattern "*.sav" give "Save
    // data (*.sav)".
    dialog.setNameFilter(toQString(request.filterName + " (" + request.filterPattern + ")"));
    // Qt adds this when the player types a name without a suffix: "memo" with "txt" becomes
    // "memo.txt".
    dialog.setDefaultSuffix(toQString(request.defaultSuffix));
    // Already UTF-8, so toQString(), which expects Shift-JIS, would garble names outside ASCII.
    dialog.selectFile(QString::fromStdString(request.proposedPath));
    // The second test keeps front() below from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  }
  std::optional<std::string> askOpenFile(const SaveFileRequest& request) override {
    QFileDialog dialog(nullptr, toQString(request.caption));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The player can accept only a file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(toQString(request.filterName + " (" + request.filterPattern + ")"));
    // Here the proposed path is the folder the dialog opens in, whereas askSaveFile() takes it as
    // the file to preselect.
    dialog.setDirectory(QString::fromStdString(request.proposedPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  }
};

}  // namespace

std::unique_ptr<InputDialogs> makeQtInputDialogs() { return std::make_unique<QtInputDialogs>(); }

}  // namespace sorven::platform
