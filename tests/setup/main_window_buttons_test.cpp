// The engineer's windows behind the main window's buttons, as the program wires them: start-up,
// the buttons "参数设置", "端口设置" and "颜色序列", the windows' saves reaching the virtual
// printer, the review of each save, the waveform button, and the title after the colour dialog's
// failed read.
#include <gtest/gtest.h>

#include "main_window/main_window_fixture.h"
#include "params/param_messages.h"
#include "resources/templates/colour_sequence_dialog.h"
#include "resources/templates/driver_io_dialog.h"
#include "resources/templates/machine_setup_dialog.h"
#include "resources/templates/password_dialog.h"
#include "resources/templates/save_changes_dialog.h"
#include "setup/password_dialog.h"

namespace velmora::testing {
namespace {

using MainWindowButtons = MainWindowTest;

// Copies the printer's raw bytes into a PrinterParameters to use its named accessors. The result
// is a snapshot, so the test calls this again after each save.
PrinterParameters Block(const vprinter::ParameterBlock& b) {
  PrinterParameters p;
  std::memcpy(p.raw, b.data(), b.size());
  return p;
}

// Queues the answer for one review. A test calls it once for each save that changes something,
// before the click that leads to the save.
void ConfirmReview(ui::ScriptedDialogHost& host) {
  host.Queue(save_changes_ids::kTemplate, [](ui::Dialog& review) { review.Click(ui::kResultOk); });
}

// Modal windows run inside the click that opens them, so every script is queued before the main
// window's button is pressed. Each block then reads the printer's own block, not the program's, to
// show that the save arrived.
TEST_F(MainWindowButtons, EachButtonOpensItsWindowAndTheSavesReachThePrinter) {
  Start([&](MainDialog& d) {
    // Worked out inside Start, once the program holds the block that the prompt will derive its
    // code from.
    const std::string code = AccessCode(CurrentParameters());
    // Adding one guarantees a change, since a save without changes opens no review and would leave
    // the queued answer unused. At 255 the cast wraps to 0, which still differs.
    const uint8_t wipeDelay = static_cast<uint8_t>(CurrentParameters().wipeDelay() + 1);
    dialogs_.Queue(password_ids::kTemplate, [&](ui::Dialog& p) {
      p.Type(password_ids::kCode, code);
      p.Click(ui::kResultOk);
    });
    dialogs_.Queue(machine_setup_ids::kTemplate, [&](ui::Dialog& form) {
      // The waveform window opens before Save is pressed, which is why 172 comes before the first
      // 900 in the list checked at the end.
      form.Click(machine_setup_ids::kWaveform);
      form.Type(1264, std::to_string(wipeDelay));
      form.Click(machine_setup_ids::kSave);
    });
    ConfirmReview(dialogs_);
    ASSERT_TRUE(d.Click(main_dialog::kEngineer));
    EXPECT_EQ(Block(printer_.Parameters()).wipeDelay(), wipeDelay);

    dialogs_.Queue(driver_io_ids::kTemplate, [](ui::Dialog& io) {
      io.Click(driver_io_ids::kFunctionBox[6]);
      io.Choose(driver_io_ids::kOutputList[6], 19);
      io.Click(driver_io_ids::kSave);
      io.Click(driver_io_ids::kBack);
    });
    ConfirmReview(dialogs_);
    ASSERT_TRUE(d.Click(main_dialog::kDriverSetup));
    EXPECT_EQ(Block(printer_.Parameters()).driverIo(6), 19);

    dialogs_.Queue(colour_sequence_ids::kTemplate, [](ui::Dialog& colours) {
      // List 2 of head A is channel index 2 of head 0, hence channelColour(0, 2) below.
      colours.Choose(colour_sequence_ids::kHeadAList[2], 4);
      colours.Click(colour_sequence_ids::kSave);
      colours.Click(colour_sequence_ids::kBack);
    });
    ConfirmReview(dialogs_);
    ASSERT_TRUE(d.Click(main_dialog::kSeriesColor));
    EXPECT_EQ(Block(printer_.Parameters()).channelColour(0, 2), 4);
  });
  // Prompt, set-up form, waveform window and review come from the first button; the other two
  // buttons each add their window and its review.
  EXPECT_EQ(dialogs_.Opened(), (std::vector<int>{166, 173, 172, 900, 120, 900, 130, 900}));
  EXPECT_EQ(dialogs_.Pending(), 0u);
  EXPECT_TRUE(printer_.Violations().empty());
}

// Two saves run in one opening of the dialog, the first with the cable out. Only one review answer
// is queued, because the failed save stops at its read and never gets as far as a review.
TEST_F(MainWindowButtons, TheColourDialogsFailedReadShowsInTheTitle) {
  std::string titleAfter;
  Start([&](MainDialog& d) {
    const std::string connectedTitle = d.Title();
    dialogs_.Queue(colour_sequence_ids::kTemplate, [&](ui::Dialog& colours) {
      colours.Choose(colour_sequence_ids::kHeadAList[0], 4);
      cable_.SetPresent(false);
      colours.Click(colour_sequence_ids::kSave);
      // Taken inside the script, because the second save has already restored the title by the
      // time the outer click returns.
      titleAfter = d.Title();
      cable_.SetPresent(true);
      colours.Click(colour_sequence_ids::kSave);
      colours.Click(colour_sequence_ids::kBack);
    });
    ConfirmReview(dialogs_);
    ASSERT_TRUE(d.Click(main_dialog::kSeriesColor));
    EXPECT_EQ(d.Title(), connectedTitle) << "the save after the cable came back reconnects";
  });
  EXPECT_EQ(titleAfter, "Velmora Tool 3200 V103(10)_CW - Printer link fail");
  // One box for each save, in order: the failed read, then the success.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{ParamMessageText(ParamMessage::SnapFail, false),
                                                  "Parameter save successful!"}));
}

}  // namespace
}  // namespace velmora::testing
