#pragma once
// A small busy window for long work at start-up: a title, a line of text, a running count
// and a busy bar. Texts are UTF-8.

#include <cstddef>
#include <memory>
#include <string>

namespace sorven::platform {

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;  // closes the window
  // Shows the count and keeps the window responsive.
  virtual void setCount(size_t count) = 0;
};

// Shown at once; needs a platform::Application.
std::unique_ptr<ProgressWindow> openProgressWindow(const std::string& utf8Title, const std::string& utf8Text);

}  // namespace sorven::platform
