/*
 * Turns script text and control strings into drawn lines, a font record that serves as pen, a log
 * and script events. Text gathers in one pending slot, and each print step does one thing with it:
 * switch the console on, hand over a speaker name, turn a full page or lay out one line. A step
 * that returns false wants to be called again, and the state it leaves makes the next call go on
 * from there. Control strings change the same record between texts. Replay sends logged records
 * through these same two paths, with logging and the on and off events held back.
 */
#include "text/message_console.h"

#include <algorithm>
#include <climits>

#include "common/format.h"
#include "common/script_errors.h"
#include "common/sjis.h"
#include "text/control_string.h"

namespace sorven::text {

namespace {

constexpr std::string_view kOpenSpeech = "\x81\x75";   // 「
constexpr std::string_view kCloseSpeech = "\x81\x76";  // 」
constexpr size_t kNameLimit = 2047;

// The byte offset of character `ch` in `text`, walking by characters.
size_t findChar(std::string_view text, std::string_view ch) {
  // A plain byte search could match across two characters: 0x89 0x81 followed by "u" (0x75)
  // contains the bytes of 「.
  for (size_t pos = 0; pos < text.size(); pos += sjis::charLength(text, pos))
    if (text.compare(pos, ch.size(), ch) == 0) return pos;
  return std::string_view::npos;
}
bool contains(std::string_view text, std::string_view ch) { return findChar(text, ch) != std::string_view::npos; }

// Pen arithmetic wraps as the engine's 32-bit integers do: scripts may pass any value.
int32_t plus(int32_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool startsWith(std::string_view text, std::string_view what) { return text.substr(0, what.size()) == what; }
bool endsWithChars(std::string_view text, std::string_view what) {
  if (text.size() < what.size() || text.substr(text.size() - what.size()) != what) return false;
  // The match must start on a character boundary.
  size_t pos = 0;
  while (pos < text.size() - what.size()) pos += sjis::charLength(text, pos);
  // If the walk steps past this offset, the match began on a trail byte and does not count.
  return pos == text.size() - what.size();
}

}  // namespace

MessageConsole::MessageConsole(ConsoleHost& host, ConsoleSettings settings)
    : host_(host), settings_(std::move(settings)) {
  skipNextVoice_ = settings_.voiceSkipDefault;
}

// The font record, the log and the speech table keep their contents here.
void MessageConsole::reset() {
  releasePending();
  on_ = false;
  skipTopNewline_ = false;
  logSuppression_ = 0;
  skipNextVoice_ = settings_.voiceSkipDefault;
  // A replay cut off by the reset is over: its position lived in a frame that is gone.
  replayState_ = 0;
}

// --- text in -------------------------------------------------------------------------------

void MessageConsole::append(std::string_view sjis) {
  // An absent slot and an empty one differ: the first append opens the slot and clears its marks,
  // later ones join it, and an empty slot is released by the next print step.
  if (!pending_) {
    pending_.emplace();
    pendingLogged_ = nameDone_ = false;
    flags_ = 0;
  }
  *pending_ += sjis;
  traceText(sjis);
}

void MessageConsole::releasePending() {
  pending_.reset();
  flags_ = 0;
}

bool MessageConsole::show() { return printStep(); }

// Returns true once no text is left. The order of the stages matters: the text is logged before
// the name and the markers are cut from it, so a replay gets it whole and cuts it again.
bool MessageConsole::printStep() {
  if (!pending_) return true;
  if (pending_->empty()) {
    releasePending();
    return true;
  }
  // Logged once for the whole text, since the steps that follow keep shortening it.
  if (!pendingLogged_) {
    if (!replaying() && logSuppression_ == 0) log_.appendText(*pending_);
    pendingLogged_ = true;
  }
  // The step ends after the event, and as `on_` is now true the next call passes this point.
  if (!on_ && !replaying()) {
    host_.fire(console_event::kConsoleOn, {0, 0});
    on_ = true;
    return false;
  }
  // The closing bracket is tested last, so a text holding both leaves the flag false.
  if (contains(*pending_, kOpenSpeech)) insideQuotation_ = true;
  if (contains(*pending_, kCloseSpeech)) insideQuotation_ = false;
  // Takes two steps when there is a name. 太郎「はい」 first sends 太郎 to the name event and leaves 「はい」;
  // the next step finds the bracket at offset 0 and goes on to the markers.
  if (!nameDone_) {
    nameDone_ = true;
    if (settings_.namePopup) {
      if (splitName()) return false;
      removeMarkers();
    }
  }
  // An area too small for one line would overflow again and again: its first line is drawn.
  if (overflowing() && !atAreaStart()) {
    if (!host_.jumpSkip()) {
      std::string text = message("message : ページからはみ出しました\n%s", pending_->c_str());
      if (settings_.overflowIsError) host_.errors().report(text);
      else host_.errors().warn(text);
    }
    // The text itself stays pending. With the pen back at the area start, the next step passes the
    // overflow test and draws.
    record_.indent = 0;
    toAreaStart();
    host_.showScriptPosition();
    host_.fire(console_event::kPageFull, {});
    return false;
  }
  layOutLine();
  return !pending_;
}

// A speaker name before the speech's 「 goes to the name event; the speech stays.
bool MessageConsole::splitName() {
  // The name handed over is cut to the limit in bytes, but everything before the bracket is
  // removed from the text.
  const size_t at = findChar(*pending_, kOpenSpeech);
  if (at == 0 || at == std::string::npos) return false;
  std::string name = pending_->substr(0, std::min(at, kNameLimit));
  pending_->erase(0, at);
  nameDone_ = false;  // the markers of the speech are looked at in the next step
  host_.fire(console_event::kName, {name});
  return true;
}

// 「（ and 「『 lose their 「, ）」 and 』」 their 」; 「「 and 」」 go entirely. Each leaves its flags.
void MessageConsole::removeMarkers() {
  // The flags stand in for the erased brackets: 「（やあ）」 becomes （やあ） with flags 1 + 2 + 4 = 7. The
  // 4 lets the remaining （ set the hanging indent, and the others let layOutLine open and close
  // the speech.
  std::string& text = *pending_;
  const std::string open = sjis::fromUtf8("「"), close = sjis::fromUtf8("」");
  const std::string openInner[] = {sjis::fromUtf8("「（"), sjis::fromUtf8("「『")};
  const std::string closeInner[] = {sjis::fromUtf8("）」"), sjis::fromUtf8("』」")};
  if (startsWith(text, open + open)) {
    text.erase(0, 4);
    flags_ |= kSpeechOpens;
  } else {
    for (const std::string& marker : openInner)
      if (startsWith(text, marker)) {
        text.erase(0, 2);
        flags_ |= kSpeechOpens | kInnerBrackets;
        break;
      }
  }
  if (endsWithChars(text, close + close)) {
    text.erase(text.size() - 4);
    flags_ |= kSpeechCloses;
  } else {
    for (const std::string& marker : closeInner)
      if (endsWithChars(text, marker)) {
        text.erase(text.size() - 2);
        flags_ |= kSpeechCloses | kInnerBrackets;
        break;
      }
  }
}

// Tests whether one more line fits. With origin 20, area height 100 and text height 24, a pen
// below y = 96 overflows. Columns run from right to left, so in vertical writing the text height
// must fit to the left of the pen.
bool MessageConsole::overflowing() const {
  const FontRecord& r = record_;
  if (settings_.vertical) return r.x < int64_t{r.height} + r.originX;
  return int64_t{r.areaHeight} + r.originY - r.height < r.y;
}

bool MessageConsole::atAreaStart() const {
  const FontRecord& r = record_;
  // Uses the same wrapping sum as toAreaStart, so the two agree even for extreme values.
  return r.y == r.originY && r.x == (settings_.vertical ? plus(r.originX, r.areaWidth) : r.originX);
}

LineRoom MessageConsole::room() const {
  const FontRecord& r = record_;
  LineRoom line;
  line.width = r.width;
  if (settings_.vertical) {
    line.room = clamped(int64_t{r.areaHeight} + r.originY - r.y);
    line.atIndentedStart = r.y == plus(r.originY, r.indent);
    // A pen before the indented start counts as a line start too, which lets breakLine take a
    // first character there.
    line.atLineStart = r.y <= int64_t{r.originY} + r.indent;
  } else {
    line.room = clamped(int64_t{r.areaWidth} + r.originX - r.x);
    line.atIndentedStart = r.x == plus(r.originX, r.indent);
    line.atLineStart = r.x <= int64_t{r.originX} + r.indent;
  }
  return line;
}

void MessageConsole::layOutLine() {
  if (host_.jumpSkip()) {
    // The jump skip draws nothing: the text goes.
    pending_->clear();
    // The emptied slot is still present, so this step reports text left over and the next one
    // releases it.
    newline();
    if (host_.lineUnread()) host_.fire(console_event::kSkipUnread, {});
    return;
  }
  // Marks are replaced after the breaking, so "|" is measured as itself and not as a space.
  const std::string line = replaceLayoutMarks(
      breakLine(*pending_, room(), settings_.kinsoku, flags_, record_.indent,
                [this](uint16_t code) { return host_.advance(record_, code); }));
  // Nothing fits beside the pen, or only stripped spaces were left. On the new line a first
  // character is taken whatever its width, so the text moves on.
  if (line.empty()) {
    newline();
    return;
  }
  if (logSuppression_ == 0 && !offsetMode_) {
    addShown(paragraph_, line);
    addShown(pageText_, line);
  }
  // Comes before the pen moves, because the speech entry takes its top from the pen. The flag is
  // dropped so that later lines of the text do not open it again.
  if (contains(line, kOpenSpeech) || (flags_ & kSpeechOpens)) {
    openSpeech();
    flags_ &= ~kSpeechOpens;
  }
  graphics::Rect drawn;
  const int32_t advance = host_.draw(record_, line, drawn);
  host_.showScriptPosition();
  // A 」 that was erased as a marker closes the speech with the last line of the text. This too
  // must precede newline, which would add a line to the height.
  if (contains(line, kCloseSpeech) || ((flags_ & kSpeechCloses) && pending_->empty())) closeSpeech();
  if (!pending_->empty()) {
    newline();
  } else {
    releasePending();
    // The pen stays behind the drawn text, so the next text continues on the same line.
    int32_t& pen = settings_.vertical ? record_.y : record_.x;
    pen = plus(pen, advance);
  }
  // Fired last, when the pen and the slot are already set for what follows.
  host_.fire(console_event::kLine, {record_.page, drawn.x, drawn.y, drawn.width, drawn.height, record_.noWait});
}

// The limit is in bytes: with 2040 held, 7 more are taken. The inner minimum keeps the subtraction
// from wrapping below zero.
void MessageConsole::addShown(std::string& to, std::string_view line) {
  to += line.substr(0, kShownTextLimit - std::min(to.size(), kShownTextLimit));
}

void MessageConsole::traceText(std::string_view text) {
  trace_ += text.substr(0, kTraceLimit - std::min(trace_.size(), kTraceLimit));
}

// --- pen and area --------------------------------------------------------------------------

void MessageConsole::newline() {
  FontRecord& r = record_;
  // Columns advance to the left by the pitch, rows downwards; both start at the indent.
  if (settings_.vertical) {
    r.y = plus(r.originY, r.indent);
    r.x = plus(r.x, -int64_t{r.pitch});
  } else {
    r.x = plus(r.originX, r.indent);
    r.y = plus(r.y, r.pitch);
  }
}

void MessageConsole::toAreaStart() {
  record_.x = settings_.vertical ? plus(record_.originX, record_.areaWidth) : record_.originX;
  record_.y = record_.originY;
}

void MessageConsole::setArea(int32_t page, int32_t x, int32_t y, int32_t width, int32_t height) {
  // A missing page is reported and the front page takes its place, so the area is set in either
  // case.
  if (!host_.pageExists(page)) {
    host_.errors().report(message("console_set : ページが存在しません"));
    page = host_.frontPage();
  }
  record_.page = page;
  record_.originX = record_.x = x;
  record_.originY = record_.y = y;
  record_.areaWidth = width;
  record_.areaHeight = height;
}

void MessageConsole::turnOn(int32_t a, int32_t b) {
  // The event goes out on a real change of state and not during a replay; the flag is set in every
  // case.
  if (!on_ && !replaying()) host_.fire(console_event::kConsoleOn, {a, b});
  on_ = true;
}

void MessageConsole::turnOff(int32_t a, int32_t b) {
  if (on_ && !replaying()) host_.fire(console_event::kConsoleOff, {a, b});
  on_ = false;
}

// Starts a fresh page. The table and both its counters go together, since the counters are indexes
// into it. The message log stays, and the trace begins again with the current script position.
void MessageConsole::clear() {
  speech_ = {};
  filled_ = counted_ = 0;
  record_.noWait = 0;
  record_.speed = -1;
  record_.indent = 0;
  toAreaStart();
  offsetMode_ = false;
  paragraph_.clear();
  pageText_.clear();
  host_.fire(console_event::kPageFull, {});
  trace_ = host_.scriptPosition();
}

// --- control strings -----------------------------------------------------------------------

void MessageConsole::execute(std::string_view control, bool live) {
  if (control.empty() || (live && replaying())) return;
  // The request to skip holds for the next control string only, whatever that is.
  const bool skipTop = skipTopNewline_;
  skipTopNewline_ = false;
  // Dropped before logging, so the backlog does not get the blank first line either.
  if (skipTop && control == "n" && record_.x == record_.originX && record_.y == record_.originY) return;
  if (!replaying() && logSuppression_ == 0) log_.appendControl(control);
  apply(control, live);
}

// Reads the first letter unchecked; execute has turned empty strings away.
void MessageConsole::apply(std::string_view c, bool live) {
  FontRecord& r = record_;
  auto field = [c](int k) { return controlField(c, k); };
  switch (c[0]) {
    case 'n':
    case 'N':
      newline();
      // The capital form breaks the line but keeps the paragraph text.
      if (c[0] == 'n') paragraph_.clear();
      host_.fire(console_event::kNewline, {});
      traceText("\n");
      break;
    case 'p':
      r.noWait = 0;
      r.speed = -1;
      host_.showScriptPosition();
      host_.fire(console_event::kPageWait, {});
      break;
    // The form replayRecord puts in place of "p", so that a replay fires its own event instead of
    // the page wait.
    case 'P':
      r.noWait = 0;
      r.speed = -1;
      host_.fire(console_event::kReplayPage, {});
      break;
    case 'w':
      clear();
      break;
    case 'c':
      r.color = static_cast<uint32_t>(field(1));
      r.effect = static_cast<uint32_t>(field(2));
      break;
    case 'f':
      applyFont(c);
      break;
    case 'l':
      r.x = field(1);
      r.y = field(2);
      break;
    case 'o':
      // The whole record is saved, so the end of the offset also undoes font, colour and speed
      // changes made in between.
      saved_ = r;
      offsetMode_ = true;
      r.x = plus(r.x, field(1));
      r.y = plus(r.y, field(2));
      break;
    case 'r':
      if (offsetMode_) r = saved_;
      offsetMode_ = false;
      break;
    case 's':
      r.speed = field(1);
      break;
    case 't':
      if (!r.noWait) host_.setWaitDeadline(field(1));
      break;
    case 'g': {
      std::vector<EventArgument> arguments;
      // Fields equal to -99 are left out and later ones move up: 5, -99, 7 arrives as two
      // arguments, 5 and 7.
      for (int k = 1; k <= 6; ++k)
        if (field(k) != -99) arguments.emplace_back(field(k));
      host_.fire(console_event::kInline, arguments);
      break;
    }
    case 'x':
      host_.fire(console_event::kString, {std::string(c.substr(1))});
      break;
    case 'v':
      playVoice(c, live);
      break;
    case 'z':
      r.noWait = 1;
      break;
    default:
      break;  // letters the console does not know do nothing
  }
}

void MessageConsole::setTextFace(std::string_view sjisFace) {
  setFace(record_, sjisFace, settings_.vertical);
  // The end of an offset copies the saved record back, which would bring the old face with it.
  if (offsetMode_) setFace(saved_, sjisFace, settings_.vertical);
}

// For height, pitch and mode, -1 keeps the present value. A width of -1 means half the height,
// worked out after the height is set: 24 gives 12.
void MessageConsole::applyFont(std::string_view c) {
  FontRecord& r = record_;
  const int32_t height = controlField(c, 1), width = controlField(c, 2), pitch = controlField(c, 3),
                mode = controlField(c, 4);
  if (height != -1) r.height = height;
  if (width != -1) r.width = width;
  else r.width = r.height / 2;
  if (pitch != -1) r.pitch = pitch;
  if (mode != -1) r.heightIsCharHeight = mode;
  // console_font writes the face with its '@' in vertical writing; the instruction does not.
  if (std::string_view face = controlTail(c, 4); !face.empty()) setFace(r, face, settings_.vertical && face[0] != '@');
}

void MessageConsole::playVoice(std::string_view c, bool live) {
  VoiceRequest voice;
  // The second character is the digit and the rest the file: "v1abc" gives loop 1 and file "abc".
  // A bare "v" gives 0 and an empty name.
  voice.loop = c.size() > 1 ? c[1] - '0' : 0;
  voice.file = std::string(c.size() > 2 ? c.substr(2) : std::string_view());
  voice.live = live;
  voice.male = nextVoiceMale_;
  voice.skip = skipNextVoice_;
  // Both marks hold for one voice and are put back before it is handed on.
  nextVoiceMale_ = false;
  skipNextVoice_ = settings_.voiceSkipDefault;
  host_.voices().play(voice);
}

// --- the speech table ----------------------------------------------------------------------

void MessageConsole::openSpeech() {
  // An entry counts only if it already has a voice, and voices enter the table through
  // addReplayedVoice alone. Speech without one is therefore not listed.
  if (counted_ >= kSpeechEntries) return;
  SpeechEntry& entry = speech_[counted_];
  entry.open = true;
  if (!entry.firstVoice.empty()) {
    entry.top = settings_.vertical ? record_.x : record_.y;
    ++counted_;
  }
}

void MessageConsole::closeSpeech() {
  if (counted_ == 0) return;
  SpeechEntry& entry = speech_[counted_ - 1];
  entry.open = false;
  // The height is set once. In horizontal writing, top 100, pitch 30 and the last line at y = 160
  // give 30 + 160 - 100 = 90.
  if (entry.height == 0) entry.height = plus(plus(record_.pitch, record_.y), -int64_t{entry.top});
}

void MessageConsole::addReplayedVoice(const std::string& file) {
  // While the latest entry's speech is open, further voices join it, as in "b,c"; otherwise a
  // voice starts a new entry, up to the table's size.
  if (filled_ > 0 && speech_[filled_ - 1].open) {
    SpeechEntry& entry = speech_[filled_ - 1];
    if (entry.firstVoice.empty()) entry.firstVoice = file;
    else entry.furtherVoices += (entry.furtherVoices.empty() ? "" : ",") + file;
    return;
  }
  if (filled_ >= kSpeechEntries) return;
  speech_[filled_++].firstVoice = file;
}

const SpeechEntry* MessageConsole::speech(int32_t entry) const {
  if (entry < 0 || static_cast<size_t>(entry) >= counted_) return nullptr;
  return &speech_[entry];
}

// --- replay --------------------------------------------------------------------------------

bool MessageConsole::replay(int32_t start, bool noWait, int32_t& position) {
  // Text from the last record is laid out to its end, one step per call, before another record is
  // read.
  if (pending_) {
    printStep();
    return false;
  }
  if (!replaying()) {
    if (noWait) record_.noWait = 1;
    // -1 looks back from the end of the log for a page by the clear rule, -2 by the paragraph
    // rule; other values are used as the position itself.
    if (start == -1) start = log_.previousPage(MessageLog::kEnd, PageRule::Clear);
    else if (start == -2) start = log_.previousPage(MessageLog::kEnd, PageRule::Paragraph);
    position = start;
    replayState_ = 1;
    replayFirst_ = true;
    pageWaitSeen_ = false;
  }
  if (!replayRecord(position)) {
    endReplay(position);
    return true;
  }
  return false;
}

// Replays the record at `position` and moves past it; false when the page has ended.
bool MessageConsole::replayRecord(int32_t& position) {
  std::optional<MessageLog::Record> record = log_.at(position);
  if (!record) return false;
  const bool first = replayFirst_;
  replayFirst_ = false;
  const int32_t at = position;
  // Moved on before the record acts, so the next call reads the one after it; `at` keeps the old
  // place for the page test.
  position = log_.after(position);
  if (!record->control) {
    append(record->body);
    // The text came out of the log and must not be entered again.
    pendingLogged_ = true;
    return true;
  }
  const std::string_view c = record->body;
  const bool newlineStartsPage = c == "n" && log_.startsPage(at, PageRule::Paragraph);
  // The mark that opens the page is passed over here; by the next test it would end the replay at
  // once.
  if (first && (c == "w" || c == "n")) return true;
  if (c == "w" || (c == "n" && (pageWaitSeen_ || newlineStartsPage))) return false;
  // Logged colour changes are not applied, so the record's present colour holds throughout.
  if (c.empty() || c[0] == 'c') return true;
  if (c == "p") {
    pageWaitSeen_ = true;
    execute("P", false);
  } else if (c[0] == 'v') {
    addReplayedVoice(std::string(c.size() > 2 ? c.substr(2) : std::string_view()));
    // Without waiting, the voice is still listed in the table but not played.
    if (!record_.noWait) execute(c, false);
  } else {
    execute(c, false);
  }
  return true;
}

void MessageConsole::endReplay(int32_t& position) {
  // A page can end in the middle of a speech; closing it here gives the entry its height from the
  // present pen.
  if (counted_ > 0 && speech_[counted_ - 1].open) closeSpeech();
  replayState_ = 0;
  position = 0;
  record_.noWait = 0;
}

}  // namespace sorven::text
