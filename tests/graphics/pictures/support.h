/*
 * Lets picture tests run without disk files or real dialogs: one class serves bytes from a map,
 * the other answers at once and keeps the request. Tests set up the public fields or call put
 * first, then inspect the counters and lists afterwards.
 */
#pragma once
// Fakes shared by the picture tests: an in-memory picture source and recording message boxes.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/sjis.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"

namespace sorven::graphics::testing {

class MemorySource final : public PictureSource {
 public:
  // Names are lower-cased on every access, so putting the same name in another letter case
  // replaces the earlier bytes.
  void put(const std::string& name, Bytes bytes) { files[sjis::toLower(name)] = std::move(bytes); }
  void remove(const std::string& name) { files.erase(sjis::toLower(name)); }
  bool exists(std::string_view name) const override { return files.count(sjis::toLower(name)) != 0; }
  std::optional<Bytes> readAll(std::string_view name) const override {
    auto it = files.find(sjis::toLower(name));
    if (it == files.end()) return std::nullopt;
    // Failed lookups are not counted, so a test can tell a cached picture from one read again.
    ++reads;
    return it->second;
  }
  std::map<std::string, Bytes> files;
  mutable int reads = 0;
};

class RecordingBoxes final : public platform::MessageBoxes {
 public:
  platform::BoxAnswer show(const platform::BoxRequest& request) override {
    shown.push_back(request);
    // answerRetry matters only for Retry/Cancel boxes; any other button set gets Ok.
    return request.buttons == platform::BoxButtons::RetryCancel ? answerRetry ? platform::BoxAnswer::Retry
                                                                              : platform::BoxAnswer::Cancel
                                                                : platform::BoxAnswer::Ok;
  }
  std::vector<platform::BoxRequest> shown;
  bool answerRetry = true;
};

}  // namespace sorven::graphics::testing
