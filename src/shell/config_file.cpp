/*
 * Turns a settings file into key/value pairs and answers lookups on them. parse() lends a new
 * Environment to a Reader, which pulls lines from one stream at a time, follows chains, keeps ten
 * macro slots and hands finished pairs to add(). Lookups go through find(), where the first pair
 * with a given key wins. Text stays Shift-JIS throughout, so byte tests have to allow for
 * double-byte characters.
 */
#include "shell/config_file.h"

#include <array>
#include <climits>

#include "common/sjis.h"
#include "storage/file_access.h"
#include "storage/resource_stream.h"

namespace sorven::shell {

namespace {

// "%0" ... "%9".
std::string tagOf(int slot) { return {'%', char('0' + slot)}; }

// The cast matters where char is signed: Shift-JIS lead bytes from 0x81 up would be negative there
// and count as blank.
bool isBlankOrControl(char c) { return uint8_t(c) <= 0x20; }

// CR and LF anywhere in the line become zero bytes: they end the key or the value, but the
// search for a value after the key passes over them like blanks.
std::string zeroLineEnds(std::string line) {
  for (char& c : line)
    if (c == '\r' || c == '\n') c = '\0';
  return line;
}

// The zero-terminated text that starts at `pos`.
std::string textAt(std::string_view line, size_t pos) { return std::string(line.substr(pos, line.find('\0', pos) - pos)); }

// Replaces each "%k" by `slot`, scanning left to right without rescanning inserted text.
void expandTag(std::string& value, const std::string& tag, const std::string& slot, size_t limit) {
  // A slot that was never defined holds its own tag, so an unknown "%3" stays in the value as
  // typed.
  if (tag == slot) return;
  std::string result;
  size_t from = 0;
  for (size_t at; (at = value.find(tag, from)) != std::string::npos; from = at + tag.size())
    result.append(value, from, at - from).append(slot);
  result.append(value, from);
  // The cut comes after each tag's pass, so a value cannot grow from pass to pass beyond the limit
  // by more than one expansion.
  if (result.size() > limit) result.resize(limit);
  value = std::move(result);
}

// '|' reads as a blank; a '|' that is the second byte of a double-byte character stays.
void barsToBlanks(std::string& value) {
  for (size_t pos = 0; pos < value.size(); pos += sjis::charLength(value, pos))
    if (value[pos] == '|') value[pos] = ' ';
}

}  // namespace

class Environment::Reader {
 public:
  Reader(Environment& environment, const Opener& open) : environment_(environment), open_(open) {
    // Starting each slot as its own tag marks it as undefined without a separate flag.
    for (int k = 0; k < 10; ++k) slots_[k] = tagOf(k);
  }

  void run(std::string_view fileName) {
    std::unique_ptr<storage::ResourceStream> stream = open_(std::string(fileName));
    std::string line;
    // lines_ runs on across chained files, so files that chain to each other in a circle still
    // stop at kMaxLines.
    while (stream && lines_ < kMaxLines && stream->readLine(line, kLineLimit)) {
      ++lines_;
      if (line.compare(0, 5, "[EOF]") == 0) break;
      std::string text = zeroLineEnds(line);
      // An empty line is skipped here too, since text[0] of an empty string is the zero byte. The
      // test looks at the first byte alone, so an indented key is skipped as well.
      if (isBlankOrControl(text[0]) || text[0] == '/') continue;
      size_t keyEnd = 0;
      while (keyEnd < text.size() && !isBlankOrControl(text[keyEnd])) ++keyEnd;
      std::string key = text.substr(0, keyEnd);
      std::optional<std::string> value = valueAfter(text, keyEnd);
      if (key == "#chain") {
        // The new stream replaces the current one: whatever follows the #chain line in the old
        // file is not read. The name is used as written, without macro expansion. With no name,
        // reading goes on in the same file.
        if (value) stream = open_(*value);
      } else if (isDefine(key)) {
        // Stored unexpanded; a define without a value empties the slot, so its tag then vanishes
        // from later values.
        slots_[key.back() - '0'] = value.value_or("");
      } else if (value) {
        // Passes run from %0 to %9, so later passes see text that earlier ones put in. With slot 0
        // = "%1x" and slot 1 = "ab", the value "%0" becomes "%1x" and then "abx"; a "%0" inside
        // slot 1 would stay as text.
        for (int k = 0; k < 10; ++k) expandTag(*value, tagOf(k), slots_[k], kMaxValueBytes);
        // Runs after expansion, so bars that came from a macro slot become blanks too.
        barsToBlanks(*value);
        environment_.add(std::move(key), std::move(*value));
      }
    }
  }

 private:
  static bool isDefine(const std::string& key) {
    return key.size() == 9 && key.compare(0, 8, "#define%") == 0 && key[8] >= '0' && key[8] <= '9';
  }

  static std::optional<std::string> valueAfter(std::string_view text, size_t keyEnd) {
    size_t end = std::min(text.size(), keyEnd + kValueSearch);
    // Only the start of the value must lie within kValueSearch bytes of the key; the value itself
    // may run further, up to the next zero byte. Trailing blanks are kept.
    for (size_t pos = keyEnd; pos < end; ++pos)
      if (!isBlankOrControl(text[pos])) return textAt(text, pos);
    return std::nullopt;
  }

  Environment& environment_;
  const Opener& open_;
  std::array<std::string, 10> slots_;
  int lines_ = 0;
};

Environment Environment::parse(std::string_view fileName, const Opener& open) {
  Environment environment;
  Reader(environment, open).run(fileName);
  return environment;
}

Environment Environment::read(storage::FileAccess& files, std::string_view fileName) {
  return parse(fileName, [&files](const std::string& name) { return files.ffopen(name); });
}

void Environment::add(std::string key, std::string value) {
  // try_emplace leaves an existing index alone, so the first of several equal keys is the one
  // found, while entries_ keeps them all in file order. It must come before the emplace_back,
  // which moves the key away and changes the size used as index.
  firstOfKey_.try_emplace(key, entries_.size());
  entries_.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string> Environment::find(std::string_view key) const {
  auto it = firstOfKey_.find(std::string(key));
  if (it == firstOfKey_.end()) return std::nullopt;
  return entries_[it->second].second;
}

int Environment::getInt(std::string_view key, int defaultValue) const {
  std::optional<std::string> value = find(key);
  // A value that is present but has no leading number gives 0, not the default.
  return value ? parseLeadingInt(*value) : defaultValue;
}

std::string Environment::getString(std::string_view key, std::string_view defaultValue) const {
  return find(key).value_or(std::string(defaultValue));
}

int parseLeadingInt(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long magnitude = 0;
  // The cap at 2^32 keeps a long run of digits from overflowing, yet lies outside the int range,
  // so the final clamp still sees the overflow: "99999999999" stops at 4294967296 and returns
  // 2147483647. " -12ab" gives -12, and text without digits gives 0.
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    magnitude = std::min<long long>(magnitude * 10 + (text[pos] - '0'), 1LL << 32);
  long long value = negative ? -magnitude : magnitude;
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace sorven::shell
