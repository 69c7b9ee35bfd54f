// The wizard's chains of pages: which page each button opens on each kind of machine, how the
// pages nest over the main window, and what every page shows when it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration_fixture.h"
#include "resources/templates/wizard_ids.h"

namespace velmora::calibration::test {
namespace {

using namespace wizard_ids;
using WizardNavigation = CalibrationFixture;

// One step of a walk: on page `page`, press `button` (0: the window's close box).
struct Step {
  // The template id under which the script is queued, so the walk expects this page to open at
  // this point.
  int page;
  int button;
};

// What a page showed when its script began, before the step's button was pressed.
struct Seen {
  int page;
  std::string title;
  bool backEnabled;
  bool nextEnabled;
};

// Queues the walk's scripts, opens the wizard and returns what each page showed.
std::vector<Seen> Walk(ui::ScriptedDialogHost& host, ui::Dialog& owner,
                       const std::vector<Step>& steps) {
  // The scripts are stored in the host and share this vector through the pointer, so it stays
  // valid even for a script that has not run when Walk returns.
  auto seen = std::make_shared<std::vector<Seen>>();
  for (const Step& step : steps) {
    host.Queue(step.page, [seen, step](ui::Dialog& d) {
      // Recorded before the click, since a click opens the next page inside the call and returns
      // after that page has closed. Recording afterwards would list the pages from the innermost
      // outwards.
      seen->push_back({d.TemplateId(), d.Title(), d.Enabled(kBack), d.Enabled(kNext)});
      if (step.button == 0) {
        d.RequestClose();
      } else {
        EXPECT_TRUE(d.Click(step.button)) << "page " << step.page << " button " << step.button;
      }
    });
  }
  OpenCalibrationWizard(owner);
  // A script left in the queue means that the walk took another way or stopped early.
  EXPECT_EQ(host.Pending(), 0u) << "every page of the walk opened";
  return *seen;
}

std::vector<int> Pages(const std::vector<Seen>& seen) {
  std::vector<int> pages;
  for (const Seen& s : seen) pages.push_back(s.page);
  return pages;
}

// On this machine step 4 is page 143, followed directly by the last page 154; pages 145, 146 and
// 157 are not on the way. Page 153 appears once, at the start: Back on 139 and the restart on 154
// both lead to 135.
TEST_F(WizardNavigation, AOneHeadMachineStartsOnTheTwoHeadPageAndBackLeadsToItsOwnFirstPage) {
  StartWith(OneHeadBlock());
  const std::vector<Step> walk = {
      {153, kNext}, {139, kBack}, {135, kNext}, {139, kNext},
      {144, kNext}, {143, kNext}, {154, kBack}, {135, 0},
  };
  const std::vector<Seen> seen = Walk(host_, owner_, walk);
  EXPECT_EQ(Pages(seen), (std::vector<int>{153, 139, 135, 139, 144, 143, 154, 135}));
  // Opened also counts pages that had no script, so equality with the recorded pages shows that no
  // unexpected page came in between.
  EXPECT_EQ(host_.Opened(), Pages(seen));
  for (const Seen& s : seen) {
    EXPECT_EQ(s.title, "Single nozzle machine's calibration guid") << s.page;
    // The two first pages have nothing to go back to, so Back is off there and on elsewhere in the
    // walk.
    EXPECT_EQ(s.backEnabled, s.page != 135 && s.page != 153) << s.page;
    EXPECT_TRUE(s.nextEnabled) << s.page;
  }
}

// Runs the chain forward with Next, restarts from page 154, jumps to page 157 with a step button
// and then takes Back down to 153. Back follows the step order, not the way the page was reached:
// 157 was opened from 153 but leads back to 146.
TEST_F(WizardNavigation, ATwoHeadMachineWalksSevenStepsForwardAndBack) {
  StartWith(TwoHeadBlock());
  const std::vector<Step> walk = {
      {153, kNext},  {139, kNext}, {144, kNext}, {145, kNext},
      {146, kNext},  {157, kNext}, {154, kBack},  // Restart
      {153, kStep6}, {157, kBack}, {146, kBack}, {145, kBack},
      {144, kBack},  {139, kBack}, {153, 0},
  };
  const std::vector<Seen> seen = Walk(host_, owner_, walk);
  EXPECT_EQ(Pages(seen), (std::vector<int>{153, 139, 144, 145, 146, 157, 154, 153, 157, 146, 145,
                                           144, 139, 153}));
  for (const Seen& s : seen) EXPECT_EQ(s.title, "Double nozzles machine's calibration guid");
}

TEST_F(WizardNavigation, StepButtonsOfTheFirstPagesOpenTheirSteps) {
  struct Case {
    bool twoHeads;
    int first;
    int button;
    int opens;
  };
  // The target depends on the page and not on the machine: step 4 of page 153 opens 145 even on a
  // one-head machine, as the last case shows, while step 4 of page 135 opens 143.
  const Case cases[] = {
      {false, 135, kStep2, 139}, {false, 135, kStep3, 144}, {false, 135, kStep4, 143},
      {false, 135, kStep7, 154}, {true, 153, kStep2, 139},  {true, 153, kStep3, 144},
      {true, 153, kStep4, 145},  {true, 153, kStep5, 146},  {true, 153, kStep6, 157},
      {true, 153, kStep7, 154},  {false, 153, kStep4, 145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " button " << c.button);
    // A new host for each case starts with an empty queue and an empty list of opened pages, so a
    // case that goes wrong leaves nothing behind for the next.
    ui::ScriptedDialogHost host;
    StartWith(c.twoHeads ? TwoHeadBlock() : OneHeadBlock());
    std::vector<Step> walk;
    if (c.first == 135) walk = {{153, kNext}, {139, kBack}};  // the way to page 135
    walk.push_back({c.first, c.button});
    walk.push_back({c.opens, 0});
    const std::vector<Seen> seen = Walk(host, owner_, walk);
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().page, c.opens);
  }
}

TEST_F(WizardNavigation, ClosingTheInnermostPageUnwindsTheChainToTheMainWindow) {
  StartWith(TwoHeadBlock());
  host_.Queue(153, [](ui::Dialog& d) {
    // The call returns after pages 139 and 144 have both closed, so the next line already sees the
    // state of page 153 after the unwinding.
    d.Click(kNext);
    EXPECT_TRUE(d.HasEnded()) << "a page closes itself once the page it opened returned";
  });
  host_.Queue(139, [](ui::Dialog& d) { d.Click(kNext); });
  host_.Queue(144, [](ui::Dialog& d) { d.RequestClose(); });
  // The result of the close box on page 144 travels through 139 and 153 to the caller of the
  // wizard.
  EXPECT_EQ(OpenCalibrationWizard(owner_), ui::kResultCancel);
  EXPECT_EQ(host_.Opened(), (std::vector<int>{153, 139, 144}));

  // "End" on the last page ends the wizard with OK.
  ui::ScriptedDialogHost host;
  host.Queue(153, [](ui::Dialog& d) { d.Click(kStep7); });
  host.Queue(154, [](ui::Dialog& d) { d.Click(kNext); });
  // Page 153 passes on the result of the page it opened, so the OK of page 154 reaches the caller.
  EXPECT_EQ(OpenCalibrationWizard(owner_), ui::kResultOk);
}

TEST_F(WizardNavigation, RestartAndBackFollowTheMachineOfTheLastParameterRead) {
  // The machine becomes two-head on the printer; the Back of step 2 reads the block first and
  // so returns to the two-head page.
  StartWith(OneHeadBlock());
  // Changes the block in the printer after StartWith, so the wizard still holds the one-head
  // values until something reads the block again.
  printer_->SetParameters(TwoHeadBlock());
  host_.Queue(153, [](ui::Dialog& d) { d.Click(kStep2); });
  host_.Queue(139, [](ui::Dialog& d) { d.Click(kBack); });
  host_.Queue(153, [](ui::Dialog& d) { d.RequestClose(); });
  OpenCalibrationWizard(owner_);
  // Without the read, Back on page 139 would have led to 135, the first page of a one-head
  // machine.
  EXPECT_EQ(host_.Opened(), (std::vector<int>{153, 139, 153}));

  // Restart does not read: the machine stays as the last read left it.
  ui::ScriptedDialogHost host;
  StartWith(OneHeadBlock());
  printer_->SetParameters(TwoHeadBlock());
  host.Queue(153, [](ui::Dialog& d) { d.Click(kStep7); });
  host.Queue(154, [](ui::Dialog& d) { d.Click(kBack); });
  host.Queue(135, [](ui::Dialog& d) { d.RequestClose(); });
  OpenCalibrationWizard(owner_);
  // Page 135 at the end shows that the one-head state was still in force, although the printer
  // already held a two-head block.
  EXPECT_EQ(host.Opened(), (std::vector<int>{153, 154, 135}));
}

TEST_F(WizardNavigation, FirstPagesCheckTheHeadBoxesOfTheHeadSelection) {
  struct Case {
    uint8_t heads;
    bool a, b;      // first pages: one box per head
    bool stepTwoA;  // page 139: A when head A is selected, else B
  };
  // The selection sits in the high four bits of byte 90: 0x10 is head A, 0x20 is head B, 0x30 both
  // and 0x00 neither.
  const Case cases[] = {{0x10, true, false, true},
                        {0x20, false, true, false},
                        {0x30, true, true, true},
                        {0x00, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.heads));
    ui::ScriptedDialogHost host;
    ParameterBlock block = OneHeadBlock();
    // Replaces the high four bits and keeps the low four, which are not part of the selection:
    // 0x?5 with heads 0x30 becomes 0x35.
    block[90] = static_cast<uint8_t>((block[90] & 0x0F) | c.heads);
    StartWith(block);
    host.Queue(153, [&](ui::Dialog& d) {
      EXPECT_EQ(d.Checked(kHeadABox), c.a);
      EXPECT_EQ(d.Checked(kHeadBBox), c.b);
      d.Click(kNext);
    });
    host.Queue(139, [&](ui::Dialog& d) {
      // Page 139 has exactly one box checked. Bit 0x10 decides: both heads (0x30) give A, and no
      // head (0x00) falls to B.
      EXPECT_EQ(d.Checked(kHeadABox), c.stepTwoA);
      EXPECT_EQ(d.Checked(kHeadBBox), !c.stepTwoA);
      EXPECT_FALSE(d.Checked(kRightToLeft));
      d.RequestClose();
    });
    OpenCalibrationWizard(owner_);
    // The checks sit inside the scripts, so a page that did not open would otherwise pass
    // unnoticed.
    EXPECT_EQ(host.Pending(), 0u);
  }
}

TEST_F(WizardNavigation, PagesShowTheirTextsInChinese) {
  // Must be in force before the wizard opens and stay so until it returns, since the pages take
  // their texts while they are open.
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  StartWith(TwoHeadBlock());
  host_.Queue(153, [](ui::Dialog& d) {
    EXPECT_EQ(d.Title(), "双喷头校准向导");
    EXPECT_EQ(d.Text(kStepTitle), "第1步 喷孔检查");
    EXPECT_EQ(d.Text(kPrint), "打印测试(&P)");
    EXPECT_EQ(d.Text(kStep4), "4.双头水平");
    d.Click(kStep7);
  });
  host_.Queue(154, [](ui::Dialog& d) {
    EXPECT_EQ(d.Text(kNext), "结束");
    EXPECT_EQ(d.Text(kBack), "重新校准");
    EXPECT_EQ(d.Items(kResolutionList), (std::vector<std::string>{"草稿", "文字", "图像", "照片"}));
    // Four pass counts, one fewer than on page 144, whose list goes on to "Pass 8".
    EXPECT_EQ(d.Items(kPassList),
              (std::vector<std::string>{"Pass 2", "Pass 3", "Pass 4", "Pass 6"}));
    d.RequestClose();
  });
  OpenCalibrationWizard(owner_);
  EXPECT_EQ(host_.Pending(), 0u);
}

}  // namespace
}  // namespace velmora::calibration::test
