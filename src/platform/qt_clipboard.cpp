#include <QClipboard>
#include <QGuiApplication>

#include "common/sjis.h"
#include "platform/clipboard.h"

namespace sorven::platform {
namespace {

class QtClipboard final : public Clipboard {
 public:
  void setText(const std::string& sjisText) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(sjis::toUtf8(sjisText)));
  }
  std::string text() override {
    return sjis::fromUtf8(QGuiApplication::clipboard()->text().toStdString());
  }
};

}  // namespace

std::unique_ptr<Clipboard> makeQtClipboard() { return std::make_unique<QtClipboard>(); }

}  // namespace sorven::platform
