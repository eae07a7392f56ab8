/*
 * Owns the QApplication together with the argument storage it refers to, and runs its pending
 * events on request.
 */
#include "platform/application.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace sorven::platform {

struct Application::Toolkit {
  // QApplication keeps references to these for its whole life.
  int argc = 1;
  char name[7] = "sorven";
  char* argv[2] = {name, nullptr};
  // Declared last, so argc and argv are initialised before QApplication takes them and outlive it
  // on destruction.
  QApplication app{argc, argv};
};

Application::Application(bool offscreen) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
  // before the Toolkit is made. The final 1 overrides a value already in the environment.
  if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  toolkit_ = std::make_unique<Toolkit>();
}

Application::~Application() = default;

void Application::processEvents() { QApplication::processEvents(); }

bool Application::screenShows(int x, int y) const { return QGuiApplication::screenAt(QPoint(x, y)) != nullptr; }

void processPendingEvents() {
  // Does nothing when no application object exists.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace sorven::platform
