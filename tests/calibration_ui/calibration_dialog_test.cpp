// The calibration dialog (131): sections, the step buttons of its fields with their running
// deltas, Save read back from the virtual printer, and its test-print buttons.
#include "calibration/calibration_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "calibration_fixture.h"
#include "resources/templates/calibration_dialog.h"

namespace velmora::calibration::test {
namespace {

using namespace calibration_dialog_ids;

class CalibrationDialogTest : public CalibrationFixture {
 protected:
  void SetUp() override {
    CalibrationFixture::SetUp();
    ASSERT_TRUE(StoreLastResolution(300, 900));  // resolution index 1
    Start(3, 9);
  }

  // The printer's block with bidirectional value `integerPart` and the file's fine value
  // `tenths` at resolution index 1; pass setting 4 (pass index 2).
  void Start(uint8_t integerPart, uint8_t tenths) {
    ParameterBlock block = TwoHeadBlock();
    for (size_t r = 0; r < 4; ++r) {
      block[41 + r] = static_cast<uint8_t>(10 + r);
      block[50 + r] = static_cast<uint8_t>(20 + r);
      block[68 + r] = static_cast<uint8_t>(60 + r);
    }
    for (size_t p = 0; p < 5; ++p) block[45 + p] = static_cast<uint8_t>(40 + p);
    block[41 + 1] = integerPart;
    block[74 + 2] = 0x84;  // fine -4 at pass index 2
    block[74 + 3] = 6;
    block[80] = 4;
    StartWith(block);
    ASSERT_TRUE(SetBidirFineSlot(1, tenths));
    ASSERT_TRUE(SetBidirFineSlot(2, 5));
  }

  // Opens the dialog with `script` as its operator.
  int Run(std::function<void(CalibrationDialog&)> script) {
    host_.Queue(131, [&script](ui::Dialog& d) { script(static_cast<CalibrationDialog&>(d)); });
    CalibrationDialogHooks hooks;
    hooks.parametersSaved = [this] { ++saves_; };
    hooks.headSelection = [this](uint8_t bit, bool on) { heads_.emplace_back(bit, on); };
    return OpenCalibrationDialog(owner_, hooks);
  }

  static uint8_t FileFine(size_t r) {
    LocalSettings record{};
    EXPECT_TRUE(LoadLocalSettings(record));
    return record.bidirFine[r];
  }

  int saves_ = 0;
  std::vector<std::pair<uint8_t, bool>> heads_;
};

TEST_F(CalibrationDialogTest, OpensWithClearSectionsAndTheStoredValues) {
  Run([](CalibrationDialog& d) {
    EXPECT_EQ(d.Title(), "Calibration");
    for (int box : {kBidirSection, kVerticalSection, kGapHorizSection, kGapVertSection}) {
      EXPECT_FALSE(d.Checked(box)) << box;
      EXPECT_TRUE(d.Enabled(box)) << box;
    }
    for (int id :
         {kBidirField, kBidirPlus, kStepField, kStepMinus, kFineField, kFinePlus, kGapHorizAB,
          kGapHorizABPlus, kGapVertAB, kGapVertABMinus, kPassList, kResolutionList}) {
      EXPECT_FALSE(d.Enabled(id)) << id;
    }
    EXPECT_FALSE(d.Click(kStepPlus)) << "a clear section takes no input";
    for (int id : {kNozzleLines, kNozzleDots, kVerticalLines, kBidirPrint, kAxisPrint, kCheckPrint,
                   kTestPrint1, kTestPrint9, kSave, kBack}) {
      EXPECT_TRUE(d.Enabled(id)) << id;
    }
    for (int id :
         {kGapHorizAC, kGapHorizAD, kGapVertAC, kGapVertAD, kThirdList, kHeadCBox, kHeadDBox}) {
      EXPECT_FALSE(d.Visible(id)) << id;
    }
    EXPECT_EQ(d.Items(kPassList),
              (std::vector<std::string>{"Pass 2", "Pass 3", "Pass 4", "Pass 6"}));
    EXPECT_EQ(d.Selection(kPassList), 2) << "the printer's four passes";
    EXPECT_EQ(d.Items(kResolutionList),
              (std::vector<std::string>{"Draft", "Text", "Picture", "Photo"}));
    EXPECT_EQ(d.Selection(kResolutionList), 1) << "the last job's 300 dpi";
    EXPECT_EQ(d.Text(kBidirField), "3.9");
    EXPECT_EQ(d.Text(kStepField), "1000");
    EXPECT_EQ(d.Text(kFineField), "-4");
    EXPECT_EQ(d.Text(kGapHorizAB), "21");
    EXPECT_EQ(d.Text(kGapVertAB), "42");
    EXPECT_TRUE(d.Checked(kHeadABox));
    EXPECT_TRUE(d.Checked(kHeadBBox));
    EXPECT_EQ(d.Text(kNozzleLines), "Nozzle Lines");
    EXPECT_EQ(d.Text(kLabel + kFineField), "Mini:");
    d.Click(kBack);
  });
}

TEST_F(CalibrationDialogTest, APrinterAtEightPassesKeepsItsPassIndexBeyondTheList) {
  ParameterBlock block = Stored();
  block[80] = 8;
  block[78] = 0x8B;  // -11 at pass index 4
  block[49] = 77;
  StartWith(block);
  Run([](CalibrationDialog& d) {
    EXPECT_EQ(d.Selection(kPassList), -1) << "the list holds 2, 3, 4 and 6 passes";
    EXPECT_EQ(d.Text(kFineField), "-11");
    EXPECT_EQ(d.Text(kGapVertAB), "77");
    d.Click(kVerticalSection);
    d.Click(kFinePlus);
    d.Click(kSave);
    d.Click(kBack);
  });
  EXPECT_EQ(Stored()[78], 0x8A) << "saved at pass index 4";
}

TEST_F(CalibrationDialogTest, SpeaksChinese) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  Run([](CalibrationDialog& d) {
    EXPECT_EQ(d.Text(kBidirSection), "3. 水平");
    EXPECT_EQ(d.Text(kGapVertSection), "6. 双喷头垂直");
    EXPECT_EQ(d.Text(kNozzleDots), "色块");
    EXPECT_EQ(d.Text(kBack), "返回");
    EXPECT_EQ(d.Items(kResolutionList), (std::vector<std::string>{"草稿", "文字", "图像", "照片"}));
    d.Click(kVerticalSection);
    d.Click(kStepPlus);
    d.Click(kSave);
    d.Click(kSave);  // nothing changed any more
    d.Click(kBack);
  });
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"参数保存成功", "未输入调整值"}));
}

TEST_F(CalibrationDialogTest, TheBidirectionalFieldStepsInTenths) {
  struct Case {
    uint8_t integerPart, tenths;
    std::vector<int> presses;  // +1 plus, -1 minus
    const char* shows;
  };
  const Case cases[] = {
      {3, 9, {+1}, "4.0"},         {4, 0, {-1}, "3.9"},  {4, 0, {-1, -1}, "3.8"},
      {3, 8, {+1, +1}, "4.0"},     {3, 5, {-1}, "3.4"},  {3, 5, {-1, +1}, "3.5"},
      {4, 0, {-1, +1}, "4.0"},     {0, 0, {-1}, "-1.9"}, {2, 9, {+1, +1, -1}, "3.0"},
      {2, 3, {+1, +1, +1}, "2.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.integerPart} << "." << int{c.tenths});
    Start(c.integerPart, c.tenths);
    Run([&](CalibrationDialog& d) {
      d.Click(kBidirSection);
      for (int press : c.presses) ASSERT_TRUE(d.Click(press > 0 ? kBidirPlus : kBidirMinus));
      EXPECT_EQ(d.Text(kBidirField), c.shows);
      d.Click(kBack);
    });
  }
}

TEST_F(CalibrationDialogTest, MinusAndPlusStepTheOtherFieldsByOne) {
  Run([](CalibrationDialog& d) {
    d.Click(kVerticalSection);
    d.Click(kGapHorizSection);
    d.Click(kGapVertSection);
    struct Press {
      int button;
      int field;
      const char* shows;
    };
    const Press presses[] = {
        {kStepPlus, kStepField, "1001"},      {kStepPlus, kStepField, "1002"},
        {kStepMinus, kStepField, "1001"},     {kFineMinus, kFineField, "-5"},
        {kFinePlus, kFineField, "-4"},        {kFinePlus, kFineField, "-3"},
        {kGapHorizABPlus, kGapHorizAB, "22"}, {kGapVertABMinus, kGapVertAB, "41"},
    };
    for (const Press& p : presses) {
      ASSERT_TRUE(d.Click(p.button));
      EXPECT_EQ(d.Text(p.field), p.shows) << p.button;
    }
    // Another pass count reloads the pass fields and drops their deltas.
    ASSERT_TRUE(d.Choose(kPassList, 3));
    EXPECT_EQ(d.Text(kStepField), "1000");
    EXPECT_EQ(d.Text(kFineField), "6");
    EXPECT_EQ(d.Text(kGapVertAB), "43");
    EXPECT_EQ(d.Text(kGapHorizAB), "22") << "not a pass field";
    d.Click(kStepPlus);
    EXPECT_EQ(d.Text(kStepField), "1001");
    // A typed value is the new base of the buttons.
    d.Type(kFineField, "10");
    d.Click(kFinePlus);
    EXPECT_EQ(d.Text(kFineField), "11");
    // Another resolution reloads the resolution fields.
    d.Click(kBidirSection);
    ASSERT_TRUE(d.Choose(kResolutionList, 2));
    EXPECT_EQ(d.Text(kBidirField), "12.5");
    EXPECT_EQ(d.Text(kGapHorizAB), "22");
    d.Click(kBack);
  });
}

TEST_F(CalibrationDialogTest, SaveStoresTheCheckedSections) {
  Run([](CalibrationDialog& d) {
    d.Click(kBidirSection);
    d.Click(kBidirPlus);  // 3.9 -> 4.0
    d.Click(kVerticalSection);
    d.Click(kStepPlus);
    d.Click(kFinePlus);
    d.Click(kGapVertSection);
    d.Click(kGapVertABPlus);
    d.Click(kGapHorizABPlus);  // its section is clear: not stored
    ASSERT_TRUE(d.Click(kSave));
    // After the save the fields step from what was stored.
    d.Click(kStepPlus);
    EXPECT_EQ(d.Text(kStepField), "1002");
    d.Click(kBack);
  });
  const ParameterBlock stored = Stored();
  EXPECT_EQ(stored[42], 4);
  EXPECT_EQ(stored[185], 0);
  EXPECT_EQ(FileFine(1), 0);
  EXPECT_EQ(stored[72] | stored[73] << 8, 1001);
  EXPECT_EQ(stored[76], 0x83) << "-3 in sign and magnitude";
  EXPECT_EQ(stored[47], 43);
  EXPECT_EQ(stored[51], 21) << "a clear section is not saved";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Parameter save successful!"});
  EXPECT_EQ(ui_.Messages()[0].caption, "OK");
  EXPECT_EQ(saves_, 1);
}

TEST_F(CalibrationDialogTest, TheHorizontalSectionAlsoStoresTheHeadCGap) {
  Run([](CalibrationDialog& d) {
    d.Click(kGapHorizSection);
    d.SetVisible(kGapHorizAC, true);  // the hidden field, as a later layout may show it
    d.Type(kGapHorizAB, "7");
    d.Type(kGapHorizAC, "8");
    d.Click(kSave);
    d.Click(kBack);
  });
  EXPECT_EQ(Stored()[51], 7);
  EXPECT_EQ(Stored()[69], 8);
}

TEST_F(CalibrationDialogTest, FineValuesUpToAMagnitudeOf127AreStored) {
  struct Case {
    const char* fine;
    uint8_t stored;  // byte of pass index 2
    bool refused;
  };
  const Case cases[] = {
      {"-120", 0xF8, false}, {"127", 127, false}, {"-130", 0x84, true}, {"128", 0x84, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fine);
    Start(3, 9);
    ui_.ClearRecords();
    Run([&](CalibrationDialog& d) {
      d.Click(kVerticalSection);
      d.Type(kStepField, "900");
      d.Type(kFineField, c.fine);
      d.Click(kSave);
      d.Click(kBack);
    });
    EXPECT_EQ(Stored()[76], c.stored);
    EXPECT_EQ(Stored()[72] | Stored()[73] << 8, 900);
    std::vector<std::string> expected;
    if (c.refused) {
      expected.push_back(std::string("The input <fine value> ") + c.fine + " overflow,can't save!");
    }
    expected.push_back("Parameter save successful!");
    EXPECT_EQ(BoxTexts(), expected);
  }
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  ui_.ClearRecords();
  Run([&](CalibrationDialog& d) {
    d.Click(kVerticalSection);
    d.Type(kFineField, "-130");
    d.Click(kSave);
    d.Click(kBack);
  });
  ASSERT_FALSE(ui_.Messages().empty());
  EXPECT_EQ(ui_.Messages()[0].text, "<微调>输入值-130超出范围,不可保存!");
  EXPECT_EQ(ui_.Messages()[0].caption, "Tip");
}

TEST_F(CalibrationDialogTest, FailedSavesSendNothingAndSayNoDataInput) {
  struct Case {
    const char* what;
    std::function<void(CalibrationDialog&)> edit;
  };
  const std::vector<Case> cases = {
      {"no section checked", [](CalibrationDialog& d) { d.Click(kStepPlus); }},
      {"nothing changed", [](CalibrationDialog& d) { d.Click(kVerticalSection); }},
      {"a negative head gap",
       [](CalibrationDialog& d) {
         d.Click(kVerticalSection);
         d.Click(kStepPlus);
         d.Click(kGapHorizSection);
         d.Type(kGapHorizAB, "-1");
       }},
      {"a negative vertical gap",
       [](CalibrationDialog& d) {
         d.Click(kGapVertSection);
         d.Type(kGapVertAB, "-3");
       }},
      {"a negative step is not stored",
       [](CalibrationDialog& d) {
         d.Click(kVerticalSection);
         d.Type(kStepField, "-5");
         d.Type(kFineField, "1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.ClearRecords();
    const uint32_t commits = printer_->Commits();
    const ParameterBlock before = Stored();
    Run([&](CalibrationDialog& d) {
      c.edit(d);
      d.Click(kSave);
      d.Click(kBack);
    });
    EXPECT_EQ(printer_->Commits(), commits);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"None data input"});
    EXPECT_EQ(ui_.Messages()[0].caption, "tip");
  }
  // The block cannot be read: the same box.
  ui_.ClearRecords();
  DeadChannel dead;
  Run([&](CalibrationDialog& d) {
    d.Click(kVerticalSection);
    d.Click(kStepPlus);
    ScopedParamChannel scoped(dead);
    d.Click(kSave);
    d.Click(kBack);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"None data input"});
  EXPECT_EQ(saves_, 0);
}

TEST_F(CalibrationDialogTest, HeadBoxesChangeTheMainWindowsSelectionOnly) {
  Run([](CalibrationDialog& d) {
    d.Click(kHeadABox);
    d.Click(kHeadBBox);
    d.Click(kHeadABox);
    d.Click(kSave);
    d.Click(kBack);
  });
  EXPECT_EQ(heads_,
            (std::vector<std::pair<uint8_t, bool>>{{0x10, false}, {0x20, false}, {0x10, true}}));
  EXPECT_EQ(Stored()[90] & 0xF0, 0x30) << "the parameter block keeps its head selection";
}

TEST_F(CalibrationDialogTest, TestPrintButtonsPrintTheirCodesOnAWorker) {
  struct Case {
    int button;
    int code;
  };
  const Case cases[] = {{kNozzleLines, 16}, {kNozzleDots, 17}, {kVerticalLines, 6},
                        {kBidirPrint, 10},  {kAxisPrint, 12},  {kCheckPrint, 7},
                        {kTestPrint1, 1},   {kTestPrint9, 9}};
  Run([&](CalibrationDialog& d) {
    d.Click(kVerticalSection);
    size_t calls = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      recorder_.Hold();
      ASSERT_TRUE(d.Click(c.button));
      ASSERT_TRUE(recorder_.WaitForCalls(++calls));
      EXPECT_TRUE(d.Printing());
      EXPECT_EQ(d.Text(kPrintingStatus), "Printing…");
      EXPECT_FALSE(d.Enabled(kSave));
      EXPECT_FALSE(d.Enabled(kBack));
      EXPECT_FALSE(d.Enabled(kStepPlus));
      d.RequestClose();
      EXPECT_FALSE(d.HasEnded());
      recorder_.Release();
      d.WaitForPrint();
      EXPECT_EQ(d.Text(kPrintingStatus), "");
      EXPECT_TRUE(d.Enabled(kBack));
      EXPECT_TRUE(d.Enabled(kStepPlus));
      EXPECT_FALSE(d.Enabled(kGapVertAB)) << "a clear section stays disabled";
      const PrintCall call = recorder_.Calls().back();
      EXPECT_EQ(call, (PrintCall{"pattern", {c.code}, {}}));
      EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    d.RequestClose();
    EXPECT_TRUE(d.HasEnded());
  });
}

}  // namespace
}  // namespace velmora::calibration::test
