/*
 * Answers the scripts' dialogs without a screen or a user, so a run never stops to wait. Each
 * request is answered from its own proposal, and the answer is written to standard error.
 */
#include <cstdio>
#include <filesystem>

#include "common/sjis.h"
#include "platform/input_dialogs.h"

namespace sorven::platform {
namespace {

class HeadlessInputDialogs final : public InputDialogs {
 public:
  // The prompt "Name" with the text "Bob" prints "[input] Name -> Bob". Only the printed copy
  // becomes UTF-8; the returned text stays Shift-JIS.
  std::optional<std::string> askText(const std::string&, const std::string& prompt,
                                     const std::string& initialText) override {
    print("input", prompt + " -> " + initialText);
    return initialText;
  }
  std::optional<std::string> askSaveFile(const SaveFileRequest& request) override {
    std::fprintf(stderr, "[save] %s\n", request.proposedPath.c_str());
    std::fflush(stderr);
    return request.proposedPath;
  }
  std::optional<std::string> askOpenFile(const SaveFileRequest& request) override {
    std::error_code error;
    // A folder, a missing file or a failed check all count as Cancel, so a caller that gets a path
    // had a regular file there at this moment.
    bool found = std::filesystem::is_regular_file(request.proposedPath, error);
    std::fprintf(stderr, "[open] %s\n", found ? request.proposedPath.c_str() : "(cancel)");
    std::fflush(stderr);
    if (!found) return std::nullopt;
    return request.proposedPath;
  }

 private:
  static void print(const char* kind, const std::string& sjisText) {
    std::fprintf(stderr, "[%s] %s\n", kind, sjis::toUtf8(sjisText).c_str());
    std::fflush(stderr);
  }
};

}  // namespace

std::unique_ptr<InputDialogs> makeHeadlessInputDialogs() { return std::make_unique<HeadlessInputDialogs>(); }

}  // namespace sorven::platform
