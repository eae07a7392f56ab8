/*
 * Resolves a relative path one part at a time, so that a name in the wrong ASCII case still
 * reaches the file on a case-sensitive file system. An exact match wins, and a folder is listed
 * only when there is none. A path comes back even if nothing matched, so the result may not exist.
 */
#include "common/folded_path.h"

#include <optional>
#include <string>
#include <system_error>

namespace sorven {
namespace fs = std::filesystem;
namespace {

bool equalsAsciiFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The entry of `folder` that matches `name` regardless of case, the smallest when several do.
std::optional<std::string> foldedEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
       it.increment(error)) {
    std::string entry = it->path().filename().string();
    // Listing order is unspecified; taking the smallest keeps the choice stable: "Data.arc" beats
    // "data.ARC", as 'D' sorts before 'd'.
    if (equalsAsciiFolded(entry, name) && (!best || entry < *best)) best = entry;
  }
  return best;
}

}  // namespace

fs::path findFolded(const fs::path& folder, const fs::path& relative) {
  fs::path found = folder;
  bool matching = true;  // below a part that matched nothing, nothing can match
  for (const fs::path& part : relative) {
    std::error_code error;
    std::string name = part.string();
    if (matching && name != "." && name != ".." && !fs::exists(found / part, error)) {
      std::optional<std::string> entry = foldedEntry(found, name);
      matching = entry.has_value();
      if (entry) name = *entry;
    }
    // After a miss, this and later parts are appended as given.
    found /= name;
  }
  return found;
}

}  // namespace sorven
