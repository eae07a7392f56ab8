#pragma once
// Message boxes for tests: every request is kept, answers come from a script (default: the
// positive button). The runtime's end is a thrown RuntimeEnded.

#include <deque>
#include <vector>

#include "platform/message_box.h"

namespace sorven::testing {

struct RuntimeEnded {
  int exitCode;
};

inline void throwRuntimeEnded(int exitCode) { throw RuntimeEnded{exitCode}; }

class ScriptedBoxes final : public platform::MessageBoxes {
 public:
  platform::BoxAnswer show(const platform::BoxRequest& request) override {
    shown.push_back(request);
    if (!answers.empty()) {
      platform::BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    switch (request.buttons) {
      case platform::BoxButtons::YesNo: return platform::BoxAnswer::Yes;
      case platform::BoxButtons::RetryCancel: return platform::BoxAnswer::Retry;
      default: return platform::BoxAnswer::Ok;
    }
  }
  std::vector<platform::BoxRequest> shown;
  std::deque<platform::BoxAnswer> answers;
};

}  // namespace sorven::testing
