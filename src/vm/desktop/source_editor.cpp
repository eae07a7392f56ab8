#include "vm/desktop/source_editor.h"

#include "common/folded_path.h"
#include "common/sjis.h"
#include "vm/objects.h"

namespace sorven::vm {
namespace fs = std::filesystem;

std::vector<std::string> splitCommandLine(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : command) {
    if (quote) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

namespace {

// Replaces the first `marker` in the words, in order; the text put in is not searched again.
void replaceFirst(std::vector<std::string>& words, std::string_view marker, const std::string& text) {
  for (std::string& word : words) {
    size_t at = word.find(marker);
    if (at == std::string::npos) continue;
    word.replace(at, marker.size(), text);
    return;
  }
}

}  // namespace

std::vector<std::string> editorArguments(std::string_view command, const std::string& sourcePath, int line) {
  std::vector<std::string> words = splitCommandLine(command);
  // The line first: a file name that holds "%line%" is then left as it is.
  replaceFirst(words, "%line%", std::to_string(line));
  replaceFirst(words, "%fn%", sourcePath);
  return words;
}

std::string editorCommand(const std::string& setting, bool development, const EditorDefaults& defaults) {
  if (setting != "none") return setting;
  if (!development) return "";
  const std::string& chosen = !defaults.visual.empty() ? defaults.visual : defaults.editor;
  if (!chosen.empty()) return chosen + " +%line% \"%fn%\"";
  return defaults.fastReadLine.value_or("");
}

fs::path sourceOf(const ObjectPlace& place, const std::string& utf8BaseName) {
  // An archive stands where its folder would.
  fs::path folder = place.inArchive ? place.file.parent_path() : place.file.parent_path().parent_path();
  fs::path text = findFolded(folder, utf8BaseName + ".txt");
  std::error_code ec;
  if (fs::is_regular_file(text, ec)) return text;
  return findFolded(folder, utf8BaseName + ".svs");
}

bool SourceEditor::open(const std::string& objectName, int line) {
  if (!setup_.development || setup_.command.empty()) return false;
  std::string base = objectBaseName(objectName);
  std::optional<ObjectPlace> place = setup_.locate(base + ".svo");
  if (!place) return false;
  // A loose object's file keeps the letter case its source most likely has.
  std::string sourceBase = place->inArchive ? sjis::toUtf8(base) : place->file.stem().string();
  std::vector<std::string> words = editorArguments(setup_.command, sourceOf(*place, sourceBase).string(), line);
  if (words.empty()) return false;
  std::string program = words.front();
  words.erase(words.begin());
  return setup_.start(program, words);
}

}  // namespace sorven::vm
