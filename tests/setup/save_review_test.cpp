// The review of a save: the list of changes, and that confirming sends exactly what the save
// without review sends while going back sends nothing.
#include "setup/save_review.h"

#include <gtest/gtest.h>

#include <functional>

#include "pipeline/print_job.h"
#include "resources/templates/colour_sequence_dialog.h"
#include "resources/templates/driver_io_dialog.h"
#include "resources/templates/machine_setup_dialog.h"
#include "resources/templates/save_changes_dialog.h"
#include "setup/colour_sequence_dialog.h"
#include "setup/driver_io_dialog.h"
#include "setup/machine_setup_dialog.h"
#include "setup/parameter_changes.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

// Both blocks start zeroed, so only the listed offsets differ. Fields of several bytes are
// little-endian and give one line: 0xB0 and 0x04 make 176 + 4 * 256 = 1200, and a 1 in the top
// byte of carriageTravel makes 16777216. Flags and masks print in hex, other values in decimal,
// and an offset without a field name prints as "byte N".
TEST(DescribeParameterChanges, NamesEachChangedFieldWithItsOldAndNewValue) {
  struct Case {
    std::vector<std::pair<size_t, uint8_t>> changes;  // offset, new byte
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {}},
      {{{104, 5}}, {"suctionLevel: 0 \u2192 5"}},
      {{{236, 0x10}}, {"panelFlags: 0x00 \u2192 0x10"}},
      {{{226, 0xB0}, {227, 0x04}}, {"cleanArea: 0 \u2192 1200"}},  // one line for both bytes
      {{{227, 0x01}}, {"cleanArea: 0 \u2192 256"}},
      {{{238, 0x03}, {239, 0x02}}, {"driverIoMask: 0x0000 \u2192 0x0203"}},
      {{{9, 3}, {24, 4}}, {"channelColour A N1: 0 \u2192 3", "channelColour B N8: 0 \u2192 4"}},
      {{{161, 0x85}}, {"driverIo[5]: 0 \u2192 133"}},
      {{{86, 7}, {251, 1}}, {"byte 86: 0 \u2192 7", "byte 251: 0 \u2192 1"}},
      {{{0, 1}, {195, 1}}, {"mainBoardVersion: 0 \u2192 1", "carriageTravel: 0 \u2192 16777216"}},
  };
  for (const Case& c : cases) {
    uint8_t before[kParameterBlockBytes] = {};
    uint8_t after[kParameterBlockBytes] = {};
    for (const auto& [offset, value] : c.changes) after[offset] = value;
    EXPECT_EQ(DescribeParameterChanges(before, after), c.lines);
  }
}

// The cases above all start from zero, so they would not notice an old value that was always
// printed as 0.
TEST(DescribeParameterChanges, ShowsTheOldValueToo) {
  uint8_t before[kParameterBlockBytes] = {};
  uint8_t after[kParameterBlockBytes] = {};
  before[219] = 35;
  after[219] = 20;
  EXPECT_EQ(DescribeParameterChanges(before, after),
            std::vector<std::string>{"whiteInkRate: 35 \u2192 20"});
}

// A window opened over `owner` with two changes made and its Save pressed.
struct Window {
  const char* name;
  // Builds the window, edits it, presses Save and destroys it again. A review therefore opens and
  // closes inside this call, and its answer must be queued beforehand.
  std::function<void(SetupFixture&, ui::Dialog& owner)> run;
};

// The base fixture's constructor turns the review off and runs first, so this constructor can turn
// it on again. The base destructor leaves it on for whatever runs next.
class SaveReviewTest : public SetupFixture {
 protected:
  SaveReviewTest() { SetReviewChangesBeforeSave(true); }

  // Runs `window` with the review answered by `button` (kResultOk or kResultCancel); returns the
  // lines the review listed.
  std::vector<std::string> RunReviewed(const Window& window, int button) {
    // Filled by the script while the window runs. If no review opens it stays empty, which the
    // callers notice by checking its size or contents.
    std::vector<std::string> listed;
    host_.Queue(save_changes_ids::kTemplate, [&](ui::Dialog& review) {
      // The cast relies on this template id being opened only as a SaveChangesDialog.
      listed = static_cast<SaveChangesDialog&>(review).Changes();
      // The shown text must begin with the first change; at(0) throws if the review opened with an
      // empty list.
      EXPECT_EQ(review.Text(save_changes_ids::kChanges).find(listed.at(0)), 0u);
      review.Click(button);
    });
    window.run(*this, mainWindow_);
    return listed;
  }
};

// The three windows, each changing two fields.
const Window kWindows[] = {
    {"set-up",
     [](SetupFixture&, ui::Dialog& owner) {
       MachineSetupDialog d(CurrentParameters(), CurrentJob(), &owner);
       d.Init();
       d.Type(1264, "77");
       // Toggles bit 0x08 of the panel flags, which takes ConsistentBlock's 0x02 to 0x0A.
       d.Click(1402);
       d.Click(machine_setup_ids::kSave);
     }},
    {"driver IO",
     [](SetupFixture&, ui::Dialog&) {
       DriverIoDialog d(CurrentParameters(), CurrentJob());
       d.Init();
       d.Click(driver_io_ids::kFunctionBox[1]);
       d.Choose(driver_io_ids::kOutputList[1], 14);
       d.Click(driver_io_ids::kFunctionBox[2]);
       d.Choose(driver_io_ids::kOutputList[2], 15);
       d.Click(driver_io_ids::kSave);
     }},
    {"colour sequence",
     [](SetupFixture&, ui::Dialog&) {
       ColourSequenceDialog d(CurrentParameters(), CurrentJob());
       d.Init();
       // Indexes 0 and 7 are the first and last channels of head A, listed as N1 and N8.
       d.Choose(colour_sequence_ids::kHeadAList[0], 4);
       d.Choose(colour_sequence_ids::kHeadAList[7], 2);
       d.Click(colour_sequence_ids::kSave);
     }},
};

// Each window makes the same edits twice from the same starting block, first without the review
// and then with it confirmed. The printer's blocks must match byte for byte.
TEST_F(SaveReviewTest, ConfirmingSendsWhatTheSaveWithoutReviewSends) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    // Without review: the reference.
    SetReviewChangesBeforeSave(false);
    StartWith(ConsistentBlock());
    w.run(*this, mainWindow_);
    const ParameterBlock reference = printer_.Parameters();
    // Read after the reference save, so the reviewed save must add exactly one commit. Resetting
    // the block in between must not count as one.
    const uint32_t commits = printer_.Commits();
    // Without a real change in the reference, the comparison below would hold even if neither save
    // sent anything.
    ASSERT_NE(ChangedOffsets(ConsistentBlock()).size(), 0u);

    SetReviewChangesBeforeSave(true);
    // Puts the printer and the held block back to the start; otherwise the second run would find
    // its edits already stored and have nothing to review.
    StartWith(ConsistentBlock());
    const std::vector<std::string> listed = RunReviewed(w, ui::kResultOk);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(printer_.Parameters(), reference);
    EXPECT_EQ(printer_.Commits(), commits + 1);
  }
  EXPECT_EQ(host_.Pending(), 0u);
}

TEST_F(SaveReviewTest, TheSetUpReviewListsTheFieldsWithOldAndNewValues) {
  StartWith(ConsistentBlock());
  // Index 0 is the set-up window, so this test depends on the order of kWindows.
  const std::vector<std::string> listed = RunReviewed(kWindows[0], ui::kResultOk);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"wipeDelay: 23 \u2192 77", "panelFlags: 0x02 \u2192 0x0A"}));
}

// The windows work on the program's held block, so going back must also undo their edits there.
// Otherwise the next window would start from values that the printer never received.
TEST_F(SaveReviewTest, GoingBackSendsNothingAndLeavesTheHeldBlockAsThePrinterHasIt) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    const ParameterBlock before = ConsistentBlock();
    StartWith(before);
    const uint32_t commits = printer_.Commits();
    ui_.ClearRecords();
    const std::vector<std::string> listed = RunReviewed(w, ui::kResultCancel);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(printer_.Commits(), commits);
    // The commit count alone would miss a write that was sent but never committed.
    EXPECT_TRUE(printer_.StagedWrites().empty());
    EXPECT_TRUE(ChangedOffsets(before).empty());
    EXPECT_EQ(0, std::memcmp(Held().raw, before.data(), kParameterBlockBytes));
    EXPECT_EQ(ui_.MessageCount(), 0u) << "no success box";
  }
}

// ConsistentBlock matters here: an untouched form writes its values back unchanged, so no
// difference arises. No review script is queued, and no commit may follow either.
TEST_F(SaveReviewTest, ANoChangeSaveOpensNoReview) {
  StartWith(ConsistentBlock());
  MachineSetupDialog d(Held(), CurrentJob(), &mainWindow_);
  d.Init();
  d.Click(machine_setup_ids::kSave);
  EXPECT_TRUE(host_.Opened().empty());
  EXPECT_EQ(printer_.Commits(), 0u);
}

TEST_F(SaveReviewTest, TheReviewFollowsTheInterfaceLanguage) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  // Built after the locale is set. The change lines pass through untranslated, joined by newlines
  // with none at the end; only the buttons follow the language.
  SaveChangesDialog d({"a: 1 \u2192 2", "b: 3 \u2192 4"});
  d.Init();
  EXPECT_EQ(d.Text(save_changes_ids::kChanges), "a: 1 \u2192 2\nb: 3 \u2192 4");
  EXPECT_EQ(d.Text(ui::kResultOk), "保存");
  EXPECT_EQ(d.Text(ui::kResultCancel), "返回");
  d.RequestClose();
  EXPECT_EQ(d.Result(), ui::kResultCancel) << "closing the window goes back";
}

}  // namespace
}  // namespace velmora::setup_test
