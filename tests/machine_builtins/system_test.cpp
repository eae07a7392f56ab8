/*
 * Checks the built-ins that reach the desktop: clipboard, registry, date and time, locale and web
 * addresses. Most tests call them through the fixture and compare the result with the fake's state
 * or the recorded events; two call the platform functions directly. The last test walks the whole
 * table of built-ins, calls each without arguments, and holds the names and result types against a
 * fixed list.
 */
#include <set>

#include "machine_fixture.h"
#include "platform/desktop.h"

namespace sorven::vm::testing {
namespace {

class SystemTest : public MachineTest {
 protected:
  // Starts in development mode, the default, which the is_development check relies on.
  void SetUp() override { start(); }
};

TEST_F(SystemTest, ClipboardTextIsCutAt2032BytesOnACharacterBoundary) {
  call("clipboard_set", {sj("コピー")});
  EXPECT_EQ(clipboard.text(), sj("コピー"));
  EXPECT_EQ(callString("clipboard_get$"), sj("コピー"));
  clipboard.setText(std::string(2031, 'x') + sj("あ"));
  // The text has 2031 + 2 = 2033 bytes. A cut at 2032 would split the double-byte character, so it
  // is left out whole.
  EXPECT_EQ(callString("clipboard_get$"), std::string(2031, 'x'));
  clipboard.setText(std::string(2040, 'y'));
  EXPECT_EQ(callString("clipboard_get$"), std::string(2032, 'y'));
}

TEST_F(SystemTest, RegistryValuesAreText) {
  registryValues["Volume"] = "  75";
  // The int read skips the leading blanks, while the text read below returns them.
  EXPECT_EQ(callInt("reg_read", {std::string("Volume")}), 75);
  // The second argument is the default for a missing value; without it the int form gives 0.
  EXPECT_EQ(callInt("reg_read", {std::string("Missing"), 9}), 9);
  EXPECT_EQ(callInt("reg_read", {std::string("Missing")}), 0);
  EXPECT_EQ(callString("reg_read$", {std::string("Volume")}), "  75");
  EXPECT_EQ(callString("reg_read$", {std::string("Missing"), sj("既定")}), sj("既定"));
  call("reg_write", {std::string("Count"), -3});
  call("reg_write$", {std::string("Name"), sj("名前")});
  EXPECT_EQ(registryValues["Count"], "-3");
  EXPECT_EQ(registryValues["Name"], sj("名前"));
  // Writing other names applies no full screen fit.
  EXPECT_TRUE(events.empty());
}

TEST_F(SystemTest, WritingFullScreenFitAppliesIt) {
  call("reg_write", {std::string("FullScreenFit"), 2});
  // The built-in recognises the name in any case and converts the text "4" to the number it
  // applies.
  call("reg_write$", {std::string("fullscreenfit"), std::string("4")});
  EXPECT_EQ(events, (std::vector<std::string>{"fit 2", "fit 4"}));
  // The fake registry keeps the two spellings as separate keys, so the second write did not
  // replace this value.
  EXPECT_EQ(registryValues["FullScreenFit"], "2");
}

TEST_F(SystemTest, DateTimeModeAndLocale) {
  // Both texts come from fixedTime(); the year is cut to two digits and the time is padded with
  // zeros.
  EXPECT_EQ(callString("strdate$"), "26/12/31");
  EXPECT_EQ(callString("strtime$"), "05:07:09");
  EXPECT_EQ(callInt("is_development"), 1);
  EXPECT_EQ(callInt("get_system_lcid"), 0x0411);
}

TEST_F(SystemTest, OpenUrlAlwaysOpensAWebAddress) {
  EXPECT_EQ(callInt("open_url", {std::string("example.com/a?b=1")}), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"leave full screen", "open http://example.com/a?b=1"}));
}

TEST(LocaleId, WindowsIdentifiersOfLocaleNames) {
  struct Case {
    const char* name;
    int id;
  };
  // The encoding after the dot is ignored and a bare language is enough. de_AT gets the general
  // German identifier, while "C" and unknown names fall back to 0x0409.
  const Case cases[] = {{"ja_JP.UTF-8", 0x0411}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"zh_CN", 0x0804},
                        {"ja", 0x0411},          {"de_AT", 0x0407}, {"C", 0x0409},     {"xx_YY@euro", 0x0409}};
  for (const Case& c : cases) EXPECT_EQ(platform::localeIdOf(c.name), c.id) << c.name;
}

TEST(WebAddress, OnlyWebSchemesAreOpened) {
  EXPECT_FALSE(platform::openWebAddress("file:///etc/passwd"));
  // The scheme is accepted, but no host follows it, so the address is refused.
  EXPECT_FALSE(platform::openWebAddress("http://"));
  EXPECT_FALSE(platform::openWebAddress("javascript:alert(1)"));
}

}  // namespace
}  // namespace sorven::vm::testing

namespace sorven::vm::testing {
namespace {

class TableTest : public MachineTest {};

TEST_F(TableTest, EveryBuiltinGivesOneResultEvenWithoutArguments) {
  desktop = folder.string();
  // file_create gets a path in the test folder, so the call without a name still has a place to
  // write.
  dialogs.saveAnswer = (folder / "x.txt").string();
  start();
  // The full set of names. Adding, removing or renaming a built-in means changing this list too.
  const std::set<std::string> expected = {
      "abs", "max", "min", "rand", "frand%", "sin%", "cos%", "tan%", "atoi", "itoa$", "chr$", "strlen",
      "strleft$", "strright$", "strmid$", "strstr", "strcmp", "stricmp", "strmatch", "strlwr$", "strupr$",
      "strsplit$", "strcount", "strhash", "strdate$", "strtime$", "file_open", "file_create", "file_read",
      "file_read$", "file_read_line$", "file_gets$", "file_puts", "file_close", "clipboard_set",
      "clipboard_get$", "reg_read", "reg_read$", "reg_write", "reg_write$", "is_development",
      "get_system_lcid", "open_url", "debugout", "debugout_dialog", "dialog_input$", "dialog_ok",
      "dialog_okcancel", "dialog_yesno", "dialog_retrycancel", "dialog_ask_ok", "dialog_ask_okcancel",
      "dialog_ask_yesno", "dialog_ask_retrycancel", "dialog_warning_ok", "dialog_warning_okcancel",
      "dialog_warning_yesno", "dialog_warning_retrycancel", "dialog_error_ok", "dialog_error_okcancel",
      "dialog_error_yesno", "dialog_error_retrycancel"};
  std::set<std::string> registered;
  for (const BuiltinDeclaration& declaration : MachineBuiltins::section().builtins) {
    std::string name(declaration.name);
    registered.insert(name);
    // Missing arguments read as 0 or empty. The fake text dialog counts as cancelled here, and
    // dialog_input$ must still give a string.
    Result result = call(name);
    // The suffix of the name tells the result's type; reg_write$ names the type it writes and
    // gives the int 0 like every built-in without a result.
    if (name == "reg_write$") EXPECT_EQ(result, Result(0)) << name;
    else if (name.back() == '$') EXPECT_TRUE(std::holds_alternative<std::string>(result)) << name;
    else if (name.back() == '%') EXPECT_TRUE(std::holds_alternative<float>(result)) << name;
    else EXPECT_TRUE(std::holds_alternative<int32_t>(result)) << name;
  }
  // Comparing whole sets catches a name missing from the table as well as one the list does not
  // know.
  EXPECT_EQ(registered, expected);
}

}  // namespace
}  // namespace sorven::vm::testing
