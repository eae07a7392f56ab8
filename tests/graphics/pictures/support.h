#pragma once
// Fakes shared by the picture tests: an in-memory picture source, recording message boxes, and
// a built-in registry with calls that carry plain int and string arguments.

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "common/sjis.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"
#include "vm/builtin.h"

namespace sorven::graphics::testing {

class MemorySource final : public PictureSource {
 public:
  void put(const std::string& name, Bytes bytes) { files[sjis::toLower(name)] = std::move(bytes); }
  void remove(const std::string& name) { files.erase(sjis::toLower(name)); }
  bool exists(std::string_view name) const override { return files.count(sjis::toLower(name)) != 0; }
  std::optional<Bytes> readAll(std::string_view name) const override {
    auto it = files.find(sjis::toLower(name));
    if (it == files.end()) return std::nullopt;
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
    return request.buttons == platform::BoxButtons::RetryCancel ? answerRetry ? platform::BoxAnswer::Retry
                                                                              : platform::BoxAnswer::Cancel
                                                                : platform::BoxAnswer::Ok;
  }
  std::vector<platform::BoxRequest> shown;
  bool answerRetry = true;
};

using Arg = std::variant<int32_t, std::string>;

class FakeCall final : public vm::BuiltinCall {
 public:
  explicit FakeCall(std::vector<Arg> args) : args_(std::move(args)) {}
  int argCount() const override { return static_cast<int>(args_.size()); }
  vm::ValueType argType(int i) const override {
    return std::holds_alternative<int32_t>(args_[i]) ? vm::ValueType::Int : vm::ValueType::String;
  }
  int32_t intArg(int i) const override {
    return std::holds_alternative<int32_t>(args_[i]) ? std::get<int32_t>(args_[i]) : 0;
  }
  float floatArg(int i) const override { return static_cast<float>(intArg(i)); }
  std::string stringArg(int i) const override {
    return std::holds_alternative<std::string>(args_[i]) ? std::get<std::string>(args_[i]) : std::string();
  }
  void returnInt(int32_t v) override { result = v; }
  void returnFloat(float v) override { result = static_cast<int32_t>(v); }
  void returnString(std::string_view) override {}
  int32_t result = 0;

 private:
  std::vector<Arg> args_;
};

class FakeRegistry final : public vm::BuiltinRegistry {
 public:
  void addPlain(std::string_view name, vm::PlainBuiltin handler) override { plain[std::string(name)] = std::move(handler); }
  void addWaiting(std::string_view name, vm::WaitingBuiltin handler) override {
    waiting[std::string(name)] = std::move(handler);
  }
  // Runs a plain built-in and gives its result.
  int32_t call(const std::string& name, std::vector<Arg> args) {
    FakeCall c(std::move(args));
    plain.at(name)(c);
    return c.result;
  }
  std::map<std::string, vm::PlainBuiltin> plain;
  std::map<std::string, vm::WaitingBuiltin> waiting;
};

}  // namespace sorven::graphics::testing
