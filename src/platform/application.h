#pragma once
// The toolkit's application object: one per process, alive while windows and dialogs are.

#include <memory>

namespace sorven::platform {

class Application {
 public:
  // `offscreen`: no display is needed and nothing is shown (headless runs).
  explicit Application(bool offscreen);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Dispatches the events that are waiting, then returns.
  void processEvents();
  // Whether a screen shows the point, in desktop coordinates.
  bool screenShows(int x, int y) const;

 private:
  struct Toolkit;
  std::unique_ptr<Toolkit> toolkit_;
};

// Dispatches waiting events when an application runs; does nothing otherwise.
void processPendingEvents();

}  // namespace sorven::platform
