// The Print button of every wizard page: the page's values reach the calibration printer, the
// print runs on a worker thread, and meanwhile the page stays open, shows that it prints and
// takes no input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "page_runner.h"
#include "resources/templates/wizard_ids.h"

namespace velmora::calibration::test {
namespace {

using namespace wizard_ids;

// Gives the pages a block, a last resolution and a fine slot whose values differ by index, so that
// a print call shows which index the page used.
class WizardPrint : public CalibrationFixture {
 protected:
  void SetUp() override {
    CalibrationFixture::SetUp();
    ParameterBlock block = TwoHeadBlock();
    // Three arrays by resolution index: 41 on for the bidirectional value, 50 on for the forward
    // gap, 59 on for the reverse gap. Index 2 therefore prints 12, 22 and 32.
    for (size_t r = 0; r < 4; ++r) {
      block[41 + r] = static_cast<uint8_t>(10 + r);
      block[50 + r] = static_cast<uint8_t>(20 + r);
      block[59 + r] = static_cast<uint8_t>(30 + r);
    }
    // The vertical gap by pass index, five entries: index 0 prints 40.
    for (size_t p = 0; p < 5; ++p) block[45 + p] = static_cast<uint8_t>(40 + p);
    block[76] = 0x85;  // fine value -5 at pass index 2
    StartWith(block);
    // Pages 143 and 154 start from this index, which is why the comprehensive print expects
    // resolution 1 while the file itself stands at index 2.
    ASSERT_TRUE(StoreLastResolution(300, 900));  // index 1
    // Slot 2 holds 3, the fine value that page 157 prints at resolution index 2.
    ASSERT_TRUE(SetBidirFineSlot(2, 3));
  }
};

// The edit runs on the open page before Print is pressed. The thread in `expected` stays empty,
// because comparing two PrintCalls looks at kind and values and ignores the thread.
struct PrintCase {
  int page;
  std::function<void(WizardPage&)> edit;
  PrintCall expected;
};

TEST_F(WizardPrint, EachPagePrintsItsValuesOnAWorkerWhileThePageWaits) {
  // The file is at 360 x 1200: resolution index 2, Y index 2.
  const std::vector<PrintCase> cases = {
      {153, [](WizardPage&) {}, {"nozzle", {1, 1}, {}}},
      {153, [](WizardPage& d) { d.Click(kHeadBBox); }, {"nozzle", {1, 0}, {}}},
      {135, [](WizardPage& d) { d.Click(kHeadABox); }, {"nozzle", {0, 1}, {}}},
      {139, [](WizardPage&) {}, {"verticality", {1, 0, 0}, {}}},
      {139, [](WizardPage& d) { d.Click(kRightToLeft); }, {"verticality", {1, 0, 1}, {}}},
      {144, [](WizardPage&) {}, {"vertical axis", {2, 1000, -5}, {}}},
      {144,
       [](WizardPage& d) {
         // The list comes first: choosing an entry reloads the fine field, so a value typed before
         // it would be lost.
         d.Choose(kPassList, 4);
         d.Type(kStepField, "12345678");  // seven characters are read
         d.Type(kFineField, "-120");
       },
       {"vertical axis", {4, 1234567, -120}, {}}},
      {144, [](WizardPage& d) { d.Type(kStepField, "abc"); }, {"vertical axis", {2, 0, -5}, {}}},
      {143,
       [](WizardPage& d) {
         d.Choose(kResolutionList, 3);
         // Above the spin range of 0 to 200, yet it reaches the printer as 300: printing neither
         // clamps the value nor cuts it to a byte.
         d.Type(kBidirValue, "300");
         d.Type(kBidirFine, "4");
       },
       {"bidir one head", {3, 300, 4}, {}}},
      {157, [](WizardPage&) {}, {"bidir two heads", {2, 12, 3}, {}}},
      {145, [](WizardPage&) {}, {"horizontal gap", {2, 22, 32, 0}, {}}},
      {145,
       [](WizardPage& d) {
         // Selects direction 1 and makes the reverse field editable. The forward value 22 is still
         // passed along.
         d.Click(kHeadBBox);
         d.Type(kGapReverse, "40");
       },
       {"horizontal gap", {2, 22, 40, 1}, {}}},
      {146, [](WizardPage& d) { d.Choose(kPassList, 0); }, {"vertical gap", {0, 40}, {}}},
      {154, [](WizardPage&) {}, {"comprehensive", {1, 2}, {}}},
      {154, [](WizardPage& d) { d.Choose(kPassList, 3); }, {"comprehensive", {1, 3}, {}}},
  };
  // The recorder keeps its calls over the whole table, so the wait and the size check need the
  // running total.
  size_t calls = 0;
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page << " " << c.expected.kind);
    RunPage(*this, c.page, [&](WizardPage& d) {
      c.edit(d);
      // Taken before the print, to prove later that the page restores the earlier state instead of
      // enabling everything. HasControl comes first because not every page has a Save button.
      const bool saveEnabled = d.HasControl(kSave) && d.Enabled(kSave);
      const bool reverseField = c.page == 145 && d.Enabled(kGapReverse);
      // Must come before the click; otherwise the print could finish before the checks of the
      // running state.
      recorder_.Hold();
      ASSERT_TRUE(d.Click(kPrint));
      // Returns once the worker is inside the printer call, where it stays until Release.
      ASSERT_TRUE(recorder_.WaitForCalls(calls + 1));

      // The print is running: the page shows it and takes no input.
      EXPECT_TRUE(d.Printing());
      EXPECT_EQ(d.Text(kPrintingStatus), "Printing…");
      EXPECT_FALSE(d.Enabled(kPrint));
      EXPECT_FALSE(d.Enabled(kNext));
      EXPECT_FALSE(d.Enabled(kBack));
      EXPECT_FALSE(d.Click(kPrint));
      EXPECT_FALSE(d.Click(kNext));
      d.RequestClose();
      EXPECT_FALSE(d.HasEnded()) << "the page stays open while it prints";

      // Release has to precede WaitForPrint: the worker sits in the held call, so waiting first
      // would not end.
      recorder_.Release();
      d.WaitForPrint();
      EXPECT_FALSE(d.Printing());
      EXPECT_EQ(d.Text(kPrintingStatus), "");
      EXPECT_TRUE(d.Enabled(kPrint));
      EXPECT_TRUE(d.Enabled(kNext));
      EXPECT_EQ(d.Enabled(kBack), c.page != 135 && c.page != 153);
      if (d.HasControl(kSave)) {
        EXPECT_EQ(d.Enabled(kSave), saveEnabled);
      }
      if (c.page == 145) {
        EXPECT_EQ(d.Enabled(kGapReverse), reverseField) << "a field off before stays off";
      }
      EXPECT_TRUE(d.LastPrintResult());
      d.End(ui::kResultCancel);
    });
    ++calls;
    const std::vector<PrintCall> recorded = recorder_.Calls();
    ASSERT_EQ(recorded.size(), calls);
    // The comparison leaves out the thread, which the next line checks by itself.
    EXPECT_EQ(recorded.back(), c.expected);
    EXPECT_NE(recorded.back().thread, std::this_thread::get_id()) << "printed on a worker";
  }
  EXPECT_TRUE(ui_.Messages().empty()) << "a print that succeeds shows nothing";
}

TEST_F(WizardPrint, APageClosedWhilePrintingWaitsForItsPrint) {
  // The host ends the page while the print still runs (the script returns); the page waits for
  // the print before it goes.
  std::thread releaser;
  RunPage(*this, 146, [&](WizardPage& d) {
    recorder_.Hold();
    ASSERT_TRUE(d.Click(kPrint));
    ASSERT_TRUE(recorder_.WaitForCalls(1));
    // Released from another thread, so that the script can return and the page can start to go
    // while its print may still be held.
    releaser = std::thread([this] { recorder_.Release(); });
  });
  // Read before the join, right after RunPage returned: a page that did not wait could leave the
  // count at 0.
  EXPECT_EQ(recorder_.Finished(), 1u) << "the page was gone before its print ended";
  releaser.join();
  EXPECT_EQ(recorder_.Calls().size(), 1u);
}

TEST_F(WizardPrint, AFailedPrintLeavesThePageOpenAndUsable) {
  // Makes the printer call return false, which the page passes on through LastPrintResult.
  recorder_.SetResult(false);
  RunPage(*this, 139, [&](WizardPage& d) {
    ASSERT_TRUE(d.Click(kPrint));
    d.WaitForPrint();
    EXPECT_FALSE(d.LastPrintResult());
    EXPECT_FALSE(d.HasEnded());
    EXPECT_TRUE(d.Enabled(kPrint));
    EXPECT_TRUE(d.Click(kPrint)) << "a second print can start";
    d.WaitForPrint();
    d.End(ui::kResultCancel);
  });
  EXPECT_EQ(recorder_.Calls().size(), 2u);
  EXPECT_TRUE(ui_.Messages().empty()) << "the print reports its own failures";
}

TEST_F(WizardPrint, ThePrintingStatusIsInTheInterfaceLanguage) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  RunPage(*this, 154, [&](WizardPage& d) {
    // Holding the print keeps the status text on the page long enough to be read; it is cleared
    // when the print ends.
    recorder_.Hold();
    ASSERT_TRUE(d.Click(kPrint));
    ASSERT_TRUE(recorder_.WaitForCalls(1));
    EXPECT_EQ(d.Text(kPrintingStatus), "打印中…");
    recorder_.Release();
    d.WaitForPrint();
    d.End(ui::kResultCancel);
  });
}

}  // namespace
}  // namespace velmora::calibration::test
