// The machine set-up form: what it shows from the held block, what each control saves, the
// suction branch, the heads, and what reaches the printer.
#include "setup/machine_setup_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "pipeline/print_job.h"
#include "resources/templates/machine_setup_dialog.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

using namespace machine_setup_ids;

// Tests the machine set-up form from the held block to the controls and from the controls to the
// printer. Most tests put a known block in place with StartWith, open the form, edit a few
// controls and click Save, then compare the stored block with the starting one byte by byte. That
// comparison also catches fields that a save writes by mistake. A successful save that changes
// something ends the form; a refused, failed or empty save leaves it open, so HasEnded is part of
// many checks.
class MachineSetupTest : public SetupFixture {
 protected:
  // The form also gets the main window, which it passes on as the owner of the waveform dialog.
  std::unique_ptr<MachineSetupDialog> OpenForm() {
    auto form = std::make_unique<MachineSetupDialog>(Held(), CurrentJob(), &mainWindow_);
    form->Init();
    return form;
  }

  // Ticks exactly the head boxes of `heads` (bit 0 = A .. bit 3 = D).
  static void TickHeads(ui::Dialog& form, unsigned heads) {
    for (int i = 0; i < 4; ++i) {
      if (form.Checked(kHeadBoxA + i) != ((heads >> i & 1) != 0)) form.Click(kHeadBoxA + i);
    }
  }
};

TEST_F(MachineSetupTest, ShowsTheHeldBlock) {
  StartWith(ConsistentBlock());
  // Values only the program holds: the form shows the held block, not the printer's.
  Held().setSuctionStandard(11);
  Held().setSuctionLevel(12);
  Held().setSuctionCount(13);
  Held().setSuctionTime(14);
  Held().setDirectionFlags(0x20);
  auto form = OpenForm();
  // The numbers differ from each other so that swapped fields are noticed, except where two boxes
  // show one field: 12 is the suction level in 1258 and 1261, and 35 is the white ink rate in 1278
  // and 1287.
  const std::pair<int, const char*> texts[] = {
      {1257, "11"}, {1258, "12"}, {1259, "13"},   {1260, "14"}, {1261, "12"}, {1284, "21"},
      {1263, "22"}, {1264, "23"}, {1265, "1234"}, {1266, "24"}, {1267, "25"}, {1268, "26"},
      {1269, "54"}, {1270, "27"}, {1271, "28"},   {1272, "29"}, {1273, "30"}, {1274, "31"},
      {1275, "32"}, {1276, "33"}, {1277, "34"},   {1278, "35"}, {1279, "36"}, {1280, "300"},
      {1281, "37"}, {1282, "38"}, {1283, "39"},   {1285, "40"}, {1286, "41"}, {1287, "35"},
      {1288, "42"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(form->Text(id), text) << "control " << id;
  // cleanFlags 0x10, panelFlags 0x02, deviceFlags 0x22, secondaryInkEnable 0xAF, L -> R, head A.
  const std::set<int> ticked = {1033, 1399, 1383, 1377, 1395, kHeadBoxA};
  for (int id : {1033, 1350, 1360, 1377, 1378, 1383, 1384, 1395, 1396, 1399, 1400, 1401, 1402,
                 kHeadBoxA, kHeadBoxA + 1, kHeadBoxA + 2, kHeadBoxA + 3}) {
    // The boxes that must stay clear are checked along with the ticked ones, so a box reading a
    // wrong bit fails too.
    EXPECT_EQ(form->Checked(id), ticked.count(id) == 1) << "control " << id;
  }
  EXPECT_EQ(form->Items(kHeadCount), (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(form->Items(kHeadType),
            (std::vector<std::string>{"Dx5", "Dx11", "G5", "4720", "3200"}));
  // The selections are list indexes, not head numbers: index 0 is the entry "1", index 1 is "2"
  // and index 2 is "4".
  EXPECT_EQ(form->Selection(kHeadCount), 0);
  EXPECT_EQ(form->Selection(kHeadType), 1);
  // Spit in cap is off in this block, so the three separate suction boxes are hidden and locked,
  // and cap height and suction time are used instead.
  for (int id : {kSuctionStandard, kSuctionEnhance, kSuctionTimes}) {
    EXPECT_FALSE(form->Enabled(id));
    EXPECT_FALSE(form->Visible(id));
  }
  EXPECT_TRUE(form->Enabled(kSuctionTime) && form->Visible(kSuctionTime));
  EXPECT_TRUE(form->Enabled(kCapHeight) && form->Visible(kCapHeight));
}

TEST_F(MachineSetupTest, WiperMotorAndInkBoxBoxesShowTheirBits) {
  struct Case {
    uint8_t deviceFlags;
    uint8_t inkEnable;
    bool ink, inCar, wiper, reverse, swapKeys;
  };
  // The ink box needs the whole low nibble: 0x0F ticks it, while 0xF0 and the partly filled 0x07
  // do not. In the flags, 0x02 is the wiper, and 0x51 combines 0x40 (reverse), 0x10 (in car) and
  // 0x01 (swapped keys); 0x20 ticks none of these boxes.
  const Case cases[] = {{0x02, 0x0F, true, false, true, false, false},
                        {0x51, 0xF0, false, true, false, true, true},
                        {0x20, 0x07, false, false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.deviceFlags));
    // Only the held block is changed here, and a new form is opened for each case because the
    // boxes are set when it opens.
    Held().setDeviceFlags(c.deviceFlags);
    Held().setSecondaryInkEnable(c.inkEnable);
    auto form = OpenForm();
    EXPECT_EQ(form->Checked(1377), c.ink);
    EXPECT_EQ(form->Checked(1378), c.inCar);
    EXPECT_EQ(form->Checked(1383), c.wiper);
    EXPECT_EQ(form->Checked(1384), c.reverse);
    EXPECT_EQ(form->Checked(1401), c.swapKeys);
  }
}

TEST_F(MachineSetupTest, EveryNumberBoxReachesItsFieldCutToItsWidth) {
  struct Case {
    int control;
    const char* typed;
    size_t offset;
    bool word;
    uint16_t stored;
  };
  // Text is read as a leading number, so "12abc" gives 12 and "abc" gives 0, and is then cut to
  // the width of the field: 300 - 256 = 44 in a byte, 70000 - 65536 = 4464 in a word, and -1
  // becomes 255. The suction boxes and 1278 are left to later tests, because a save does not copy
  // them one to one.
  const Case cases[] = {
      {1284, "99", 243, false, 99},
      {1284, "1234567890123456", 243, false, 121},  // 15 characters read: 123456789012345
      {1263, "-1", 242, false, 255},
      {1264, "300", 101, false, 44},
      {1265, "70000", 226, true, 4464},
      {1265, "-2", 226, true, 65534},
      {1266, "12abc", 184, false, 12},
      {1267, "abc", 167, false, 0},
      {1268, " +7", 199, false, 7},
      {1269, "65535", 246, true, 65535},
      {1270, "8", 179, false, 8},
      {1271, "9", 173, false, 9},
      {1272, "10", 183, false, 10},
      {1273, "11", 198, false, 11},
      {1274, "12", 197, false, 12},
      {1275, "13", 235, false, 13},
      {1276, "14", 234, false, 14},
      {1277, "15", 166, false, 15},
      {1279, "16", 182, false, 16},
      {1280, "4000", 124, true, 4000},
      {1281, "17", 237, false, 17},
      {1282, "18", 200, false, 18},
      {1283, "19", 201, false, 19},
      {1285, "20", 216, false, 20},
      {1286, "21", 218, false, 21},
      {1287, "50", 219, false, 50},
      {1288, "22", 220, false, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " \"" + c.typed + "\"");
    const ParameterBlock before = ConsistentBlock();
    StartWith(before);
    auto form = OpenForm();
    ASSERT_TRUE(form->Type(c.control, c.typed));
    ASSERT_TRUE(form->Click(kSave));
    const PrinterParameters stored = Stored();
    // A word field takes the bytes at offset and offset + 1, a byte field only the first.
    EXPECT_EQ(c.word ? stored.U16(c.offset) : stored.Byte(c.offset), c.stored);
    // The expected list is worked out from the bytes that really differ, since a new word may
    // share one of its two bytes with the old one.
    std::vector<size_t> expected;
    if (stored.Byte(c.offset) != before[c.offset]) expected.push_back(c.offset);
    if (c.word && stored.Byte(c.offset + 1) != before[c.offset + 1])
      expected.push_back(c.offset + 1);
    EXPECT_EQ(ChangedOffsets(before), expected) << "nothing else reaches the printer";
    EXPECT_TRUE(form->HasEnded());
  }
}

TEST_F(MachineSetupTest, EveryCheckBoxReachesItsBit) {
  struct Case {
    int control;
    size_t offset;
    uint8_t stored;  // the byte after one click on the box
  };
  // ConsistentBlock: cleanFlags 0x10, panelFlags 0x02, deviceFlags 0x22, ink supply 0xAF.
  const ParameterBlock before = ConsistentBlock();
  // The direction byte is taken from the block, so the case for 1395 only says that bit 0x20 is
  // flipped.
  const uint8_t direction = before[87];
  // One click flips the bits of one box and keeps the rest of the shared byte: 1384 turns
  // deviceFlags from 0x22 into 0x62, and 1399 turns panelFlags from 0x02 into 0x00. Box 1377 flips
  // four bits at once, from 0xAF to 0xA0.
  const Case cases[] = {
      {1033, 84, 0x00},  {1360, 84, 0x50},
      {1350, 236, 0x12}, {1377, 174, 0xA0},
      {1378, 106, 0x32}, {1383, 106, 0x20},
      {1384, 106, 0x62}, {1395, 87, static_cast<uint8_t>(direction ^ 0x20)},
      {1396, 236, 0x03}, {1399, 236, 0x00},
      {1400, 236, 0x06}, {1401, 106, 0x23},
      {1402, 236, 0x0A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    StartWith(before);
    auto form = OpenForm();
    ASSERT_TRUE(form->Click(c.control));
    ASSERT_TRUE(form->Click(kSave));
    EXPECT_EQ(Stored().Byte(c.offset), c.stored);
    // One offset is enough even though a save also fills the suction fields, because
    // ConsistentBlock already has equal values in each group of four.
    EXPECT_EQ(ChangedOffsets(before), std::vector<size_t>{c.offset});
  }
  // Ticking the ink supply again sets the whole low nibble, keeping the high one.
  ParameterBlock off = before;
  off[174] = 0xA0;
  StartWith(off);
  auto form = OpenForm();
  ASSERT_TRUE(form->Click(1377));
  ASSERT_TRUE(form->Click(kSave));
  EXPECT_EQ(Stored().secondaryInkEnable(), 0xAF);
}

// Cap height goes into the level, standard, count and second level fields, and suction time into
// the four time fields.
TEST_F(MachineSetupTest, WithoutSpitInCapTheCapHeightAndTimeFillFourFieldsEach) {
  const ParameterBlock before = ConsistentBlock();
  StartWith(before);
  auto form = OpenForm();
  ASSERT_FALSE(form->Checked(kSpitInCap));
  ASSERT_TRUE(form->Type(kCapHeight, "5"));
  ASSERT_TRUE(form->Type(kSuctionTime, "7"));
  ASSERT_TRUE(form->Click(kSave));
  const PrinterParameters p = Stored();
  EXPECT_EQ(p.suctionLevel(), 5);
  EXPECT_EQ(p.suctionStandard(), 5);
  EXPECT_EQ(p.suctionCount(), 5);
  EXPECT_EQ(p.suctionLevel2(), 5);
  EXPECT_EQ(p.suctionTime(), 7);
  EXPECT_EQ(p.suctionTime2(), 7);
  EXPECT_EQ(p.suctionTime3(), 7);
  EXPECT_EQ(p.suctionTime4(), 7);
  // Eight single-byte fields change, four with 5 and four with 7, so this list also proves that no
  // other field was touched.
  EXPECT_EQ(ChangedOffsets(before), (std::vector<size_t>{88, 96, 97, 104, 105, 168, 169, 172}));
}

TEST_F(MachineSetupTest, WithSpitInCapTheHiddenValuesAreSavedAndHeightAndTimeIgnored) {
  ParameterBlock before = ConsistentBlock();
  // Three different values are used so that a save that still spread the cap height over these
  // fields could not go unnoticed.
  before[168] = 11;  // suctionStandard
  before[104] = 12;  // suctionLevel
  before[169] = 13;  // suctionCount
  StartWith(before);
  auto form = OpenForm();
  EXPECT_FALSE(form->Type(kSuctionEnhance, "50")) << "the hidden boxes take no typing";
  // This must come before Save, which picks its branch from the box; height and time still accept
  // typing afterwards, but their 99 and 98 are dropped.
  ASSERT_TRUE(form->Click(kSpitInCap));
  ASSERT_TRUE(form->Type(kCapHeight, "99"));
  ASSERT_TRUE(form->Type(kSuctionTime, "98"));
  ASSERT_TRUE(form->Click(kSave));
  const PrinterParameters p = Stored();
  EXPECT_EQ(p.suctionStandard(), 11);
  EXPECT_EQ(p.suctionLevel(), 12);
  EXPECT_EQ(p.suctionCount(), 13);
  EXPECT_EQ(p.panelFlags(), 0x12);
  // Byte 236 holds panelFlags, where the ticked box adds 0x10 to 0x02. The suction fields are
  // rewritten with the values they had.
  EXPECT_EQ(ChangedOffsets(before), std::vector<size_t>{236});
}

TEST_F(MachineSetupTest, TheWhiteInkRateKeepsTheValueOfTheSecondBox) {
  struct Case {
    const char* first;   // 1278, written first
    const char* second;  // 1287, written last
    uint8_t stored;
  };
  // ConsistentBlock holds 35 in both boxes.
  const Case cases[] = {{"10", "20", 20}, {"10", nullptr, 35}, {nullptr, "20", 20}};
  for (const Case& c : cases) {
    const ParameterBlock before = ConsistentBlock();
    StartWith(before);
    auto form = OpenForm();
    if (c.first) form->Type(kWhiteInkFirst, c.first);
    if (c.second) form->Type(kWhiteInkLast, c.second);
    ASSERT_TRUE(form->Click(kSave));
    EXPECT_EQ(Stored().whiteInkRate(), c.stored);
    EXPECT_EQ(form->HasEnded(), c.stored != 35)
        << "a save that changes nothing keeps the form open";
  }
}

// The limit follows the chosen count: one head for entry 0 and two for entry 1, while entry 2
// accepts all four. Having no head ticked is accepted.
TEST_F(MachineSetupTest, HeadsMustFitTheHeadCount) {
  struct Case {
    int countEntry;  // "1", "2", "4"
    unsigned heads;  // bit 0 = A
    bool refused;
    uint8_t headSelectByte;  // stored when saved (low nibble 3 carried)
  };
  // The ticked heads become the high nibble over the carried 3: 0b0010 gives 0x23 and 0b1100 gives
  // 0xC3.
  const Case cases[] = {
      {0, 0b0011, true, 0},     {0, 0b0010, false, 0x23}, {0, 0b0000, false, 0x03},
      {1, 0b0111, true, 0},     {1, 0b0011, false, 0x33}, {1, 0b1100, false, 0xC3},
      {2, 0b1111, false, 0xF3}, {2, 0b0101, false, 0x53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count entry " << c.countEntry << " heads " << c.heads);
    const ParameterBlock before = ConsistentBlock();
    StartWith(before);
    ui_.ClearRecords();
    // Taken before the form opens, so a refused save can be compared with the count at that moment
    // and not with 0.
    const uint32_t commits = printer_.Commits();
    auto form = OpenForm();
    // The type is changed in each case, so the refused ones also have a pending edit that must not
    // leak into the held block or the printer.
    ASSERT_TRUE(form->Choose(kHeadType, 2));  // G5
    ASSERT_TRUE(form->Choose(kHeadCount, c.countEntry));
    TickHeads(*form, c.heads);
    ASSERT_TRUE(form->Click(kSave));
    if (c.refused) {
      ASSERT_EQ(ui_.MessageCount(), 1u);
      const ui::MessageBoxRequest box = ui_.Messages()[0];
      EXPECT_EQ(box.caption, "Error");
      EXPECT_EQ(box.text,
                c.countEntry == 0
                    ? "There are valid nozzles no more than 1 in single nozzle mathcine!"
                    : "There are valid nozzles no more than 2 in double nozzles mathcine!");
      // The refusal box has no owner, unlike the success box, which is owned by the form.
      EXPECT_EQ(box.owner, nullptr);
      EXPECT_EQ(printer_.Commits(), commits) << "nothing is sent";
      // The heads are checked before anything is staged; otherwise writes left behind here could
      // go out with a later commit.
      EXPECT_TRUE(printer_.StagedWrites().empty());
      EXPECT_TRUE(ChangedOffsets(before).empty());
      EXPECT_FALSE(form->HasEnded());
      EXPECT_EQ(0, std::memcmp(Held().raw, before.data(), kParameterBlockBytes))
          << "the held block stays as the printer has it";
    } else {
      EXPECT_EQ(Stored().headSelectByte(), c.headSelectByte);
      // The head type is the high nibble and the count index the low one, so G5 (2) with entry 1
      // is stored as 0x21.
      EXPECT_EQ(Stored().headConfig(), 0x20 | c.countEntry);
      EXPECT_TRUE(form->HasEnded());
    }
  }
}

TEST_F(MachineSetupTest, TheHeadRefusalsSpeakChineseOnAChineseInterface) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  for (int countEntry : {0, 1}) {
    StartWith(ConsistentBlock());
    ui_.ClearRecords();
    auto form = OpenForm();
    form->Choose(kHeadCount, countEntry);
    // Three heads are too many for both counts, so the same ticks bring up the one-head and the
    // two-head message.
    TickHeads(*form, 0b0111);
    form->Click(kSave);
    ASSERT_EQ(ui_.MessageCount(), 1u);
    EXPECT_EQ(ui_.Messages()[0].caption, "错误");
    EXPECT_EQ(ui_.Messages()[0].text,
              countEntry == 0 ? "单头机型只能选择1个有效喷头" : "双头机型不能选择多于2个有效喷头");
  }
}

TEST_F(MachineSetupTest, AStoredNumberBeyondAListKeepsItsNibble) {
  ParameterBlock before = ConsistentBlock();
  before[91] = 0x73;  // type 7, count index 3: neither list has such an entry
  StartWith(before);
  auto form = OpenForm();
  EXPECT_EQ(form->Selection(kHeadCount), -1);
  EXPECT_EQ(form->Selection(kHeadType), -1);
  // An unrelated edit is needed, because a save without any change sends nothing and would not
  // show whether the two nibbles survive.
  form->Type(1284, "1");
  ASSERT_TRUE(form->Click(kSave));
  // With no selection in either list, each nibble is carried over from the stored byte instead of
  // being built from -1.
  EXPECT_EQ(Stored().headConfig(), 0x73);
  ASSERT_TRUE(form->HasEnded());
}

TEST_F(MachineSetupTest, ASaveReportsSuccessAndClosesTheForm) {
  for (const char* lang : {"C", "zh_CN.UTF-8"}) {
    testing::ScopedEnv env("LC_ALL", lang);
    StartWith(ConsistentBlock());
    ui_.ClearRecords();
    auto form = OpenForm();
    form->Type(1264, "1");
    ASSERT_TRUE(form->Click(kSave));
    ASSERT_EQ(ui_.MessageCount(), 1u);
    const ui::MessageBoxRequest box = ui_.Messages()[0];
    EXPECT_EQ(box.text, lang[0] == 'z' ? "保存数据成功" : "Para.save ok");
    EXPECT_EQ(box.caption, "OK");
    EXPECT_EQ(box.icon, ui::Icon::Information);
    // The form owns the box, so the message is shown before the form ends.
    EXPECT_EQ(box.owner, static_cast<const ui::Dialog*>(form.get()));
    EXPECT_TRUE(form->HasEnded());
    EXPECT_EQ(form->Result(), ui::kResultOk);
  }
}

// A save compares with the printer's block first; with no difference there is no commit, no
// message and no closing.
TEST_F(MachineSetupTest, SavingWithoutAChangeShowsNothingAndStaysOpen) {
  StartWith(ConsistentBlock());
  auto form = OpenForm();
  ASSERT_TRUE(form->Click(kSave));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_FALSE(form->HasEnded());
  EXPECT_EQ(printer_.Commits(), 0u);
}

TEST_F(MachineSetupTest, WithoutAPrinterSaveDoesNothingVisible) {
  StartWith(ConsistentBlock());
  auto form = OpenForm();
  form->Type(1264, "1");
  // The form is opened and edited while the printer is still there, so only the save meets the
  // missing one.
  NoPrinter noPrinter;
  ScopedParamChannel none(noPrinter);
  ASSERT_TRUE(form->Click(kSave));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_FALSE(form->HasEnded());
  // 23 is the value from ConsistentBlock; the typed 1 must not stay in the held block when it
  // could not be sent.
  EXPECT_EQ(Held().wipeDelay(), 23) << "a failed read leaves the held block as it was";
}

TEST_F(MachineSetupTest, SaveStartsFromThePrintersBlockOfTheMoment) {
  ParameterBlock before = ConsistentBlock();
  StartWith(before);
  auto form = OpenForm();
  // Changed on the printer after the form opened; the form has no control for it.
  before[72] = 0x5A;
  // The printer now differs from the held block in byte 72. A save built on the held block would
  // write the old value back, so the form has to read the printer again when Save is clicked.
  printer_.SetParameters(before);
  form->Type(1264, "1");
  ASSERT_TRUE(form->Click(kSave));
  EXPECT_EQ(Stored().Byte(72), 0x5A);
  // The starting block was updated together with the printer, so only the edited byte 101 may
  // differ.
  EXPECT_EQ(ChangedOffsets(before), std::vector<size_t>{101});
}

TEST_F(MachineSetupTest, CancelAndCloseEndWithoutSaving) {
  for (bool close : {false, true}) {
    StartWith(ConsistentBlock());
    auto form = OpenForm();
    // The pending edit makes the check meaningful: without it, a form that saved on leaving would
    // not commit either.
    form->Type(1264, "1");
    if (close) {
      form->RequestClose();
    } else {
      ASSERT_TRUE(form->Click(kCancel));
    }
    EXPECT_TRUE(form->HasEnded());
    EXPECT_EQ(printer_.Commits(), 0u);
  }
}

TEST_F(MachineSetupTest, TheWaveformButtonOpensTheHookOverTheMainWindow) {
  StartWith(ConsistentBlock());
  auto form = OpenForm();
  ASSERT_TRUE(form->Click(kWaveform)) << "without a hook the button does nothing";
  std::vector<const ui::Dialog*> owners;
  // The opener records the owner it receives and opens nothing, so the test can check that it is
  // the main window and not the form.
  SetWaveformDialogOpener([&](ui::Dialog& owner) { owners.push_back(&owner); });
  ASSERT_TRUE(form->Click(kWaveform));
  EXPECT_EQ(owners, std::vector<const ui::Dialog*>{&mainWindow_});
  EXPECT_FALSE(form->HasEnded()) << "the form stays open behind the waveform dialog";
  EXPECT_EQ(form->Text(kWaveform), "波形加载") << "its caption is the same on every interface";
}

}  // namespace
}  // namespace velmora::setup_test
