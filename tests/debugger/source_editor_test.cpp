// The editor jump: the command split into an argument vector and filled in, the default command,
// and the source file found beside an object's folder or archive.

#include "vm/desktop/source_editor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace sorven::vm {
namespace {

using Words = std::vector<std::string>;

TEST(SourceEditor, TheCommandIsSplitFirstSoAFileNameStaysOneArgument) {
  // Spaces and both kinds of quote would break this name into several words if it were filled in
  // before the split.
  const std::string awkward = "/g/my \"quoted\" game's/start.svs";
  struct Case {
    const char* command;
    Words expected;
  };
  // Quotes group words and are dropped, a tab splits like a space, and an empty quoted pair still
  // gives an argument. '%fn%:%line%' stays one word, the name followed by :12.
  const Case cases[] = {
      {"ed +%line% %fn%", {"ed", "+12", awkward}},
      {"\"/opt/My Editor/ed\" -l %line% \"%fn%\"", {"/opt/My Editor/ed", "-l", "12", awkward}},
      {"code -g '%fn%:%line%'", {"code", "-g", awkward + ":12"}},
      {"ed %fn% %fn% %line% %line%", {"ed", awkward, "%fn%", "12", "%line%"}},  // the first of each only
      {"  ed\t-x   \"\"  ", {"ed", "-x", ""}},
      {"ed --plain", {"ed", "--plain"}},  // neither marker: started unchanged
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(editorArguments(c.command, awkward, 12), c.expected) << c.command;
  // A file name holding a marker is not filled in again.
  EXPECT_EQ(editorArguments("ed %fn% %line%", "/a/%line%.svs", 3), (Words{"ed", "/a/%line%.svs", "3"}));
}

TEST(SourceEditor, TheDefaultCommandComesFromTheSettingThenVisualEditorThenFastRead) {
  struct Case {
    const char* setting;
    bool development;
    EditorDefaults defaults;
    const char* expected;
  };
  // Defaults count only for the setting "none" in development mode. They are tried in order, an
  // empty one is passed over, and the first two get +%line% "%fn%" added while the third is used
  // as it stands.
  const Case cases[] = {
      {"mine %fn%", true, {"vis", "edit", "fast %fn%"}, "mine %fn%"},
      {"mine %fn%", false, {"vis", "edit", "fast %fn%"}, "mine %fn%"},
      {"none", true, {"vis", "edit", "fast %fn%"}, "vis +%line% \"%fn%\""},
      {"none", true, {"", "emacs -nw", "fast %fn%"}, "emacs -nw +%line% \"%fn%\""},
      {"none", true, {"", "", "fast %fn%"}, "fast %fn%"},
      {"none", true, {"", "", std::nullopt}, ""},
      {"none", false, {"vis", "edit", "fast %fn%"}, ""},  // distribution mode opens nothing
      {"", true, {"vis", "edit", "fast"}, ""},           // an emptied setting stays empty
  };
  for (const Case& c : cases)
    EXPECT_EQ(editorCommand(c.setting, c.development, c.defaults), c.expected) << c.setting << " " << c.development;
}

TEST(SourceEditor, TheSourceLiesAboveTheObjectsFolderOrBesideItsArchive) {
  testing::TempFolder folder;
  const auto& root = folder.path;
  std::filesystem::create_directories(root / "update");
  std::ofstream(root / "update" / "start.svo") << "";
  // The flag marks an archive. A loose object's source is sought one folder above the object's
  // own, a packed one's in the archive's folder, so both places lead to root.
  ObjectPlace loose{root / "update" / "start.svo", false};
  ObjectPlace packed{root / "scenario.arc", true};
  EXPECT_EQ(sourceOf(loose, "start"), root / "start.svs") << "no source yet: the .svs name";
  std::ofstream(root / "START.TXT") << "";
  EXPECT_EQ(sourceOf(loose, "start"), root / "START.TXT") << ".txt first, found regardless of case";
  EXPECT_EQ(sourceOf(packed, "START"), root / "START.TXT");
}

TEST(SourceEditor, OpensOnlyInDevelopmentModeWithACommandAndAnObjectFound) {
  testing::TempFolder folder;
  std::vector<Words> started;
  auto editorFor = [&](bool development, std::string command) {
    SourceEditorSetup setup;
    setup.development = development;
    setup.command = std::move(command);
    setup.locate = [&](const std::string& name) -> std::optional<ObjectPlace> {
      // The exact spelling checks what open() looks up: START.SVO is asked for as START.svo, with
      // the extension in small letters.
      if (name != "START.svo") return std::nullopt;
      return ObjectPlace{folder.path / "update" / "start.svo", false};
    };
    // Records the command instead of starting a program, with the program name put back in front
    // of its arguments.
    setup.start = [&](const std::string& program, const Words& arguments) {
      Words all{program};
      all.insert(all.end(), arguments.begin(), arguments.end());
      started.push_back(all);
      return true;
    };
    return SourceEditor(std::move(setup));
  };
  EXPECT_TRUE(editorFor(true, "ed +%line% %fn%").open("START.SVO", 42));
  EXPECT_FALSE(editorFor(false, "ed +%line% %fn%").open("START.SVO", 42));
  EXPECT_FALSE(editorFor(true, "").open("START.SVO", 42));
  EXPECT_FALSE(editorFor(true, "ed %fn%").open("OTHER.SVO", 1));
  // Only the first of the four calls gets this far. Distribution mode, an empty command and an
  // object that is not located each return false without starting anything.
  ASSERT_EQ(started.size(), 1u);
  // No source exists in the folder, so the .svs name is used, one level above update and spelled
  // like the located start.svo.
  EXPECT_EQ(started[0], (Words{"ed", "+42", (folder.path / "start.svs").string()}));
}

}  // namespace
}  // namespace sorven::vm
