/*
 * Shows modal message boxes through QMessageBox. The request's Shift-JIS text becomes UTF-8 for
 * Qt, and the button Qt reports becomes the engine's answer. A box that asks for it first puts its
 * text on the clipboard, joined by errorClipboardText with what is there already.
 */
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"

namespace sorven::platform {

// The text the runtime last put on the clipboard other than an error box (qt_clipboard.cpp).
std::string& runtimesOwnText();

namespace {

QString toQString(const std::string& sjisText) {
  return QString::fromStdString(sjis::toUtf8(sjisText));
}

QMessageBox::Icon qtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::None: break;
  }
  // Reached by None, which only leaves the switch, and by a value outside the enum.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return QMessageBox::Ok;
    case BoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

BoxAnswer fromQt(int button) {
  switch (button) {
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Retry: return BoxAnswer::Retry;
    // Esc needs no case of its own: Qt reports the box's escape button for it, which is Cancel, or
    // No in a Yes/No box.
    default: return BoxAnswer::Ok;
  }
}

class QtMessageBoxes final : public MessageBoxes {
 public:
  BoxAnswer show(const BoxRequest& request) override {
    QString text = toQString(request.text);
    // This comes before exec(), which blocks until the box is answered, so the text can be pasted
    // elsewhere while the box is still open.
    if (request.copyToClipboard) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      // Brought to Shift-JIS because the request's text, with which it is combined, is in that
      // encoding; the result goes back to UTF-8 for Qt.
      std::string current = sjis::fromUtf8(clipboard->text().toStdString());
      std::string copied = errorClipboardText(current, runtimesOwnText(), request.text);
      clipboard->setText(QString::fromStdString(sjis::toUtf8(copied)));
      runtimesOwnText().clear();  // the error box's own text replaces the next time
    }
    QMessageBox box(qtIcon(request.icon), toQString(request.caption), text, qtButtons(request.buttons));
    if (request.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return fromQt(box.exec());
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> makeQtMessageBoxes() { return std::make_unique<QtMessageBoxes>(); }

}  // namespace sorven::platform
