// The console implementation used by the command-line front ends.
#include "ui/console_ui.h"

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(ConsoleUi, PrintsTheBoxAndAnswersItsDefaultButton) {
  struct Case {
    Buttons buttons;
    Answer answer;
  };
  // The expected answer is the first button of the pair or triple: Yes for YesNo, Retry for
  // RetryCancel. A new button set needs a row here.
  const Case cases[] = {{Buttons::Ok, Answer::Ok},
                        {Buttons::OkCancel, Answer::Ok},
                        {Buttons::YesNo, Answer::Yes},
                        {Buttons::YesNoCancel, Answer::Yes},
                        {Buttons::RetryCancel, Answer::Retry}};
  ConsoleUi console;
  for (const Case& c : cases) {
    MessageBoxRequest r;
    r.caption = "Tip";
    r.text = "Carrier stall";
    r.buttons = c.buttons;
    ::testing::internal::CaptureStderr();
    // The capture is started anew for each case because reading it back also ends it, so the text
    // compared belongs to this one box.
    EXPECT_EQ(console.ShowMessage(r), c.answer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Tip] Carrier stall\n");
  }
}

TEST(ConsoleUi, FileChoosersReturnNothing) {
  ConsoleUi console;
  FileChooserRequest r;
  r.title = "Load";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(console.ChooseOpenFile(r), std::nullopt);
  EXPECT_EQ(console.ChooseSaveFile(r), std::nullopt);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Load"), std::string::npos);
}

TEST(ConsoleUi, IsInstalledUntilAnotherIs) {
  EXPECT_NE(dynamic_cast<ConsoleUi*>(&Ui()), nullptr);
  ConsoleUi other;
  SetUi(&other);
  EXPECT_EQ(&Ui(), &other);
  // Null takes the installed object out and brings a console back. It has to happen before `other`
  // leaves scope, or Ui() would refer to a destroyed object.
  SetUi(nullptr);
  EXPECT_NE(&Ui(), &other);
  EXPECT_NE(dynamic_cast<ConsoleUi*>(&Ui()), nullptr);
}

}  // namespace
}  // namespace velmora::ui
