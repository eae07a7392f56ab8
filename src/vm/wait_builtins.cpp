/*
 * Implements the script waits, the click queries and the timer functions. A wait never blocks: it
 * returns false to give up the slice and is called again later, until it returns true. What it
 * must remember in between lies in the call's deadline word, where 0 means not yet started, so a
 * wait that ends must set it back to 0 or the next one would begin half done. Time, input and
 * frame counting come from the services passed at registration.
 */
#include "vm/wait_builtins.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "vm/machine.h"

namespace sorven::vm {
namespace {

// Positive while the deadline is still to come, also across the wrap: from 2147483647 to
// -2147483648 it is 1 ms.
int32_t ahead(int32_t deadline, int32_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(deadline) - static_cast<uint32_t>(now));
}

// A deadline twelve hours or more ahead is taken as a clock that jumped: it counts as passed.
// The clock wraps like the timer, so deadlines are reckoned modulo 2^32 too.
int32_t shifted(int32_t now, int32_t ms) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms));
}

bool farAhead(int32_t deadline, int32_t now) { return deadline != -1 && ahead(deadline, now) >= kFarDeadlineMs; }

// -1 is a deadline that time never reaches.
bool passed(int32_t deadline, int32_t now) {
  if (deadline == -1) return false;
  return ahead(deadline, now) <= 0 || farAhead(deadline, now);
}

// A decide click together with page down gives 1 + 16 = 17. The thread's click flags are only read
// here; the waits clear them.
int32_t clickBits(const Thread& t, PlayInput& input) {
  int32_t bits = 0;
  if (t.clickA) bits |= 1;
  if (t.clickB) bits |= 2;
  if (t.clickC) bits |= 4;
  if (input.trigger(PlayInput::kPageUp)) bits |= 8;
  if (input.trigger(PlayInput::kPageDown)) bits |= 16;
  if (input.trigger(PlayInput::kWheelOrPage)) bits |= 32;
  return bits;
}

class Waits {
 public:
  Waits(Machine& m, WaitServices s) : m_(m), s_(s) {}

  bool wait(BuiltinCall& call) {
    int32_t& deadline = call.waitDeadline();
    int32_t now = s_.time->now();
    bool first = deadline == 0;
    if (first) {
      int32_t t = call.intArgOr(0, 0);
      // 0 or more is a time in ms. -2 holds the clock and sets a deadline already 10 ms past, so
      // the next call ends the wait. Other negative values wait without a time limit, until
      // skipping or the thread's end.
      if (t >= 0) {
        deadline = shifted(now, t);
        if (t == 0 && s_.noUpdateOnWait0) s_.time->setHold(true);
      } else if (t == -2) {
        s_.time->setHold(true);
        deadline = shifted(now, -10);
      } else {
        deadline = -1;
      }
    }
    // The first call always yields (unless the deadline is absurdly far), so a wait in a loop
    // gives the slice back even while skip mode or the thread's end answers every later call.
    Thread& thread = *m_.current();
    // Only the main thread, id 0, has its waits cut short by skipping.
    bool skipping = thread.id == 0 && s_.input->isSkipping(m_.readMarkFlag() != 0);
    bool done = first ? farAhead(deadline, now)
                      : thread.state != ThreadState::Running || skipping || passed(deadline, now);
    if (!done) return false;
    call.waitDeadline() = 0;
    // Undoes the hold that a wait of 0 or -2 may have set.
    s_.time->setHold(false);
    call.returnInt(0);
    return true;
  }

  bool waitUntil(BuiltinCall& call) {
    int32_t& deadline = call.waitDeadline();
    int32_t now = s_.time->now();
    if (deadline == 0) {
      int64_t time = call.intArgOr(0, 0), duration = call.intArgOr(1, 0);
      // `time` counts only if it lies within ten durations of now. With time 1000 and duration 50,
      // a clock at 1300 gives the deadline 1050, already past, while one at 1600 starts afresh
      // with 1650.
      bool near = std::llabs(time - now) <= 10 * duration;  // never for a negative duration
      deadline = static_cast<int32_t>(near ? time + duration : now + duration);  // int64: wraps on the cast
      return false;
    }
    if (!passed(deadline, now)) return false;
    // Answers the deadline itself, or now - 10 when more than 10 ms late: for 1050 a clock at 1055
    // gives 1050 and one at 1100 gives 1090. A script that passes the result on as its next `time`
    // keeps an even pace without piling up a long delay.
    int32_t result = ahead(shifted(now, -10), deadline) > 0 ? shifted(now, -10) : deadline;
    deadline = 0;
    call.returnInt(result);
    return true;
  }

  bool drawWait(BuiltinCall& call) {
    int32_t now = s_.time->now();
    if (call.waitDeadline() == 0) {
      call.waitDeadline() = shifted(now, 1);
      call.waitFrame() = s_.frames->counter;
      // A second argument other than 0 waits for a frame without requesting one.
      if (call.intArgOr(1, 0) == 0) s_.frames->requested = true;
      return false;
    }
    // An update lock ends the wait without a new frame. Otherwise the counter must have changed
    // since the first call, and it is looked at again after 1 ms.
    bool done = s_.frames->updateLock > 0;
    if (!done && passed(call.waitDeadline(), now)) {
      done = s_.frames->counter != call.waitFrame();
      if (!done) call.waitDeadline() = shifted(now, 1);
    }
    if (!done) return false;
    call.waitDeadline() = call.waitFrame() = 0;
    return true;
  }

  bool clickWait(BuiltinCall& call) {
    int32_t now = s_.time->now();
    PlayInput& input = *s_.input;
    if (call.waitDeadline() == 0) {
      // Presses from before the wait do not end it.
      input.consume(PlayInput::kPageUp);
      input.consume(PlayInput::kPageDown);
      input.consume(PlayInput::kWheelOrPage);
      call.waitDeadline() = shifted(now, 1);
      return false;
    }
    if (!passed(call.waitDeadline(), now)) return false;
    Thread& thread = *m_.current();
    int32_t bits = clickBits(thread, input);
    if (bits == 0) {
      call.waitDeadline() = shifted(now, 1);
      return false;
    }
    // Used up here, so the same click does not end the next wait as well.
    thread.clickA = thread.clickB = thread.clickC = 0;
    call.waitDeadline() = 0;
    call.returnInt(bits);
    return true;
  }

  bool clickReleaseWait(BuiltinCall& call) {
    int32_t now = s_.time->now();
    // The buttons are tested on every call, whatever the deadline says; with none held the wait
    // ends on its first call.
    for (int code : {PlayInput::kDecide, PlayInput::kCancel, PlayInput::kMiddle, PlayInput::kWheelOrPage}) {
      if (s_.input->held(code)) {
        call.waitDeadline() = shifted(now, 1);
        return false;
      }
    }
    Thread& thread = *m_.current();
    // Drops the clicks of the buttons just let go, so that a click_wait that follows needs a new
    // one.
    thread.clickA = thread.clickB = thread.clickC = 0;
    call.waitDeadline() = 0;
    return true;
  }

  void clickState(BuiltinCall& call) { call.returnInt(clickBits(*m_.current(), *s_.input)); }
  void timer(BuiltinCall& call) { call.returnInt(s_.time->now()); }
  void timerSpeed(BuiltinCall& call) { s_.time->setRate(call.floatArgOr(0, 1.0f)); }

  void timerLerp(BuiltinCall& call) {
    int64_t start = call.intArgOr(0, 0), duration = call.intArgOr(1, 0), value = call.intArgOr(2, 0);
    // Nothing to divide by: the end value is reached at once.
    if (duration <= 0) {
      call.returnInt(static_cast<int32_t>(value));
      return;
    }
    // With start 1000, duration 200 and value 50, a clock at 1080 gives 50 * 80 / 200 = 20. The
    // cap keeps the result at `value` once the duration is over, and the 64-bit product cannot
    // overflow.
    int64_t elapsed = std::min<int64_t>(std::llabs(s_.time->now() - start), duration);
    call.returnInt(static_cast<int32_t>(value * elapsed / duration));
  }

  void timerCompensate() {
    // How far the held clock lags behind the unheld one, limited to 0 to 1000 ms: 5300 against
    // 5000 passes on -300.
    int64_t kept = static_cast<int64_t>(s_.time->unheld()) - s_.time->now();
    s_.time->addOffset(-static_cast<int32_t>(std::clamp<int64_t>(kept, 0, 1000)));
  }

 private:
  Machine& m_;
  WaitServices s_;
};

constexpr BuiltinDef<Waits> kWaitBuiltins[] = {
    {"wait", "ms", [](Waits& w, BuiltinCall& c) { return w.wait(c); }},
    {"wait_until", "time, duration", [](Waits& w, BuiltinCall& c) { return w.waitUntil(c); }},
    {"draw_wait", "[value, no_request]", [](Waits& w, BuiltinCall& c) { return w.drawWait(c); }},
    {"click_wait", "", [](Waits& w, BuiltinCall& c) { return w.clickWait(c); }},
    {"click_release_wait", "", [](Waits& w, BuiltinCall& c) { return w.clickReleaseWait(c); }},
    {"click_state", "", [](Waits& w, BuiltinCall& c) { w.clickState(c); }},
    {"timer", "", [](Waits& w, BuiltinCall& c) { w.timer(c); }},
    {"timer_lerp", "start, duration, value", [](Waits& w, BuiltinCall& c) { w.timerLerp(c); }},
    {"timer_speed", "[rate%]", [](Waits& w, BuiltinCall& c) { w.timerSpeed(c); }},
    {"timer_compensate", "", [](Waits& w, BuiltinCall&) { w.timerCompensate(); }},
};

}  // namespace

void registerWaitBuiltins(Machine& m, WaitServices services) {
  // One object serves all the entries, which works because the progress of a wait is kept in its
  // call and not in Waits.
  m.addTable<Waits>(kWaitBuiltins, std::make_shared<Waits>(m, services));
}

BuiltinSection waitBuiltinSection() { return {"machine: waits", declarationsOf<Waits>(kWaitBuiltins)}; }

}  // namespace sorven::vm
