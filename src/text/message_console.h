#pragma once
// The message console: the area of a page into which the script's text is laid out line by
// line. The text instructions hand it text and control strings (vm::TextOutput); it breaks
// lines with the kinsoku rules, splits off speaker names, keeps the message log for the backlog
// and replays a logged page. It animates nothing and waits for nothing itself: it fires script
// events (line, page wait, newline, ...) whose handlers in the game's scripts do that.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graphics/rect.h"
#include "text/font_record.h"
#include "text/line_breaker.h"
#include "text/message_log.h"
#include "vm/machine_links.h"

namespace sorven {
class ScriptErrors;
}

namespace sorven::text {

// The script events of the console, by the CRC-32 of the names their handlers are hooked by.
namespace console_event {
inline constexpr uint32_t kConsoleOn = 0xF7A4C8D8, kConsoleOff = 0x0D9B7F0E, kLine = 0x47BB540C,
                          kSkipUnread = 0x1A95282E, kNewline = 0x04AE36BD, kPageWait = 0x20CE505D,
                          kReplayPage = 0x7EE67053, kPageFull = 0x93B38A0B, kInline = 0xD3CA70E5,
                          kString = 0xEC771B85, kName = 0x44A4FF72;
}

using EventArgument = std::variant<int32_t, std::string>;

// A voice record handed to sound.
struct VoiceRequest {
  std::string file;      // Shift-JIS
  int32_t loop = 0;      // the record's digit
  bool live = true;      // from script code, not from a replay
  bool male = false;     // voice_male was called
  bool skip = false;     // voice_skip was called (or VOICESKIPDEF)
};

// Where voice records go: the sound subsystem plays them.
class VoiceOutput {
 public:
  virtual ~VoiceOutput() = default;
  virtual void play(const VoiceRequest& voice) = 0;
};

// What the console needs from the rest of the runtime.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  // Fires a script event; the first argument is the handler's first.
  virtual void fire(uint32_t event, const std::vector<EventArgument>& arguments) = 0;
  // One character's advance at the current factor, as the renderer measures it.
  virtual int32_t advance(const FontRecord& record, uint16_t code) = 0;
  // Draws the line at the record's pen on its page; the drawn rectangle goes to `out`.
  virtual int32_t draw(const FontRecord& record, std::string_view line, graphics::Rect& out) = 0;
  virtual bool pageExists(int32_t page) = 0;
  virtual int32_t frontPage() = 0;
  // The jump skip draws nothing; the current line's read mark.
  virtual bool jumpSkip() = 0;
  virtual bool lineUnread() = 0;
  // Development mode: the title shows the script position of each line shown, page wait and
  // overflow (unless skip mode is on).
  virtual void showScriptPosition() = 0;
  // "NAME.svs(12)\n" of the current script position, for the script trace.
  virtual std::string scriptPosition() = 0;
  // The wait deadline of the current call frame becomes the script clock + ms.
  virtual void setWaitDeadline(int32_t ms) = 0;
  virtual VoiceOutput& voices() = 0;
  virtual ScriptErrors& errors() = 0;
};

struct ConsoleSettings {
  bool vertical = false;   // TATEGAKI
  KinsokuRules kinsoku;    // KINSOKU_TYPE, SPACEINDENT, INDENTOFFSET and the lists
  bool namePopup = true;   // NAMEPOPUP
  bool overflowIsError = true;  // HAMIDEOUT
  bool voiceSkipDefault = false;  // VOICESKIPDEF
};

struct SpeechEntry {
  int32_t top = 0, height = 0;
  bool open = false;
  std::string firstVoice, furtherVoices;  // further files joined by ","
};

class MessageConsole final : public vm::TextOutput {
 public:
  static constexpr size_t kSpeechEntries = 20;
  static constexpr size_t kShownTextLimit = 2047;  // paragraph and page text
  static constexpr size_t kTraceLimit = 8192;

  MessageConsole(ConsoleHost& host, ConsoleSettings settings);

  // --- the text instructions
  void append(std::string_view sjis) override;
  bool show() override;  // one print step; false while text is left over
  void control(std::string_view control) override { execute(control, true); }
  bool insideQuotation() const override { return insideQuotation_; }

  // A control string from script code (`live`) or from a replay and the voice built-in.
  void execute(std::string_view control, bool live);

  // --- the console built-ins' state
  FontRecord& record() { return record_; }
  const FontRecord& record() const { return record_; }
  // The face the player chose in the font dialog, for the text from here on ('@' first in
  // vertical writing); an offset's end keeps it.
  void setTextFace(std::string_view sjisFace);
  bool on() const { return on_; }
  void turnOn(int32_t a, int32_t b);
  void turnOff(int32_t a, int32_t b);
  void setArea(int32_t page, int32_t x, int32_t y, int32_t width, int32_t height);
  const std::string& paragraphText() const { return paragraph_; }
  const std::string& pageText() const { return pageText_; }
  MessageLog& log() { return log_; }
  void suppressLog(int delta) { logSuppression_ += delta; }
  void skipTopNewline() { skipTopNewline_ = true; }
  void voiceMale() { nextVoiceMale_ = true; }
  void voiceSkip() { skipNextVoice_ = true; }
  const std::string& scriptTrace() const { return trace_; }

  // console_replay: one step per call, `position` kept by the caller between calls (the wait
  // frame word); true when the page has been replayed.
  bool replay(int32_t start, bool noWait, int32_t& position);
  bool replaying() const { return replayState_ != 0; }

  size_t voiceCount() const { return counted_; }
  const SpeechEntry* speech(int32_t entry) const;

  // At start-up, restart and load: pending text released, console off, flags cleared.
  void reset();

 private:
  enum class Marker { Opens, Closes, None };
  bool printStep();
  bool splitName();
  void removeMarkers();
  bool overflowing() const;
  bool atAreaStart() const;
  void layOutLine();
  void newline();
  void toAreaStart();
  void clear();
  void apply(std::string_view control, bool live);
  void applyFont(std::string_view control);
  void playVoice(std::string_view control, bool live);
  void openSpeech();
  void closeSpeech();
  void addReplayedVoice(const std::string& file);
  bool replayRecord(int32_t& position);
  void endReplay(int32_t& position);
  void releasePending();
  void addShown(std::string& to, std::string_view line);
  void traceText(std::string_view text);
  LineRoom room() const;

  ConsoleHost& host_;
  ConsoleSettings settings_;
  FontRecord record_, saved_;
  MessageLog log_;
  bool on_ = false;
  std::optional<std::string> pending_;  // the taken pending-text slot
  bool pendingLogged_ = false, nameDone_ = false;
  int flags_ = 0;  // BreakFlag markers of the pending text
  bool insideQuotation_ = false;
  bool offsetMode_ = false;
  std::string paragraph_, pageText_, trace_;
  bool nextVoiceMale_ = false, skipNextVoice_ = false, skipTopNewline_ = false;
  int logSuppression_ = 0;
  int replayState_ = 0;
  bool replayFirst_ = false, pageWaitSeen_ = false;
  std::array<SpeechEntry, kSpeechEntries> speech_{};
  size_t filled_ = 0, counted_ = 0;  // entries holding voices, entries opened by text
};

}  // namespace sorven::text
