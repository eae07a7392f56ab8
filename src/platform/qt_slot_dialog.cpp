/*
 * Shows a modal dialog with a tabbed list of slots and returns the chosen slot together with the
 * tab. Changing the tab refills the list through the setup's rows callback, and a 20 ms timer
 * compares the selection with the row last shown. Only when they differ are the thumbnail, the
 * texts and the OK button updated. Choosing works on that last shown row, so the answer matches
 * what the dialog displays.
 */
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "common/sjis.h"
#include "platform/slot_dialog.h"

namespace sorven::platform {
namespace {

QString toQString(const std::string& sjisText) { return QString::fromStdString(sjis::toUtf8(sjisText)); }

// The dialog laid out as the engine's resource placed it: the list above, the thumbnail with its
// top-left corner at (10, 202) and the three text lines beside it.
class SlotDialogWidget final : public QDialog {
 public:
  explicit SlotDialogWidget(const SlotDialogSetup& setup) : setup_(setup) {
    setObjectName("LOADSAVE");
    setWindowTitle(toQString(setup.caption));
    setFixedSize(640, 380);
    make<QLabel>("prompt", toQString(setup.prompt), {10, 8, 400, 20});
    tabs_ = make<QTabBar>("tabs", QString(), {10, 30, 620, 26});
    for (const std::string& tab : setup.tabs) tabs_->addTab(toQString(tab));
    list_ = make<QTreeWidget>("slots", QString(), {10, 56, 620, 140});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");  // grid lines
    QStringList headers;
    for (const std::string& column : setup.columns) headers << toQString(column);
    list_->setHeaderLabels(headers);
    for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, setup.columnWidths[c]);
    thumbnail_ = make<QLabel>("thumbnail", QString(), {10, 202, 0, 0});
    chapter_ = make<QLabel>("chapter", QString(), {340, 210, 290, 20});
    comment_ = make<QLabel>("comment", QString(), {340, 236, 290, 20});
    time_ = make<QLabel>("time", QString(), {340, 262, 290, 20});
    ok_ = make<QPushButton>("ok", toQString(setup.okText), {440, 340, 90, 28});
    cancel_ = make<QPushButton>("cancel", QStringLiteral("キャンセル"), {540, 340, 90, 28});
    ok_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &SlotDialogWidget::choose);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row bypasses the OK button, so its enabled state is checked here to keep rows
    // that are not choosable from being taken.
    connect(list_, &QTreeWidget::itemActivated, this, [this] { if (ok_->isEnabled()) choose(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { relist(); });
    tabs_->setCurrentIndex(setup.firstTab);
    // setCurrentIndex signals only a change: with firstTab 0 the index is already 0 and nothing
    // would fill the list without this call.
    relist();
    // The selection is read every 20 ms, as the engine's timer did.
    connect(&timer_, &QTimer::timeout, this, &SlotDialogWidget::readSelection);
    timer_.start(20);
  }

  // The slot is -1 unless choose() ran; the tab is reported even after a cancel.
  SlotDialogAnswer answer() const { return {chosen_, tabs_->currentIndex()}; }

 protected:
  // A right-button press anywhere in the dialog cancels it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      reject();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) reject();
    else QDialog::mousePressEvent(event);
  }
  // Both accept and reject end here, so the timer stops before the dialog closes, whichever way it
  // was answered.
  void done(int result) override {
    timer_.stop();
    thumbnail_->clear();
    QDialog::done(result);
  }

 private:
  template <class Widget>
  Widget* make(const char* name, const QString& text, QRect geometry) {
    Widget* widget = new Widget(this);
    widget->setObjectName(name);
    // QTabBar and QTreeWidget have no setText, so the call must be compiled out for them.
    if constexpr (std::is_same_v<Widget, QLabel> || std::is_same_v<Widget, QPushButton>) widget->setText(text);
    widget->setGeometry(geometry);
    widget->installEventFilter(this);
    return widget;
  }

  // Items are added in the order of rows_, so a top-level index in the list is also an index into
  // rows_.
  void relist() {
    rows_ = setup_.rows(tabs_->currentIndex());
    list_->clear();
    for (const SlotDialogRow& row : rows_) {
      QStringList cells;
      for (const std::string& cell : row.cells) cells << toQString(cell);
      list_->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    for (QObject* child : list_->viewport()->children()) child->installEventFilter(this);
    // Mouse presses over the rows go to the viewport and not to the tree widget, so the filter set
    // by make() would miss them.
    list_->viewport()->installEventFilter(this);
    // No selection yields -2 (none is -1), so the next read refreshes the details even if the row
    // number is unchanged.
    shownRow_ = -2;
    readSelection();
  }

  void readSelection() {
    QTreeWidgetItem* item = list_->currentItem();
    int row = item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
    if (row == shownRow_) return;
    shownRow_ = row;
    thumbnail_->clear();
    thumbnail_->resize(0, 0);
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
      chapter_->clear(), comment_->clear(), time_->clear();
      ok_->setEnabled(false);
      return;
    }
    const SlotDialogRow& r = rows_[row];
    // Column 0 appears only in the list; a row needs at least four cells, since 1 to 3 are read
    // here.
    chapter_->setText(toQString(r.cells[1]));
    comment_->setText(toQString(r.cells[2]));
    time_->setText(toQString(r.cells[3]));
    ok_->setEnabled(r.choosable);
    if (std::optional<SlotThumbnail> t = setup_.thumbnail(r.slot)) {
      // The image only borrows the pixels of t, hence the copy below. Rows are packed at four
      // bytes a pixel: a width of 160 gives 640 bytes per line.
      QImage image(t->pixels.data(), t->width, t->height, t->width * 4, QImage::Format_RGB32);
      thumbnail_->setPixmap(QPixmap::fromImage(image.copy()));
      thumbnail_->resize(t->width, t->height);  // unscaled
    }
  }

  void choose() {
    if (shownRow_ < 0 || !ok_->isEnabled()) return;
    chosen_ = rows_[shownRow_].slot;
    accept();
  }

  // Held by reference and its callbacks are used while the dialog runs, so the setup must outlive
  // the widget.
  const SlotDialogSetup& setup_;
  QTabBar* tabs_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel *thumbnail_ = nullptr, *chapter_ = nullptr, *comment_ = nullptr, *time_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
  QTimer timer_;
  std::vector<SlotDialogRow> rows_;
  int shownRow_ = -2;
  int32_t chosen_ = -1;
};

class QtSlotDialog final : public SlotDialog {
 public:
  SlotDialogAnswer run(const SlotDialogSetup& setup) override {
    SlotDialogWidget dialog(setup);
    // Blocks until the dialog is closed, so the answer is read only once it is final.
    dialog.exec();
    return dialog.answer();
  }
};

}  // namespace

std::unique_ptr<SlotDialog> makeQtSlotDialog() { return std::make_unique<QtSlotDialog>(); }

}  // namespace sorven::platform
