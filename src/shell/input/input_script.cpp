/*
 * Turns a text script into timed input events, one per line: a time in milliseconds, an event name
 * and its values. readInputScript() loads the file for parseInputScript(), which checks the time
 * and gives the remaining words to a LineReader. In LineReader an empty string means success, and
 * other text is the reason that ends the parse. The last mouse position is carried from line to
 * line, so button events may leave theirs out.
 */
#include "shell/input/input_script.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace sorven::shell::input {
namespace {

using Kind = ScriptedEvent::Kind;

// The whole word must be a number within low … high. "12x" fails because reading stops before the
// x, "+5" because from_chars takes no plus sign, and a value too large for 64 bits through
// `error`.
std::optional<int64_t> number(const std::string& word, int64_t low, int64_t high) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) return std::nullopt;
  return value;
}

// One line's words after the time; fills `event` or says what is wrong.
class LineReader {
 public:
  // A LineReader lives for one line; the references let a position it reads serve the lines after
  // it.
  LineReader(std::vector<std::string> words, int& lastX, int& lastY)
      : words_(std::move(words)), lastX_(lastX), lastY_(lastY) {}

  std::string read(ScriptedEvent& e) {
    const std::string& name = words_[0];
    if (name == "key-down" || name == "key-up") {
      e.kind = name == "key-down" ? Kind::KeyDown : Kind::KeyUp;
      return count(2) + field(1, 0, 255, e.a, "a virtual-key code 0 … 255");
    }
    if (name == "mouse-move") {
      e.kind = Kind::MouseMove;
      std::string why = count(3) + position(1, e.a, e.b);
      return why;
    }
    if (name == "mouse-down" || name == "mouse-up" || name == "mouse-double") {
      e.kind = name == "mouse-down" ? Kind::MouseDown : name == "mouse-up" ? Kind::MouseUp : Kind::MouseDouble;
      // Two words or four: an x without a y is refused.
      if (words_.size() != 2 && words_.size() != 4) return "takes a button and an optional position";
      std::string why = button(1, e.a);
      // The last position is the default, 0, 0 before any was given. After "mouse-move 40 50", a
      // plain "mouse-down left" lands at 40, 50.
      e.b = lastX_, e.c = lastY_;
      if (why.empty() && words_.size() == 4) why = position(2, e.b, e.c);
      return why;
    }
    if (name == "wheel") {
      e.kind = Kind::Wheel;
      std::string why = count(2) + field(1, -100, 100, e.a, "a number of steps, positive towards the screen top");
      // 0 lies within the range, so it needs a test of its own. An earlier reason takes
      // precedence, because e.a was not filled in then.
      return why.empty() && e.a == 0 ? "takes a number of steps other than 0" : why;
    }
    if (name == "pad-button") {
      e.kind = Kind::PadButton;
      std::string why = count(4) + field(1, 1, 2, e.a, "pad 1 or 2") + field(2, 1, 4, e.b, "a button 1 … 4");
      // Has to return before words_[3] is touched, which a short line does not have.
      if (!why.empty()) return why;
      if (words_[3] != "down" && words_[3] != "up") return "ends with down or up, not '" + words_[3] + "'";
      // Scripts number the pads from 1, events from 0.
      e.a -= 1;
      e.c = words_[3] == "down";
      return "";
    }
    if (name == "pad-axis") {
      e.kind = Kind::PadAxis;
      std::string why = count(4) + field(1, 1, 2, e.a, "pad 1 or 2") + field(3, 0, 65535, e.c, "a position 0 … 65535");
      if (!why.empty()) return why;
      if (words_[2] != "x" && words_[2] != "y") return "names the axis x or y, not '" + words_[2] + "'";
      e.a -= 1;
      // x becomes 0 and y becomes 1, the axis numbers that Gamepads::setAxis() uses.
      e.b = words_[2] == "y";
      return "";
    }
    if (name == "close") {
      e.kind = Kind::Close;
      return count(1);
    }
    if (name == "menu") {
      e.kind = Kind::Menu;
      return count(2) + field(1, 1, 65535, e.a, "a menu command number");
    }
    return "unknown event '" + name + "'";
  }

 private:
  std::string count(size_t n) const {
    // `n` includes the event name but the message does not: count(3) for mouse-move says that it
    // takes 2 value(s).
    return words_.size() == n ? "" : words_[0] + " takes " + std::to_string(n - 1) + " value(s)";
  }
  std::string field(size_t at, int64_t low, int64_t high, int& out, const std::string& what) const {
    if (at >= words_.size()) return "";  // count() has said it
    std::optional<int64_t> value = number(words_[at], low, high);
    if (!value) return "'" + words_[at] + "' is not " + what;
    // The limits passed by the callers fit in an int, so the cast loses nothing.
    out = static_cast<int>(*value);
    return "";
  }
  std::string position(size_t at, int& x, int& y) {
    std::string why = field(at, -100000, 100000, x, "a position") + field(at + 1, -100000, 100000, y, "a position");
    // The remembered position moves only when both coordinates are good.
    if (why.empty()) lastX_ = x, lastY_ = y;
    return why;
  }
  std::string button(size_t at, int& out) const {
    const std::string& w = words_[at];
    if (w == "left") out = 0;
    else if (w == "right") out = 1;
    else if (w == "middle") out = 2;
    else return "names the button left, right or middle, not '" + w + "'";
    return "";
  }

  std::vector<std::string> words_;
  int& lastX_;
  int& lastY_;
};

}  // namespace

InputScript parseInputScript(const std::string& text, const std::string& fileName) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0, lastX = 0, lastY = 0;
  int64_t lastTime = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Drops the events read so far, so a script with a bad line yields an error and no events.
    auto fail = [&](const std::string& why) {
      script.events.clear();
      script.error = fileName + ":" + std::to_string(lineNumber) + ": " + why;
      return script;
    };
    // Cut before the line is split, so a line with only a comment has no words and is skipped, yet
    // still counts in the line number.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string w; wordStream >> w;) words.push_back(w);
    if (words.empty()) continue;
    std::optional<int64_t> time = number(words[0], 0, INT64_C(1) << 40);
    if (!time) return fail("'" + words[0] + "' is not a time in milliseconds");
    // Equal times are allowed; such events keep the order of their lines.
    if (*time < lastTime) return fail("the time " + words[0] + " is earlier than the line before");
    if (words.size() < 2) return fail("an event must follow the time");
    ScriptedEvent event;
    event.atMs = lastTime = *time;
    // Makes the event name words_[0], as LineReader expects; the size test above ensures that
    // there is one.
    words.erase(words.begin());
    std::string why = LineReader(std::move(words), lastX, lastY).read(event);
    if (!why.empty()) return fail(why);
    script.events.push_back(event);
  }
  return script;
}

InputScript readInputScript(const std::filesystem::path& file) {
  // Binary mode may leave a carriage return at the end of a line, which the splitting into words
  // drops as white space.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    InputScript script;
    script.error = file.string() + ": cannot be read";
    return script;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return parseInputScript(text, file.string());
}

}  // namespace sorven::shell::input
