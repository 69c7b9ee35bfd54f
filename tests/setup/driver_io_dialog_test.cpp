// The driver IO dialog: the output assignments and, in the second mode, the power-detection mask.
#include "setup/driver_io_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "pipeline/print_job.h"
#include "resources/templates/driver_io_dialog.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

using namespace driver_io_ids;

// Checks both modes of the driver IO dialog against the block that reaches the printer. In the
// normal mode a function's box unlocks its output list, and Save writes the assignment bytes of
// the ticked functions. With kPowerDetectDisable ticked the same boxes stand for the bits of the
// mask, and Save writes the mask and leaves the assignments alone. Tests start from Assigned,
// where each function has a different output, so a byte written for the wrong function shows up in
// the comparison.
class DriverIoTest : public SetupFixture {
 protected:
  // The dialog works on the held block, so StartWith has to run first for the lists to show a
  // test's values.
  std::unique_ptr<DriverIoDialog> Open() {
    auto d = std::make_unique<DriverIoDialog>(Held(), CurrentJob());
    d->Init();
    return d;
  }

  // A block with output k + 1 assigned to function k and the given mask.
  static ParameterBlock Assigned(uint16_t mask = 0) {
    ParameterBlock b = ConsistentBlock();
    // Function k has its assignment in byte 156 + k, so function 3 starts with output 4 in byte
    // 159.
    for (int k = 0; k < kFunctionCount; ++k) b[156 + k] = static_cast<uint8_t>(k + 1);
    // The mask is stored low byte first: 0x0203 puts 0x03 in byte 238 and 0x02 in byte 239.
    b[238] = static_cast<uint8_t>(mask);
    b[239] = static_cast<uint8_t>(mask >> 8);
    return b;
  }
};

TEST(DriverOutputNames, AreTheBoardsTwentyTwoOutputsInBothLanguages) {
  const std::vector<std::string> chinese = DriverOutputNames(true);
  const std::vector<std::string> english = DriverOutputNames(false);
  ASSERT_EQ(chinese.size(), 22u);
  ASSERT_EQ(english.size(), 22u);
  // The pairs hold zero-based positions, which are also the output numbers stored in the block.
  const std::pair<int, const char*> someChinese[] = {{0, "前加热"},        {5, "吹风"},
                                                     {9, "放纸"},          {16, "墨盒供电"},
                                                     {17, "吸风(热转印)"}, {21, "清洗泵"}};
  const std::pair<int, const char*> someEnglish[] = {{0, "HeatOut"},    {5, "FanOut"},
                                                     {9, "Unwind"},     {16, "SubInk Power"},
                                                     {17, "Sub fanin"}, {21, "Wiper pump"}};
  for (const auto& [i, name] : someChinese) EXPECT_EQ(chinese[i], name);
  for (const auto& [i, name] : someEnglish) EXPECT_EQ(english[i], name);
}

TEST_F(DriverIoTest, OpensWithEveryListLockedAndTheStoredOutputSelected) {
  ParameterBlock b = Assigned();
  // The list ignores bit 7, so 0x85 selects entry 5. 0x30 is 48 without that bit, past the last
  // entry 21, and selects nothing.
  b[156 + 3] = 0x85;  // Ink B: output 5 with bit 7 set
  b[156 + 4] = 0x30;  // FanIn: output 48, beyond the list
  StartWith(b);
  auto d = Open();
  for (int k = 0; k < kFunctionCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(d->Checked(kFunctionBox[k]));
    EXPECT_FALSE(d->Enabled(kOutputList[k]));
    EXPECT_EQ(d->Items(kOutputList[k]), DriverOutputNames(false));
  }
  EXPECT_EQ(d->Selection(kOutputList[3]), 5);
  EXPECT_EQ(d->Items(kOutputList[3])[5], "FanOut");
  EXPECT_EQ(d->Selection(kOutputList[4]), -1);
  EXPECT_EQ(d->Selection(kOutputList[0]), 1);
  EXPECT_FALSE(d->Checked(kPowerDetectDisable));
  EXPECT_EQ(d->Text(kBack), "Back");
  EXPECT_EQ(d->Text(kSave), "Save");
}

TEST_F(DriverIoTest, ChineseInterfaceListsTheChineseNames) {
  // The language has to be set before Open, because the lists are filled with names when the
  // dialog opens.
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  ParameterBlock b = Assigned();
  b[156 + 3] = 0x85;
  StartWith(b);
  auto d = Open();
  EXPECT_EQ(d->Items(kOutputList[3])[static_cast<size_t>(d->Selection(kOutputList[3]))], "吹风");
  EXPECT_EQ(d->Text(kBack), "返回");
  EXPECT_EQ(d->Text(kSave), "保存");
}

// The second click on the same box locks the list again, and the list of the neighbouring function
// stays locked throughout.
TEST_F(DriverIoTest, AFunctionBoxUnlocksItsList) {
  StartWith(Assigned());
  auto d = Open();
  ASSERT_FALSE(d->Choose(kOutputList[2], 7)) << "a locked list takes no choice";
  ASSERT_TRUE(d->Click(kFunctionBox[2]));
  EXPECT_TRUE(d->Enabled(kOutputList[2]));
  EXPECT_FALSE(d->Enabled(kOutputList[3]));
  ASSERT_TRUE(d->Click(kFunctionBox[2]));
  EXPECT_FALSE(d->Enabled(kOutputList[2]));
}

TEST_F(DriverIoTest, OnlyTickedFunctionsAreSavedAndAsTheWholeByte) {
  ParameterBlock before = Assigned();
  before[156 + 3] = 0x85;
  StartWith(before);
  auto d = Open();
  // Ink B ticked, its entry unchanged: the flag bit goes.
  ASSERT_TRUE(d->Click(kFunctionBox[3]));
  // Wipe ticked and changed to output 21.
  ASSERT_TRUE(d->Click(kFunctionBox[7]));
  ASSERT_TRUE(d->Choose(kOutputList[7], 21));
  // UnWind changed and then unticked again: no effect.
  ASSERT_TRUE(d->Click(kFunctionBox[9]));
  ASSERT_TRUE(d->Choose(kOutputList[9], 12));
  ASSERT_TRUE(d->Click(kFunctionBox[9]));
  ASSERT_TRUE(d->Click(kSave));
  const PrinterParameters p = Stored();
  EXPECT_EQ(p.driverIo(3), 0x05);
  EXPECT_EQ(p.driverIo(7), 21);
  // Function 9 started with output 10 and keeps it, because Save looks at the tick and not at
  // whether the list was changed.
  EXPECT_EQ(p.driverIo(9), 10);
  // 159 is 156 + 3 and 163 is 156 + 7, the two functions that were still ticked at the save.
  EXPECT_EQ(ChangedOffsets(before), (std::vector<size_t>{159, 163}));
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, "Para.save ok");
  EXPECT_EQ(ui_.Messages()[0].caption, "OK");
  EXPECT_EQ(ui_.Messages()[0].owner, static_cast<const ui::Dialog*>(d.get()));
  EXPECT_FALSE(d->HasEnded()) << "the dialog stays open after a save";
}

TEST_F(DriverIoTest, AStoredNumberBeyondTheListIsKept) {
  ParameterBlock before = Assigned();
  before[156 + 4] = 0x30;
  StartWith(before);
  auto d = Open();
  // The function is ticked but its list has no selection, so there is no number to store and the
  // old byte has to survive.
  ASSERT_TRUE(d->Click(kFunctionBox[4]));
  ASSERT_TRUE(d->Click(kSave));
  EXPECT_EQ(Stored().driverIo(4), 0x30);
  EXPECT_EQ(ui_.MessageCount(), 0u) << "nothing changed, nothing shown";
}

TEST_F(DriverIoTest, TheMaskModeTicksTheFunctionsOfTheStoredMask) {
  StartWith(Assigned(0x0203));
  auto d = Open();
  d->Click(kFunctionBox[5]);  // ticked before the mode changes: cleared by it
  ASSERT_TRUE(d->Click(kPowerDetectDisable));
  for (int k = 0; k < kFunctionCount; ++k) {
    SCOPED_TRACE(k);
    // 0x0203 has bits 0, 1 and 9 set, and bit k belongs to function k. The tick on function 5 is
    // replaced, not merged.
    EXPECT_EQ(d->Checked(kFunctionBox[k]), k == 0 || k == 1 || k == 9);  // HeatOut, HeatIn, UnWind
    EXPECT_FALSE(d->Enabled(kOutputList[k]));
  }
  // Leaving the mode clears all the boxes; the tick that function 5 had before the mode was
  // entered does not come back.
  ASSERT_TRUE(d->Click(kPowerDetectDisable));
  for (int k = 0; k < kFunctionCount; ++k) EXPECT_FALSE(d->Checked(kFunctionBox[k]));
}

TEST_F(DriverIoTest, TheMaskModeSavesTheTickedFunctionsAsTheMask) {
  struct Case {
    uint16_t storedMask;
    int untick;  // function unticked after the mode was switched on (-1: none)
    int tick;    // function ticked
    uint16_t saved;
  };
  // Bit 7 is 0x0080, so ticking function 7 turns 0x0203 into 0x0283; bit 9 is 0x0200, so unticking
  // function 9 leaves 0x0003.
  const Case cases[] = {
      {0x0203, -1, 7, 0x0283},
      {0x0203, 9, -1, 0x0003},
      {0xFC03, -1, -1, 0x0003},  // bits 10..15 are always 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedMask);
    const ParameterBlock before = Assigned(c.storedMask);
    StartWith(before);
    auto d = Open();
    ASSERT_TRUE(d->Click(kPowerDetectDisable));
    if (c.untick >= 0) d->Click(kFunctionBox[c.untick]);
    if (c.tick >= 0) {
      d->Click(kFunctionBox[c.tick]);
      // The result of Choose is not asserted: whether or not the list takes the entry, the loop
      // below expects each assignment to be unchanged.
      d->Choose(kOutputList[c.tick], 20);  // the assignments are not saved in this mode
    }
    ASSERT_TRUE(d->Click(kSave));
    EXPECT_EQ(Stored().driverIoMask(), c.saved);
    for (int k = 0; k < kFunctionCount; ++k) EXPECT_EQ(Stored().driverIo(k), k + 1);
  }
}

TEST_F(DriverIoTest, BackAndCloseEndTheDialog) {
  for (bool close : {false, true}) {
    StartWith(Assigned());
    ui::ScriptedDialogHost host;
    // Both ways out are tried with an unsaved edit pending, so a dialog that saved on leaving
    // would show up as a commit.
    host.Queue(kTemplate, [&](ui::Dialog& d) {
      d.Click(kFunctionBox[0]);
      d.Choose(kOutputList[0], 3);
      if (close) {
        d.RequestClose();
      } else {
        d.Click(kBack);
      }
      EXPECT_TRUE(d.HasEnded());
    });
    OpenDriverIoDialog(mainWindow_);
    EXPECT_EQ(host.Opened(), std::vector<int>{kTemplate});
    EXPECT_EQ(printer_.Commits(), 0u);
  }
}

// Unlike the colour sequence dialog, this one gives no message when the printer cannot be read,
// and the held block keeps output 1 for function 0.
TEST_F(DriverIoTest, WithoutAPrinterSaveShowsNothing) {
  StartWith(Assigned());
  auto d = Open();
  d->Click(kFunctionBox[0]);
  d->Choose(kOutputList[0], 3);
  NoPrinter noPrinter;
  ScopedParamChannel none(noPrinter);
  ASSERT_TRUE(d->Click(kSave));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(Held().driverIo(0), 1);
}

}  // namespace
}  // namespace velmora::setup_test
