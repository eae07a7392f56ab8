#pragma once
// The boot dialog NAMECACHE, shown in development mode while the folder sets are indexed.
// Behind this seam so that tests and headless runs never open a window.

#include <cstddef>
#include <memory>

namespace sorven::storage {

class BootDialog {
 public:
  virtual ~BootDialog() = default;
  virtual void open() = 0;
  // Called for every indexed file; keeps the window responsive.
  virtual void progress(size_t indexedInSet) = 0;
  virtual void close() = 0;
};

// The window "BOOTING SORVEN..."; needs a platform::Application.
std::unique_ptr<BootDialog> makeWindowBootDialog();

}  // namespace sorven::storage
