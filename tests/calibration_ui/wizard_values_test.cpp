// The values of the wizard pages: what each page shows for the selected index, what Save stores
// in the printer (read back from the virtual printer's block and the local settings file), the
// unsaved-change question and the range message of the vertical axis page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_runner.h"
#include "resources/templates/wizard_ids.h"

namespace velmora::calibration::test {
namespace {

using namespace wizard_ids;

// Runs the pages against one known block and compares what they show and store. The starting
// indexes differ on purpose: 2 from the file's settings and 1 from the last job, so a page using
// the wrong source shows a neighbouring value.
class WizardValues : public CalibrationFixture {
 protected:
  // Every calibration array holds distinct values, so that a wrong index shows.
  static ParameterBlock CalibratedBlock() {
    ParameterBlock block = TwoHeadBlock();
    // The high bit is the sign and the low seven bits are the magnitude, so 0x83 is -3 and 0x80 is
    // a negative zero that reads as 0.
    const uint8_t fine[5] = {5, 0x83 /* -3 */, 7, 0x80 /* 0 */, 9};
    for (size_t i = 0; i < 5; ++i) {
      block[74 + i] = fine[i];
      block[45 + i] = static_cast<uint8_t>(40 + i);  // vertical gap
    }
    for (size_t r = 0; r < 4; ++r) {
      block[41 + r] = static_cast<uint8_t>(10 + r);  // bidirectional value
      block[50 + r] = static_cast<uint8_t>(20 + r);  // head gap L->R
      block[59 + r] = static_cast<uint8_t>(30 + r);  // head gap R->L
    }
    // Low byte first: 0x03E8 is 1000.
    block[72] = 0xE8;  // step 1000
    block[73] = 0x03;
    // Differs from the file slots 1 to 4 set in SetUp, so a page that showed this byte instead of
    // its slot would be caught.
    block[185] = 6;
    return block;
  }

  void SetUp() override {
    CalibrationFixture::SetUp();
    StartWith(CalibratedBlock());
    // The last job ran at 300 dpi (index 1); the file's fine values differ from byte 185.
    ASSERT_TRUE(StoreLastResolution(300, 900));
    // Slot r holds r + 1, so resolution index 2 shows fine value 3.
    for (uint8_t r = 0; r < 4; ++r) ASSERT_TRUE(SetBidirFineSlot(r, static_cast<uint8_t>(r + 1)));
  }

  // Loads the settings file afresh at each call, so it sees what a Save has just written. A failed
  // load is reported as a test failure, and the index must be that of one of the four resolutions.
  static uint8_t FileFine(size_t r) {
    LocalSettings record{};
    EXPECT_TRUE(LoadLocalSettings(record));
    return record.bidirFine[r];
  }
};

TEST_F(WizardValues, PagesOpenOnTheirIndexWithItsValues) {
  struct Field {
    int id;
    const char* text;
  };
  // Page 143 opens on the resolution of the last job, index 1, while 157 and 145 open on that of
  // the file, index 2. The pass pages 144 and 146 take their index 2 from the file as well.
  struct Case {
    int page;
    int list;
    int selection;
    std::vector<Field> fields;
    std::vector<std::pair<int, std::pair<int, int>>> ranges;  // spin id -> range
  };
  // The file is at 360 x 1200 (indexes 2); the last job at 300 dpi (index 1).
  const Case cases[] = {
      {144,
       kPassList,
       2,
       {{kStepField, "1000"}, {kFineField, "7"}},
       {{kSpin + kStepField, {0, 10000}}, {kSpin + kFineField, {-100, 100}}}},
      {143,
       kResolutionList,
       1,
       {{kBidirValue, "11"}, {kBidirFine, "2"}},
       {{kSpin + kBidirValue, {0, 200}}, {kSpin + kBidirFine, {0, 10}}}},
      {157,
       kResolutionList,
       2,
       {{kBidirValue, "12"}, {kBidirFine, "3"}},
       {{kSpin + kBidirValue, {0, 200}}, {kSpin + kBidirFine, {0, 10}}}},
      {145,
       kResolutionList,
       2,
       {{kGapForward, "22"}, {kGapReverse, "32"}},
       {{kSpin + kGapForward, {0, 250}}}},
      {146, kPassList, 2, {{kGapVertical, "42"}}, {{kSpin + kGapVertical, {0, 250}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    RunPage(*this, c.page, [&](WizardPage& d) {
      EXPECT_EQ(d.Selection(c.list), c.selection);
      for (const Field& field : c.fields) EXPECT_EQ(d.Text(field.id), field.text) << field.id;
      // A spin's id is kSpin plus the id of its edit. Page 145 lists a range for its forward field
      // only.
      for (const auto& [spin, range] : c.ranges) {
        EXPECT_EQ(d.State(spin).rangeMin, range.first) << spin;
        EXPECT_EQ(d.State(spin).rangeMax, range.second) << spin;
      }
      EXPECT_TRUE(d.Enabled(kBack));
      EXPECT_TRUE(d.Enabled(kNext));
      d.End(ui::kResultCancel);
    });
  }
}

TEST_F(WizardValues, ListsHoldTheResolutionsAndPassCounts) {
  RunPage(*this, 144, [](WizardPage& d) {
    EXPECT_EQ(d.Items(kPassList),
              (std::vector<std::string>{"Pass 2", "Pass 3", "Pass 4", "Pass 6", "Pass 8"}));
    d.End(ui::kResultCancel);
  });
  RunPage(*this, 143, [](WizardPage& d) {
    EXPECT_EQ(d.Items(kResolutionList),
              (std::vector<std::string>{"Draft", "Text", "Picture", "Photo"}));
    d.End(ui::kResultCancel);
  });
}

TEST_F(WizardValues, AListNotificationReloadsTheFieldsOfTheNewIndex) {
  RunPage(*this, 144, [](WizardPage& d) {
    // Typed so that the reload is visible: 55 is in none of the block's fine values.
    d.Type(kFineField, "55");
    ASSERT_TRUE(d.Choose(kPassList, 1));
    EXPECT_EQ(d.Text(kFineField), "-3") << "sign and magnitude decoded";
    d.Type(kFineField, "55");
    ASSERT_TRUE(d.Choose(kPassList, 1));  // the same entry again still reloads
    EXPECT_EQ(d.Text(kFineField), "-3");
    d.End(ui::kResultCancel);
  });
  RunPage(*this, 145, [](WizardPage& d) {
    // Index 3 reads bytes 53 and 62, which hold 20 + 3 and 30 + 3; both fields reload, although
    // one of them is disabled.
    ASSERT_TRUE(d.Choose(kResolutionList, 3));
    EXPECT_EQ(d.Text(kGapForward), "23");
    EXPECT_EQ(d.Text(kGapReverse), "33");
    d.End(ui::kResultCancel);
  });
  RunPage(*this, 157, [](WizardPage& d) {
    // The value comes from byte 41 of the block, the fine value from slot 0 of the file and not
    // from byte 185, which holds 6.
    ASSERT_TRUE(d.Choose(kResolutionList, 0));
    EXPECT_EQ(d.Text(kBidirValue), "10");
    EXPECT_EQ(d.Text(kBidirFine), "1");
    d.End(ui::kResultCancel);
  });
}

TEST_F(WizardValues, SaveStoresThePageValuesInThePrinter) {
  struct Case {
    int page;
    std::function<void(WizardPage&)> edit;
    // Lists the bytes that must differ from CalibratedBlock; the remaining bytes are compared too
    // and must be unchanged.
    std::vector<std::pair<size_t, uint8_t>> stored;  // block offset -> value
    int fileFineIndex;                               // -1: no file slot to check
    uint8_t fileFine;
  };
  // Values too large for their bytes are cut, not refused. Step 70000 is stored as 70000 - 65536 =
  // 4464 = 0x1170, so bytes 72 and 73 get 0x70 and 0x11. A bidirectional value of 300 is stored as
  // 300 - 256 = 44.
  const std::vector<Case> cases = {
      {144,
       [](WizardPage& d) {
         d.Choose(kPassList, 4);
         // 1234 is 0x04D2, stored low byte first. The fine value -100 becomes 0x80 + 0x64 = 0xE4
         // in byte 78, which is 74 plus pass index 4.
         d.Type(kStepField, "1234");
         d.Type(kFineField, "-100");
       },
       {{72, 0xD2}, {73, 0x04}, {78, 0xE4}},
       -1,
       0},
      {144, [](WizardPage& d) { d.Type(kStepField, "70000"); }, {{72, 0x70}, {73, 0x11}}, -1, 0},
      {143,
       [](WizardPage& d) {
         // Resolution index 3 selects byte 44 and file slot 3. The fine value goes to two places,
         // that slot and the single byte 185.
         d.Choose(kResolutionList, 3);
         d.Type(kBidirValue, "77");
         d.Type(kBidirFine, "8");
       },
       {{44, 77}, {185, 8}},
       3,
       8},
      {157, [](WizardPage& d) { d.Type(kBidirValue, "300"); }, {{43, 44}, {185, 3}}, 2, 3},
      {145,
       [](WizardPage& d) {
         d.Type(kGapForward, "99");
         d.Click(kHeadBBox);  // R->L: both fields are stored whatever the direction
         // Stored as a two's complement byte, 0xFE in byte 61, unlike the sign and magnitude of
         // the vertical axis fine value.
         d.Type(kGapReverse, "-2");
       },
       {{52, 99}, {61, 0xFE}},
       -1,
       0},
      {146,
       [](WizardPage& d) {
         d.Choose(kPassList, 0);
         d.Type(kGapVertical, "17");
       },
       {{45, 17}},
       -1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Restores the block before each case, since the comparison below expects the changes of one
    // case alone.
    StartWith(CalibratedBlock());
    ui_.ClearRecords();
    RunPage(*this, c.page, [&](WizardPage& d) {
      c.edit(d);
      ASSERT_TRUE(d.Click(kSave));
      d.End(ui::kResultCancel);
    });
    const ParameterBlock stored = Stored();
    ParameterBlock expected = CalibratedBlock();
    for (const auto& [offset, value] : c.stored) expected[offset] = value;
    // Compared byte by byte, so that a failure names the offset.
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(stored[i], expected[i]) << "byte " << i;
    }
    if (c.fileFineIndex >= 0) {
      EXPECT_EQ(FileFine(c.fileFineIndex), c.fileFine);
    }
    // One message per save, however many values changed. ASSERT protects the index 0 below.
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text, "Para.save ok");
    EXPECT_EQ(ui_.Messages()[0].caption, "OK");
    EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Information);
  }
  EXPECT_TRUE(printer_->Violations().empty());
}

TEST_F(WizardValues, TheFineValueOfTheVerticalAxisMustLieWithinAHundred) {
  struct Case {
    const char* fine;
    bool refused;
    uint8_t stored;  // byte of pass index 2 (74 + 2)
  };
  // Both ends of the range are accepted and the first value beyond each is refused, leaving the
  // stored 7. Text that is no number reads as 0 and is saved. -100 is stored as 0xE4 and -1 as
  // 0x81, sign bit plus magnitude.
  const Case cases[] = {{"101", true, 7},      {"-101", true, 7},   {"100", false, 100},
                        {"-100", false, 0xE4}, {"-1", false, 0x81}, {"x", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fine);
    StartWith(CalibratedBlock());
    ui_.ClearRecords();
    RunPage(*this, 144, [&](WizardPage& d) {
      // 1001 is 0x03E9, so byte 72 changes from 0xE8 to 0xE9. As the step differs from the block
      // in each case, the save has something to store and report even when the fine value is
      // refused.
      d.Type(kStepField, "1001");
      d.Type(kFineField, c.fine);
      d.Click(kSave);
      d.End(ui::kResultCancel);
    });
    EXPECT_EQ(Stored()[76], c.stored);
    EXPECT_EQ(Stored()[72], 0xE9) << "the step value is saved in any case";
    // The order matters: the refusal is shown before the rest is saved and reported.
    std::vector<std::string> expected;
    if (c.refused) expected.push_back("The input <fine value> overflow(-100~100),can't save!");
    expected.push_back("Para.save ok");
    EXPECT_EQ(BoxTexts(), expected);
    if (c.refused) {
      EXPECT_EQ(ui_.Messages()[0].caption, "Tip");
      EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Information);
      EXPECT_NE(ui_.Messages()[0].owner, nullptr) << "the page owns the box";
    }
  }

  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  StartWith(CalibratedBlock());
  ui_.ClearRecords();
  // The step stays untouched here, so the refused fine value was the sole change.
  RunPage(*this, 144, [&](WizardPage& d) {
    d.Type(kFineField, "101");
    d.Click(kSave);
    d.End(ui::kResultCancel);
  });
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"<微调>输入值101超出范围(-100~100),不可保存!"}))
      << "nothing else changed, so the save reports nothing";
}

TEST_F(WizardValues, SaveAndLeaveSpeakChinese) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  // Answers the question that Next raises. No keeps the page open with the typed value, so the
  // Save that follows can still store it and show the second box.
  ui_.QueueAnswer(ui::Answer::No);
  RunPage(*this, 146, [](WizardPage& d) {
    EXPECT_EQ(d.Text(kSave), "保存");
    EXPECT_EQ(d.Text(kNext), "下一步");
    EXPECT_EQ(d.Text(kValueLabel), "校准值:");
    d.Type(kGapVertical, "3");
    d.Click(kNext);
    d.Click(kSave);
    d.End(ui::kResultCancel);
  });
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"参数已经改变但未保存, 确认要退出?", "保存数据成功"}));
}

TEST_F(WizardValues, SaveStopsSilentlyWhenTheBlockCannotBeRead) {
  DeadChannel dead;
  RunPage(*this, 146, [&](WizardPage& d) {
    d.Type(kGapVertical, "3");
    // Installed after the page has opened and loaded its values through the working channel, so
    // that the save is what meets the dead one.
    ScopedParamChannel scoped(dead);
    d.Click(kSave);
    d.End(ui::kResultCancel);
  });
  // Save reads the block before it writes; when the read fails it gives up with no write and no
  // message.
  EXPECT_EQ(dead.commands, 1) << "only the read was tried";
  EXPECT_TRUE(ui_.Messages().empty());
  // Byte 47 is the vertical gap at pass index 2, still at its first value.
  EXPECT_EQ(Stored()[47], 42);
}

TEST_F(WizardValues, SavingUnchangedValuesShowsNothing) {
  // Taken before the saves, so that the later comparison shows that they committed nothing to the
  // printer.
  const uint32_t commits = printer_->Commits();
  for (int page : {144, 145, 146}) {
    RunPage(*this, page, [](WizardPage& d) {
      d.Click(kSave);
      d.End(ui::kResultCancel);
    });
  }
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(printer_->Commits(), commits);
  // The bidirectional pages always write the fine value into byte 185, the last one saved for
  // any resolution: unchanged fields of another resolution still change the block.
  RunPage(*this, 157, [](WizardPage& d) {
    d.Click(kSave);
    d.End(ui::kResultCancel);
  });
  // Byte 185 was 6; the page showed 3 from file slot 2 and stored it there, though no field was
  // edited.
  EXPECT_EQ(Stored()[185], 3);
}

// What leaving a page asks, and whether it leaves.
struct ConfirmCase {
  const char* what;
  int page;
  std::function<void(WizardPage&)> edit;
  bool asks;
};

TEST_F(WizardValues, LeavingAsksOnlyWhenTheShownValuesDifferFromTheBlock) {
  // The comparison follows each page's own rule. Step 66536 is cut to 16 bits and equals 1000, and
  // 267 is cut to a byte and equals 11, so neither asks. The vertical gap is compared uncut: 298
  // asks although its low byte is 42. A bidirectional fine value of 6 equals byte 185 but not the
  // file's 3, so it asks.
  const std::vector<ConfirmCase> cases = {
      {"untouched", 144, [](WizardPage&) {}, false},
      {"step changed", 144, [](WizardPage& d) { d.Type(kStepField, "999"); }, true},
      {"step changed beyond 16 bits to the same value", 144,
       [](WizardPage& d) { d.Type(kStepField, "66536"); }, false},
      {"fine changed", 144, [](WizardPage& d) { d.Type(kFineField, "6"); }, true},
      {"fine changed, then another pass chosen", 144,
       [](WizardPage& d) {
         // The choice that follows reloads the field, so the typed value is gone and nothing is
         // left to ask about.
         d.Type(kFineField, "6");
         d.Choose(kPassList, 1);
       },
       false},
      {"another pass chosen, then its value typed", 144,
       [](WizardPage& d) {
         d.Choose(kPassList, 1);
         d.Type(kFineField, "-3");
       },
       false},
      {"another pass chosen, then the first pass's value typed", 144,
       [](WizardPage& d) {
         // 7 belongs to pass index 2. The comparison uses the entry now chosen, index 1 with -3,
         // so the question comes.
         d.Choose(kPassList, 1);
         d.Type(kFineField, "7");
       },
       true},
      {"bidirectional value", 143, [](WizardPage& d) { d.Type(kBidirValue, "12"); }, true},
      {"bidirectional value equal as a signed byte", 143,
       [](WizardPage& d) { d.Type(kBidirValue, "267"); }, false},
      {"bidirectional fine against the file", 157, [](WizardPage& d) { d.Type(kBidirFine, "6"); },
       true},
      {"head gap R->L only", 145,
       [](WizardPage& d) {
         // Switches to the reverse field. A change there alone raises no question, since the
         // forward value is what leaving compares.
         d.Click(kHeadBBox);
         d.Type(kGapReverse, "1");
       },
       false},
      {"head gap L->R", 145, [](WizardPage& d) { d.Type(kGapForward, "1"); }, true},
      {"vertical gap", 146, [](WizardPage& d) { d.Type(kGapVertical, "298"); }, true},
  };
  // Each leaving button, answered No and Yes.
  const int buttons[] = {kNext, kBack, 0};
  for (const ConfirmCase& c : cases) {
    for (int button : buttons) {
      for (ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(::testing::Message()
                     << c.what << ", button " << button << ", answer " << static_cast<int>(answer));
        // The host's list grows over the whole loop, so the count is taken before the page opens
        // and raised by one for the page itself.
        const size_t opened = host_.Opened().size() + 1;  // the page itself
        ui_.ClearRecords();
        // Queued in the cases without a question too; the message count below tells whether one
        // was shown.
        ui_.QueueAnswer(answer);
        bool ended = false;
        RunPage(*this, c.page, [&](WizardPage& d) {
          c.edit(d);
          if (button == 0) {
            d.RequestClose();
          } else {
            d.Click(button);
          }
          // Must be read before End, which closes the page in either case and would hide whether
          // the button did.
          ended = d.HasEnded();
          d.End(ui::kResultCancel);
        });
        EXPECT_EQ(ui_.MessageCount(), c.asks ? 1u : 0u);
        if (c.asks) {
          EXPECT_EQ(ui_.Messages()[0].text,
                    "The parametre have been changed now, quit without save?");
          EXPECT_EQ(ui_.Messages()[0].caption, "Tip");
          EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::YesNo);
        }
        // Yes means leaving without saving; No keeps the page open and opens no other.
        const bool leaves = !c.asks || answer == ui::Answer::Yes;
        EXPECT_EQ(ended, leaves);
        // A page it leads to opens (and, without a script, closes at once).
        EXPECT_EQ(host_.Opened().size() - opened, leaves && button != 0 ? 1u : 0u);
      }
    }
  }
}

TEST_F(WizardValues, TheHorizontalGapDirectionSwitchesTheEditableField) {
  // Passed to both pages, so the second one meets the direction that the first left behind.
  WizardSession session;
  RunPage(
      *this, 145,
      [&](WizardPage& d) {
        EXPECT_TRUE(d.Checked(kHeadABox));
        EXPECT_FALSE(d.Checked(kHeadBBox));
        EXPECT_TRUE(d.Enabled(kGapForward));
        EXPECT_FALSE(d.Enabled(kGapReverse));
        EXPECT_EQ(session.headGapDirection, 0);
        d.Click(kHeadBBox);
        EXPECT_FALSE(d.Enabled(kGapForward));
        EXPECT_TRUE(d.Enabled(kGapReverse));
        EXPECT_FALSE(d.Checked(kHeadABox));
        EXPECT_EQ(session.headGapDirection, 1);
        d.Click(kHeadABox);
        EXPECT_EQ(session.headGapDirection, 0);
        EXPECT_TRUE(d.Enabled(kGapForward));
        // Leaves the direction at 1, so that the second page has something to reset; at 0 the
        // check there would prove nothing.
        d.Click(kHeadBBox);
        d.End(ui::kResultCancel);
      },
      &session);
  // Opening the page again resets the choice.
  RunPage(
      *this, 145,
      [&](WizardPage& d) {
        EXPECT_EQ(session.headGapDirection, 0);
        EXPECT_TRUE(d.Checked(kHeadABox));
        d.End(ui::kResultCancel);
      },
      &session);
}

TEST_F(WizardValues, HelpTextsFillTheHelpFieldInBothLanguages) {
  struct Case {
    int page;
    const char* englishStart;
    const char* chineseStart;
  };
  const Case cases[] = {
      {144, "There are two ways to check whether the stepping is adjusted:\r\n",
       "查看步进是否调好的方法有两种:\r\n"},
      {145, "Check the horizontal splicing of the two nozzles:\r\n",
       "检查两个喷头的水平拼接方法:\r\n"},
      {146, "Check the vertical splicing method of the two nozzles: \r\n",
       "检查两个喷头的垂直拼接方法:\r\n"},
      {157, "Check the two-way method:\r\n", "检查双向方法:\r\n"},
  };
  for (const Case& c : cases) {
    for (bool chinese : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.page << (chinese ? " zh" : " en"));
      // The "C" locale selects the English texts. The language is set anew in each round, before
      // the page opens.
      testing::ScopedEnv language("LC_ALL", chinese ? "zh_CN.UTF-8" : "C");
      RunPage(*this, c.page, [&](WizardPage& d) {
        const std::string help = d.Text(kHelp);
        const std::string start = chinese ? c.chineseStart : c.englishStart;
        // Compares the beginning of the text only, including its line break, so later paragraphs
        // can change without touching this test.
        EXPECT_EQ(help.substr(0, start.size()), start);
        d.End(ui::kResultCancel);
      });
    }
  }
}

}  // namespace
}  // namespace velmora::calibration::test
