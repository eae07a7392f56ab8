#pragma once
// The debug about dialog as a Qt dialog, for the platform layer and its tests only. Controls keep
// the engine's ids as object names: 1007 the text, 1012 the address, the check boxes 1004, 1013,
// 1005, 1014, 1008 and 1006, the edits 1011 (watch list) and 1010 (editor), "1" OK, "2" Cancel.

#include <QDialog>

#include <functional>

#include "platform/about_dialog.h"

namespace sorven::platform {

class DebugAboutDialog final : public QDialog {
 public:
  DebugAboutDialog(const std::string& caption, const AboutText& text, const DebugSwitches& switches,
                   std::function<void(const std::string&)> openUrl, QWidget* parent = nullptr);
  // What the controls hold now.
  DebugSwitches switches() const;

 protected:
  // A right-button click is Cancel.
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace sorven::platform
