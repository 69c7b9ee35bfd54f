// The access code in front of the set-up form.
#include "setup/password_dialog.h"

#include <gtest/gtest.h>

#include "pipeline/print_job.h"
#include "resources/templates/password_dialog.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

using PasswordDialogTest = SetupFixture;
using namespace password_ids;

// The code is two upper-case hex digits followed by the serial as five decimal digits with leading
// zeros. For 0x12AB and 42 the high byte 0x12 is dropped, giving "AB" and "00042". A 16-bit serial
// has at most five digits, so the code is always seven characters long.
TEST(AccessCode, IsTheMachineCodeLowByteInHexThenTheBoardNumber) {
  struct Case {
    uint16_t machineCode;
    uint16_t serial;
    const char* code;
  };
  const Case cases[] = {
      {0x12AB, 42, "AB00042"}, {0x0005, 0, "0500000"}, {0xFF0C, 65535, "0C65535"}};
  for (const Case& c : cases) {
    PrinterParameters p{};
    p.setMachineCode(c.machineCode);
    p.setMainBoardSerial(c.serial);
    EXPECT_EQ(AccessCode(p), c.code);
  }
}

TEST_F(PasswordDialogTest, TheRightCodeInAnyCaseOpensTheSetUpFormOverTheMainWindow) {
  StartWith(ConsistentBlock());  // code "AB00042"
  // The box is read as seven characters: what follows them is not looked at.
  for (const char* typed : {"AB00042", "ab00042", "aB00042", "ab00042 and more"}) {
    SCOPED_TRACE(typed);
    // A new host for each pass takes over from the fixture's, so the list of opened windows starts
    // empty for every typed code.
    ui::ScriptedDialogHost host;
    bool setupShown = false;
    host.Queue(kTemplate, [&](ui::Dialog& d) {
      EXPECT_TRUE(d.Enabled(kCode));
      EXPECT_TRUE(d.Type(kCode, typed));
      EXPECT_TRUE(d.Click(ui::kResultOk));
      // Already true here because the set-up form runs to its end inside the click on OK.
      EXPECT_TRUE(setupShown);
      EXPECT_TRUE(d.HasEnded()) << "the prompt closes once the set-up form has closed";
    });
    host.Queue(173, [&](ui::Dialog& setup) {
      setupShown = true;
      EXPECT_EQ(setup.Text(1261), "6") << "the form shows the held block";
      setup.RequestClose();
    });
    // This is the prompt's own result; closing the set-up form without saving does not turn it
    // into a cancel.
    EXPECT_EQ(OpenPasswordThenSetup(mainWindow_), ui::kResultOk);
    EXPECT_EQ(host.Opened(), (std::vector<int>{kTemplate, 173}));
    EXPECT_EQ(ui_.MessageCount(), 0u);
  }
}

// The fixture zeroes the held block, so the code rests on the two values set here: 0x0031 gives
// "31" and serial 7 gives "00007". The channel refuses every command, so a prompt that needed a
// printer read could not accept the code.
TEST_F(PasswordDialogTest, TheCodeComesFromTheHeldBlockWithoutAPrinterRead) {
  // Nothing read from the printer yet: the program's block is what it holds.
  Held().setMachineCode(0x0031);
  Held().setMainBoardSerial(7);
  // Declared before the scope that installs it, so it is destroyed after that scope has ended.
  NoPrinter noPrinter;
  ScopedParamChannel none(noPrinter);
  PasswordDialog d(Held(), CurrentJob(), &mainWindow_);
  d.Init();
  // The form ends with a cancel, and the prompt must close all the same.
  host_.Queue(173, [](ui::Dialog& setup) { setup.End(ui::kResultCancel); });
  ASSERT_TRUE(d.Type(kCode, "3100007"));
  ASSERT_TRUE(d.Click(ui::kResultOk));
  EXPECT_EQ(host_.Opened(), std::vector<int>{173});
  EXPECT_TRUE(d.HasEnded());
}

// The dialog is built directly instead of through OpenPasswordThenSetup, so that the count and the
// ended state can be read between tries.
TEST_F(PasswordDialogTest, WrongCodesAreCountedAndTheThirdClosesThePrompt) {
  StartWith(ConsistentBlock());
  PasswordDialog d(Held(), CurrentJob(), &mainWindow_);
  d.Init();
  // Too short, one digit off, empty: each a wrong try.
  const char* wrong[] = {"AB0004", "AB00043", ""};
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(d.HasEnded()) << "try " << i + 1;
    d.Type(kCode, wrong[i]);
    ASSERT_TRUE(d.Click(ui::kResultOk));
    EXPECT_EQ(d.WrongTries(), i + 1);
  }
  EXPECT_TRUE(d.HasEnded());
  // The third wrong try ends with the same result as a right code, so the empty list of opened
  // windows is what shows that the form stayed shut.
  EXPECT_EQ(d.Result(), ui::kResultOk);
  EXPECT_TRUE(host_.Opened().empty()) << "no wrong code opens the form";
  const std::vector<std::string> expected = {"第1次密码输入错误,共有3次输入机会",
                                             "第2次密码输入错误,共有3次输入机会",
                                             "第3次密码输入错误,共有3次输入机会"};
  EXPECT_EQ(BoxTexts(), expected) << "the same Chinese text on an English interface";
  for (const auto& m : ui_.Messages()) {
    EXPECT_EQ(m.caption, "TIP");
    EXPECT_EQ(m.icon, ui::Icon::Information);
    EXPECT_EQ(m.owner, static_cast<const ui::Dialog*>(&d));
  }
}

// Two wrong tries per opening stay below the limit of three. If the count outlived the dialog, the
// first try of the second opening would be the third and would close the prompt.
TEST_F(PasswordDialogTest, EachOpeningStartsTheCountAgain) {
  StartWith(ConsistentBlock());
  for (int opening = 0; opening < 2; ++opening) {
    host_.Queue(kTemplate, [](ui::Dialog& d) {
      d.Type(kCode, "000");
      d.Click(ui::kResultOk);
      // Wrong again whether or not the box still holds "000", as an empty code is refused too.
      d.Click(ui::kResultOk);
      EXPECT_FALSE(d.HasEnded());
      d.Click(ui::kResultCancel);
    });
    EXPECT_EQ(OpenPasswordThenSetup(mainWindow_), ui::kResultCancel);
  }
  const std::vector<std::string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 4u);
  // Two boxes come from each opening, so index 2 is the first box of the second one and has to say
  // try 1 again.
  EXPECT_EQ(texts[2], "第1次密码输入错误,共有3次输入机会");
}

// The captions are checked without calling Init, so they must be in place once the constructor
// returns. The title is the same in both languages.
TEST_F(PasswordDialogTest, CaptionsFollowTheInterfaceLanguage) {
  {
    PasswordDialog d(Held(), CurrentJob(), nullptr);
    EXPECT_EQ(d.Title(), "Password input");
    EXPECT_EQ(d.Text(kPrompt), "Input password:");
    EXPECT_EQ(d.Text(ui::kResultOk), "OK:");
    EXPECT_EQ(d.Text(ui::kResultCancel), "Cancel");
  }
  // Set before the second dialog is built, because its captions are chosen during construction.
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  PasswordDialog d(Held(), CurrentJob(), nullptr);
  EXPECT_EQ(d.Title(), "Password input");
  EXPECT_EQ(d.Text(kPrompt), "参数设置密码输入:");
  EXPECT_EQ(d.Text(ui::kResultOk), "确认");
  EXPECT_EQ(d.Text(ui::kResultCancel), "取消");
}

}  // namespace
}  // namespace velmora::setup_test
