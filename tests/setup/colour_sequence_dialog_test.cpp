// The colour sequence dialog: the ink of every row of heads A and B.
#include "setup/colour_sequence_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "params/param_messages.h"
#include "pipeline/print_job.h"
#include "resources/templates/colour_sequence_dialog.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

using namespace colour_sequence_ids;

// Checks how the colour sequence dialog turns the eight row bytes of heads A and B into list
// selections and writes edited selections back. A test builds a block with WithHeads, passes it to
// StartWith, opens the dialog over the held block and clicks Save. The result is judged from the
// block stored in the printer, the offsets that differ from the starting block, the message boxes
// and the link reports. StartWith has to come before Open, because the lists show what is held
// when the dialog opens.
class ColourSequenceTest : public SetupFixture {
 protected:
  // The reporter appends to reports_, so a test can tell a save that reported nothing from one
  // that reported true or false.
  ColourSequenceTest() {
    SetConnectionReporter([this](bool connected) { reports_.push_back(connected); });
  }

  // Init is called directly, without a dialog host, so the test owns the dialog and can still
  // inspect it after a save.
  std::unique_ptr<ColourSequenceDialog> Open() {
    auto d = std::make_unique<ColourSequenceDialog>(Held(), CurrentJob());
    d->Init();
    return d;
  }

  // A block with the given heads present and rows of head A and B as given.
  static ParameterBlock WithHeads(uint8_t heads, std::array<uint8_t, 8> a,
                                  std::array<uint8_t, 8> b) {
    ParameterBlock block = ConsistentBlock();
    // The head flags share byte 90 with the bits of 0x03, which stay set whichever heads are
    // chosen.
    block[90] = static_cast<uint8_t>(heads | 0x03);
    for (size_t k = 0; k < 8; ++k) {
      // Row k of head A is byte 9 + k and row k of head B is byte 17 + k, so the last row of head
      // B (k = 7) is byte 24.
      block[9 + k] = a[k];
      block[17 + k] = b[k];
    }
    return block;
  }

  // Gives the selected index of each list in row order, with -1 for a list that has no selection.
  static std::vector<int> Selections(const ui::Dialog& d, const int (&lists)[kRows]) {
    std::vector<int> s;
    for (int id : lists) s.push_back(d.Selection(id));
    return s;
  }

  std::vector<bool> reports_;
};

// Shown for a head whose eight bytes are all 0; a head with some zeros among other codes is shown
// as stored.
const std::vector<int> kDefault = {0, 1, 2, 3, 3, 2, 1, 0};

TEST_F(ColourSequenceTest, AllZeroRowsShowTheDefaultAndAnUntouchedSaveWritesIt) {
  const ParameterBlock before = WithHeads(kHeadA | kHeadB, {}, {3, 0, 1, 2, 2, 1, 0, 3});
  StartWith(before);
  auto d = Open();
  EXPECT_EQ(Selections(*d, kHeadAList), kDefault);
  EXPECT_EQ(Selections(*d, kHeadBList), (std::vector<int>{3, 0, 1, 2, 2, 1, 0, 3}));
  EXPECT_EQ(d->Items(kHeadAList[0]),
            (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", ""}));
  ASSERT_TRUE(d->Click(kSave));
  const PrinterParameters p = Stored();
  for (int k = 0; k < kRows; ++k) EXPECT_EQ(p.channelColour(0, k), kDefault[k]) << k;
  // The default differs from the stored zeros in rows k = 1 to 6, which are bytes 9 + 1 to 9 + 6.
  // Head B was shown as stored, so none of the bytes 17 to 24 appears.
  EXPECT_EQ(ChangedOffsets(before), (std::vector<size_t>{10, 11, 12, 13, 14, 15}))
      << "rows 1 and 8 hold cyan (0) already";
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, "Parameter save successful!");
  EXPECT_EQ(ui_.Messages()[0].caption, "OK");
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Information);
  EXPECT_EQ(reports_, std::vector<bool>{true});
  EXPECT_FALSE(d->HasEnded());
}

TEST_F(ColourSequenceTest, AHeadNotPresentIsLockedAndNeverWritten) {
  // Head B's rows are all 0, so it shows the default; writing that would change the printer.
  const ParameterBlock before = WithHeads(kHeadA, {3, 3, 3, 3, 3, 3, 3, 3}, {});
  StartWith(before);
  auto d = Open();
  for (int k = 0; k < kRows; ++k) {
    EXPECT_TRUE(d->Enabled(kHeadAList[k]));
    EXPECT_FALSE(d->Enabled(kHeadBList[k]));
  }
  // The locked lists show the default although the block holds zeros, so a save that included them
  // would change bytes 18 to 23.
  EXPECT_EQ(Selections(*d, kHeadBList), kDefault);
  ASSERT_TRUE(d->Choose(kHeadAList[0], 1));
  ASSERT_TRUE(d->Click(kSave));
  EXPECT_EQ(ChangedOffsets(before), std::vector<size_t>{9});
  EXPECT_EQ(Stored().channelColour(0, 0), 1);

  // The other way round: only head B.
  const ParameterBlock onlyB = WithHeads(kHeadB, {}, {1, 1, 1, 1, 1, 1, 1, 1});
  StartWith(onlyB);
  auto e = Open();
  for (int k = 0; k < kRows; ++k) EXPECT_FALSE(e->Enabled(kHeadAList[k]));
  ASSERT_TRUE(e->Choose(kHeadBList[7], 2));
  ASSERT_TRUE(e->Click(kSave));
  EXPECT_EQ(ChangedOffsets(onlyB), std::vector<size_t>{24});
}

// The code stored for a row is the index of the chosen entry, so the empty fifth entry gives 4.
TEST_F(ColourSequenceTest, EveryCodeIsAcceptedAndTheEmptyEntryStoresFour) {
  const ParameterBlock before =
      WithHeads(kHeadA | kHeadB, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 1, 2, 3, 3, 2, 1, 0});
  StartWith(before);
  auto d = Open();
  const int a[kRows] = {4, 4, 4, 4, 0, 0, 0, 0};
  const int b[kRows] = {3, 2, 1, 0, 4, 3, 2, 1};
  for (int k = 0; k < kRows; ++k) {
    ASSERT_TRUE(d->Choose(kHeadAList[k], a[k]));
    ASSERT_TRUE(d->Choose(kHeadBList[k], b[k]));
  }
  ASSERT_TRUE(d->Click(kSave));
  const PrinterParameters p = Stored();
  for (int k = 0; k < kRows; ++k) {
    EXPECT_EQ(p.channelColour(0, k), a[k]) << k;
    EXPECT_EQ(p.channelColour(1, k), b[k]) << k;
  }
}

TEST_F(ColourSequenceTest, AStoredCodeBeyondTheListIsKept) {
  const ParameterBlock before = WithHeads(kHeadA, {9, 1, 2, 3, 3, 2, 1, 0}, {});
  StartWith(before);
  auto d = Open();
  // The list has entries 0 to 4, so code 9 selects nothing, and a save has to skip such a row
  // instead of storing the -1.
  EXPECT_EQ(d->Selection(kHeadAList[0]), -1);
  ASSERT_TRUE(d->Click(kSave));
  EXPECT_TRUE(ChangedOffsets(before).empty());
  EXPECT_EQ(ui_.MessageCount(), 0u) << "nothing changed, nothing shown";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ColourSequenceTest, AFailedReadShowsSnapFailAndReportsTheLinkDown) {
  for (const char* lang : {"C", "zh_CN.UTF-8"}) {
    testing::ScopedEnv env("LC_ALL", lang);
    ui_.ClearRecords();
    reports_.clear();
    StartWith(WithHeads(kHeadA, {}, {}));
    auto d = Open();
    ASSERT_TRUE(d->Choose(kHeadAList[0], 4));
    // The printer goes away only after the dialog is open and edited, so the failure falls on the
    // read that Save makes.
    NoPrinter noPrinter;
    ScopedParamChannel none(noPrinter);
    ASSERT_TRUE(d->Click(kSave));
    ASSERT_EQ(ui_.MessageCount(), 1u);
    const ui::MessageBoxRequest box = ui_.Messages()[0];
    // Only the text depends on the language; the caption below is TIP in both rounds.
    EXPECT_EQ(box.text, ParamMessageText(ParamMessage::SnapFail, lang[0] == 'z'));
    EXPECT_EQ(box.caption, "TIP");
    EXPECT_EQ(box.icon, ui::Icon::Information);
    EXPECT_EQ(box.owner, static_cast<const ui::Dialog*>(d.get()));
    EXPECT_EQ(reports_, std::vector<bool>{false});
    EXPECT_EQ(Held().channelColour(0, 0), 0) << "the block is left as it was";
    EXPECT_EQ(printer_.Commits(), 0u);
  }
}

TEST_F(ColourSequenceTest, CaptionsFollowTheInterfaceLanguage) {
  StartWith(WithHeads(kHeadA, {}, {}));
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  ui::ScriptedDialogHost host;
  // The script must be queued before the dialog is opened, since its checks run while
  // OpenColourSequenceDialog has the dialog up.
  host.Queue(kTemplate, [](ui::Dialog& d) {
    EXPECT_EQ(d.Title(), "Series Color");
    EXPECT_EQ(d.Text(kHeadALabel), "喷头A");
    EXPECT_EQ(d.Text(kSave), "保存");
    EXPECT_EQ(d.Items(kHeadAList[3]),
              (std::vector<std::string>{"C-青", "M-红", "Y-黄", "K-黑", ""}));
    d.Click(kBack);
    EXPECT_TRUE(d.HasEnded());
  });
  OpenColourSequenceDialog(mainWindow_);
  EXPECT_EQ(host.Opened(), std::vector<int>{kTemplate});
}

}  // namespace
}  // namespace velmora::setup_test
