/*
 * Builds the debug about dialog from Shift-JIS texts and a set of switches, and reads the edited
 * switches back. The controls are not kept as members: each gets an object name when it is made,
 * and switches() finds it again by that name. Of the two AboutDialogs implementations, one runs
 * this dialog modally and returns the switches on OK, the other prints the about text and answers
 * as if cancelled.
 */
#include "platform/qt_about_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

QString qt(const std::string& sjis) { return QString::fromStdString(sjis::toUtf8(sjis)); }
std::string sjisOf(const QString& text) { return sjis::fromUtf8(text.toStdString()); }

// Takes its label as UTF-8, unlike edit(), whose text is Shift-JIS and goes through qt(). The id
// becomes the object name that control() searches for.
QCheckBox* checkBox(QWidget* parent, const char* id, const char* text, bool checked) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(id);
  box->setChecked(checked);
  return box;
}

QLineEdit* edit(QWidget* parent, const char* id, const std::string& text) {
  auto* line = new QLineEdit(qt(text), parent);
  line->setObjectName(id);
  return line;
}

// The game's address, underlined; a click opens it through the runtime.
class AddressLabel final : public QLabel {
 public:
  // The label text is rich text, so the address is escaped: "?a=1&b=2" becomes "?a=1&amp;b=2" and
  // shows unchanged. The QLabel base is initialised before the members, so it reads url before
  // url_ moves from it.
  AddressLabel(std::string url, std::function<void(const std::string&)> open, QWidget* parent)
      : QLabel("<u>" + qt(url).toHtmlEscaped() + "</u>", parent), url_(std::move(url)), open_(std::move(open)) {
    setObjectName("1012");
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons, and any click when there is no callback, take the ordinary QLabel path.
    if (event->button() != Qt::LeftButton || !open_) return QLabel::mousePressEvent(event);
    // Passes the address on in Shift-JIS, as it was given, not the escaped text on display.
    open_(url_);
  }

 private:
  std::string url_;
  std::function<void(const std::string&)> open_;
};

// Gives null when no child has both this name and this type. switches() uses the result directly,
// so each id and control type there must match what the constructor creates.
template <class T>
T* control(const QDialog* dialog, const char* id) {
  return dialog->findChild<T*>(id);
}

}  // namespace

DebugAboutDialog::DebugAboutDialog(const std::string& caption, const AboutText& text, const DebugSwitches& s,
                                   std::function<void(const std::string&)> openUrl, QWidget* parent)
    : QDialog(parent) {
  setObjectName("ABOUTDIALOG_DEBUG");
  setWindowTitle(qt(caption));
  auto* layout = new QVBoxLayout(this);
  // The parts are joined while still Shift-JIS and converted once; the result is one label of
  // several lines.
  auto* about = new QLabel(qt("\n" + text.appName + "\n" + text.version + "\n\n" + text.copyright), this);
  about->setObjectName("1007");
  layout->addWidget(about);
  auto* address = new AddressLabel(text.url, std::move(openUrl), this);
  // With no address the label is still created and only hidden, so a search for "1012" finds it
  // either way.
  if (text.url.empty()) address->hide();
  layout->addWidget(address);

  // Each "record in the log" box stands right below the missing-voice or missing-picture box it
  // belongs to. The two log boxes have the same label, so only their ids, 1013 and 1014, tell them
  // apart.
  layout->addWidget(checkBox(this, "1004", "音声抜けをDialogBoxにて表示", s.reportNoVoice));
  layout->addWidget(checkBox(this, "1013", "ログに記録", s.logNoVoice));
  layout->addWidget(checkBox(this, "1005", "画像抜けをDialogBoxにて表示", s.reportNoPic));
  layout->addWidget(checkBox(this, "1014", "ログに記録", s.logNoPic));
  layout->addWidget(checkBox(this, "1008", "音声再生の倍速化(16bit/Monoのみ)", s.fastVoicePlay));
  layout->addWidget(checkBox(this, "1006", "エラー行を自動で開く", s.autoOpenErrorLine));
  layout->addWidget(new QLabel(QString::fromUtf8("変数ウオッチ : ステータスバーに変数を表示できます(@と#のみ)\n"
                                                 "スペースで区切って入れて下さい 例)@flag_a #flag_a @pic_back$@PIC"),
                               this));
  layout->addWidget(edit(this, "1011", s.watchList));
  layout->addWidget(new QLabel(QString::fromUtf8("エディタ設定 (%fn% がファイル名、%line% が行番号になります。"
                                                 "[F11]で実行中のソース位置を開きます)"),
                               this));
  layout->addWidget(edit(this, "1010", s.editor));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  // The button box only emits signals; these connections end exec() with Accepted or Rejected,
  // which showDebugAbout() tests.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Starts from a default DebugSwitches, not from the values the dialog was opened with. A new field
// therefore needs a control in the constructor and a line here, or it comes back with its default.
DebugSwitches DebugAboutDialog::switches() const {
  DebugSwitches s;
  s.reportNoVoice = control<QCheckBox>(this, "1004")->isChecked();
  s.logNoVoice = control<QCheckBox>(this, "1013")->isChecked();
  s.reportNoPic = control<QCheckBox>(this, "1005")->isChecked();
  s.logNoPic = control<QCheckBox>(this, "1014")->isChecked();
  s.fastVoicePlay = control<QCheckBox>(this, "1008")->isChecked();
  s.autoOpenErrorLine = control<QCheckBox>(this, "1006")->isChecked();
  s.watchList = sjisOf(control<QLineEdit>(this, "1011")->text());
  s.editor = sjisOf(control<QLineEdit>(this, "1010")->text());
  return s;
}

// A press gets here only where no child control has taken it, since Qt offers it to the child
// under the pointer first.
void DebugAboutDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return reject();
  QDialog::mousePressEvent(event);
}

namespace {

class QtAboutDialogs final : public AboutDialogs {
 public:
  std::optional<DebugSwitches> showDebugAbout(const std::string& caption, const AboutText& text,
                                              const DebugSwitches& switches,
                                              const std::function<void(const std::string&)>& openUrl) override {
    // The dialog lives on the stack and owns its controls, so the switches must be read before
    // this function returns. Cancel, Escape and a right click all come back as nullopt, and edits
    // made until then are dropped.
    DebugAboutDialog dialog(caption, text, switches, openUrl);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.switches();
  }
};

class HeadlessAboutDialogs final : public AboutDialogs {
 public:
  // Does not wait for anyone and never calls the URL callback. The answer is the same nullopt as a
  // cancelled dialog.
  std::optional<DebugSwitches> showDebugAbout(const std::string&, const AboutText& text, const DebugSwitches&,
                                              const std::function<void(const std::string&)>&) override {
    std::fprintf(stderr, "[about] %s %s %s %s\n", sjis::toUtf8(text.appName).c_str(),
                 sjis::toUtf8(text.version).c_str(), sjis::toUtf8(text.copyright).c_str(), sjis::toUtf8(text.url).c_str());
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<AboutDialogs> makeQtAboutDialogs() { return std::make_unique<QtAboutDialogs>(); }
std::unique_ptr<AboutDialogs> makeHeadlessAboutDialogs() { return std::make_unique<HeadlessAboutDialogs>(); }

}  // namespace sorven::platform
