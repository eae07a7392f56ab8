/*
 * Moves Shift-JIS text to and from the system clipboard and remembers the last text set here, so
 * that later errors can be gathered behind it.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "common/sjis.h"
#include "platform/clipboard.h"

namespace sorven::platform {

std::string& runtimesOwnText() {
  static std::string text;
  return text;
}

std::string errorClipboardText(const std::string& current, const std::string& runtimesOwn, const std::string& error) {
  // Text that came from elsewhere is not extended. Testing for empty also guarantees that back()
  // below has a character to read.
  if (runtimesOwn.empty() || current != runtimesOwn) return error;
  std::string joined = current;
  if (joined.back() != '\n') joined += '\n';
  joined += error;
  // The limit counts Shift-JIS bytes, with the line break: 4000 bytes, a break and a 94-byte error
  // make 4095 and are joined; one byte more and the error stands alone.
  return joined.size() <= 4095 ? joined : error;
}

namespace {

class QtClipboard final : public Clipboard {
 public:
  void setText(const std::string& sjisText) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(sjis::toUtf8(sjisText)));
    runtimesOwnText() = sjisText;
  }
  std::string text() override {
    return sjis::fromUtf8(QGuiApplication::clipboard()->text().toStdString());
  }
};

}  // namespace

std::unique_ptr<Clipboard> makeQtClipboard() { return std::make_unique<QtClipboard>(); }

}  // namespace sorven::platform
