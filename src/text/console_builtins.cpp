/*
 * Binds script-callable names to a MessageConsole through one table of names, parameter texts and
 * handlers. Handlers read arguments from the BuiltinCall, act on the console, its record or its
 * log, and hand results back through the call. Colour, font, console_locate and clearing become
 * control strings for the console to execute, while the others call it or touch its record
 * directly. Log positions are plain integers that scripts can pass back in to step further or to
 * replay.
 */
#include "text/console_builtins.h"

#include <utility>

#include "text/control_string.h"

namespace sorven::text {

namespace {

using vm::BuiltinCall;
using C = ConsoleBuiltins;

void live(C& c, const std::string& control) { c.console.execute(control, true); }

// -1 and -2 stand for the end of the log, searched under the clear and the paragraph rule.
int32_t previousPage(C& c, int32_t from, PageRule rule) {
  // For these two values the caller's rule is ignored: console_prev(-1) searches under the clear
  // rule although console_prev itself works by paragraph.
  if (from == -1) return c.console.log().previousPage(MessageLog::kEnd, PageRule::Clear);
  if (from == -2) return c.console.log().previousPage(MessageLog::kEnd, PageRule::Paragraph);
  return c.console.log().previousPage(from, rule);
}

// Steps back by paragraph pages from the end of the log: 3 makes up to three searches, one before
// the loop and two in it, while 1, 0 or a negative number makes just the first. A search that
// returns its own position ends the loop, so too large a count stops at the earliest page reached.
int32_t back(C& c, int32_t steps) {
  const MessageLog& log = c.console.log();
  int32_t pos = log.previousPage(MessageLog::kEnd, PageRule::Paragraph);
  for (int32_t i = 1; i < steps; ++i) {
    const int32_t next = log.previousPage(pos, PageRule::Paragraph);
    if (next == pos) break;
    pos = next;
  }
  return pos;
}

// The pen from the area's origin.
std::pair<int32_t, int32_t> relative(const C& c) {
  // With the pen at x 120 and originX 100 this gives 20, where console_pen_x gives 120.
  const FontRecord& r = c.console.record();
  return {r.x - r.originX, r.y - r.originY};
}

void font(C& c, BuiltinCall& call) {
  std::string face = call.stringArg(0);
  // A face that already starts with '@', or an empty one, stays as it is. Below, omitted sizes go
  // out as -1 and an omitted height_mode as 0.
  if (c.vertical && !face.empty() && face[0] != '@') face.insert(0, "@");
  live(c, controlString('f', {call.intArgOr(1, -1), call.intArgOr(2, -1), call.intArgOr(3, -1), call.intArgOr(4, 0)},
                        face));
}

// The two replay built-ins return this bool to their caller, where the other handlers return
// nothing; the call's wait frame goes along to the console.
bool replay(C& c, BuiltinCall& call, bool noWait) { return c.console.replay(call.intArg(0), noWait, call.waitFrame()); }

// Taking the member as a template argument makes each instantiation a plain function that fits a
// table slot. An entry the console does not have reads as 0, or as an empty string in speechText.
template <int32_t SpeechEntry::*Field>
void speechNumber(C& c, BuiltinCall& call) {
  const SpeechEntry* entry = c.console.speech(call.intArg(0));
  call.returnInt(entry ? entry->*Field : 0);
}
template <std::string SpeechEntry::*Field>
void speechText(C& c, BuiltinCall& call) {
  const SpeechEntry* entry = c.console.speech(call.intArg(0));
  call.returnString(entry ? entry->*Field : std::string());
}

// registerConsoleBuiltins and consoleBuiltinSection both use this table, so a new row reaches
// both. Names that return text end in '$', and brackets in the parameter text mark arguments read
// with intArgOr, which have a default.
constexpr vm::BuiltinDef<C> kConsoleBuiltins[] = {
    {"console_set", "page, x, y, width, height",
     [](C& c, BuiltinCall& call) {
       c.console.setArea(call.intArg(0), call.intArg(1), call.intArg(2), call.intArg(3), call.intArg(4));
     }},
    {"console_locate", "x, y",
     [](C& c, BuiltinCall& call) { live(c, controlString('l', {call.intArg(0), call.intArg(1)})); }},
    {"console_color", "colour [, effect]",
     [](C& c, BuiltinCall& call) { live(c, controlString('c', {call.intArg(0), call.intArgOr(1, -1)})); }},
    {"console_font", "face$ [, height, width, pitch, height_mode]", font},
    {"console_cls", "", [](C& c, BuiltinCall&) { live(c, "w"); }},
    {"console_on", "[a, b]",
     [](C& c, BuiltinCall& call) { c.console.turnOn(call.intArgOr(0, 0), call.intArgOr(1, 0)); }},
    {"console_off", "[a, b]",
     [](C& c, BuiltinCall& call) { c.console.turnOff(call.intArgOr(0, 0), call.intArgOr(1, 0)); }},
    {"console_is_on", "", [](C& c, BuiltinCall& call) { call.returnInt(c.console.on()); }},
    {"console_rel_x", "", [](C& c, BuiltinCall& call) { call.returnInt(relative(c).first); }},
    {"console_rel_y", "", [](C& c, BuiltinCall& call) { call.returnInt(relative(c).second); }},
    {"console_pen_x", "", [](C& c, BuiltinCall& call) { call.returnInt(c.console.record().x); }},
    {"console_pen_y", "", [](C& c, BuiltinCall& call) { call.returnInt(c.console.record().y); }},
    {"console_set_pen", "x, y",
     [](C& c, BuiltinCall& call) {
       // Writes absolute coordinates straight into the record, without the control string
       // console_locate uses; console_pen_x and console_pen_y read the same fields.
       c.console.record().x = call.intArg(0);
       c.console.record().y = call.intArg(1);
     }},
    {"console_font_height", "", [](C& c, BuiltinCall& call) { call.returnInt(c.console.record().height); }},
    {"console_wait_enable", "", [](C& c, BuiltinCall&) { c.console.record().noWait = 0; }},
    {"console_wait_disable", "", [](C& c, BuiltinCall&) { c.console.record().noWait = 1; }},
    {"console_get_line$", "", [](C& c, BuiltinCall& call) { call.returnString(c.console.paragraphText()); }},
    {"console_get_text$", "", [](C& c, BuiltinCall& call) { call.returnString(c.console.pageText()); }},
    {"console_log_clear", "", [](C& c, BuiltinCall&) { c.console.log().clear(); }},
    {"console_log_off", "", [](C& c, BuiltinCall&) { c.console.suppressLog(1); }},
    {"console_log_on", "", [](C& c, BuiltinCall&) { c.console.suppressLog(-1); }},
    {"console_skip_top_newline", "", [](C& c, BuiltinCall&) { c.console.skipTopNewline(); }},
    {"console_prev", "position",
     [](C& c, BuiltinCall& call) { call.returnInt(previousPage(c, call.intArg(0), PageRule::Paragraph)); }},
    {"console_prev_clear", "position",
     [](C& c, BuiltinCall& call) { call.returnInt(previousPage(c, call.intArg(0), PageRule::Clear)); }},
    {"console_next", "position",
     [](C& c, BuiltinCall& call) { call.returnInt(c.console.log().nextPage(call.intArg(0), PageRule::Paragraph)); }},
    {"console_next_clear", "position",
     [](C& c, BuiltinCall& call) { call.returnInt(c.console.log().nextPage(call.intArg(0), PageRule::Clear)); }},
    {"console_back", "n", [](C& c, BuiltinCall& call) { call.returnInt(back(c, call.intArg(0))); }},
    {"console_count", "",
     [](C& c, BuiltinCall& call) { call.returnInt(c.console.log().pageCount(PageRule::Paragraph)); }},
    {"console_count_clear", "",
     [](C& c, BuiltinCall& call) { call.returnInt(c.console.log().pageCount(PageRule::Clear)); }},
    {"console_replay", "position", [](C& c, BuiltinCall& call) { return replay(c, call, false); }},
    {"console_replay_nowait", "position", [](C& c, BuiltinCall& call) { return replay(c, call, true); }},
    {"console_voice_count", "",
     [](C& c, BuiltinCall& call) { call.returnInt(static_cast<int32_t>(c.console.voiceCount())); }},
    {"console_voice_y", "entry", speechNumber<&SpeechEntry::top>},
    {"console_voice_height", "entry", speechNumber<&SpeechEntry::height>},
    {"console_voice_fn$", "entry", speechText<&SpeechEntry::firstVoice>},
    {"console_voice_fn2$", "entry", speechText<&SpeechEntry::furtherVoices>},
};

}  // namespace

void registerConsoleBuiltins(vm::BuiltinRegistry& registry, ConsoleBuiltins& builtins) {
  registry.addTable(vm::BuiltinTable<C>(kConsoleBuiltins), builtins);
}

// Needs only the table, so the declarations can be listed without a console.
vm::BuiltinSection consoleBuiltinSection() {
  return {"text: message console", vm::declarationsOf<C>(kConsoleBuiltins)};
}

}  // namespace sorven::text
