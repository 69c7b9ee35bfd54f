// The wizard pages without values of their own: the nozzle check (135, 153), the verticality
// check (139) and the comprehensive print (154).
#include <span>

#include "calibration/wizard_pages.h"
#include "calibration/wizard_values.h"
#include "params/local_settings.h"
#include "resources/templates/wizard_comprehensive.h"
#include "resources/templates/wizard_nozzle_double.h"
#include "resources/templates/wizard_nozzle_single.h"
#include "resources/templates/wizard_verticality.h"

namespace velmora::calibration {
namespace {

using namespace wizard_ids;

// Step buttons of a first page: button id -> page.
struct StepLink {
  int button;
  int page;
};
// The same button can lead elsewhere on the other machine: kStep4 opens 143 here but 145 in the
// two-head table. kStep5 and kStep6 have no entry, so they do nothing on a one-head page.
constexpr StepLink kSingleHeadSteps[] = {
    {kStep2, 139}, {kStep3, 144}, {kStep4, 143}, {kStep7, 154}};
constexpr StepLink kTwoHeadSteps[] = {{kStep2, 139}, {kStep3, 144}, {kStep4, 145},
                                      {kStep5, 146}, {kStep6, 157}, {kStep7, 154}};

// Serves both first pages; the page id picks the dialog template and the step table together, so
// the two always match. Any id other than 135 gets the two-head pair.
class NozzlePage final : public WizardPage {
 public:
  NozzlePage(int pageId, WizardSession& session)
      : WizardPage(pageId == 135 ? kWizardNozzleSingleDialog : kWizardNozzleDoubleDialog, session),
        steps_(pageId == 135 ? std::span<const StepLink>(kSingleHeadSteps)
                             : std::span<const StepLink>(kTwoHeadSteps)) {}

 protected:
  void Open() override {
    SetEnabled(kBack, false);
    SetEnabled(kNext, true);
    // The selection comes from the block as last read; opening the page does not read the printer.
    // Both boxes can be on here: 0x30 checks A and B.
    const uint8_t heads = session_.block->headSelect();
    SetChecked(kHeadABox, (heads & velmora::kHeadA) != 0);
    SetChecked(kHeadBBox, (heads & velmora::kHeadB) != 0);
  }

  void Command(int id, ui::Notify) override {
    if (id == kPrint) {
      // The boxes are read now, on the GUI thread, and captured by value, because the lambda runs
      // on the print worker.
      const HeadBoxes heads = Heads();
      StartPrint([heads](CalibrationPrinter& p) { return p.PrintNozzleCheck(heads); });
    } else if (id == kNext) {
      GoTo(139);
    } else {
      // An id that is not in the table, such as a click on a head box, falls through without
      // effect.
      for (const StepLink& step : steps_) {
        if (step.button == id) {
          GoTo(step.page);
          return;
        }
      }
    }
  }

 private:
  std::span<const StepLink> steps_;
};

class VerticalityPage final : public WizardPage {
 public:
  explicit VerticalityPage(WizardSession& session)
      : WizardPage(kWizardVerticalityDialog, session) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    CheckOneHeadBox();
    // The choice lives in the session, which outlasts the page, so it is reset together with the
    // box; otherwise a reopened page could print in reverse with the box clear.
    session_.verticalityRightToLeft = false;
    SetChecked(kRightToLeft, false);
  }

  void Command(int id, ui::Notify) override {
    switch (id) {
      case kPrint: {
        const HeadBoxes heads = Heads();
        const bool rightToLeft = session_.verticalityRightToLeft;
        StartPrint([heads, rightToLeft](CalibrationPrinter& p) {
          return p.PrintVerticality(heads, rightToLeft);
        });
        break;
      }
      case kNext:
        GoTo(144);
        break;
      case kBack:
        // A parameter read also refreshes the job's doubleHead, which FirstPageOfMachine tests
        // next, so the read has to come first. Its result is ignored: Back works even when the
        // printer does not answer.
        ReadBlock();
        GoTo(FirstPageOfMachine());
        break;
      case kRightToLeft:
        session_.verticalityRightToLeft = Checked(kRightToLeft);
        break;
      default:
        break;
    }
  }
};

class ComprehensivePage final : public WizardPage {
 public:
  explicit ComprehensivePage(WizardSession& session)
      : WizardPage(kWizardComprehensiveDialog, session) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    SetItems(kResolutionList, ResolutionListItems());
    // Only the low 16 bits enter the X lookup: a stored value ending in 0x010E looks up 270.
    SetSelection(kResolutionList, ResolutionIndexOfX(GetLastResolution() & 0xFFFF));
    SetItems(kPassList, PassListItems(4));
    // Unlike the resolution above, the preselected pass entry follows the Y resolution of the
    // selected print file, not the local settings.
    SetSelection(kPassList, ResolutionIndexOfY(session_.fileResolutionY));
  }

  void Command(int id, ui::Notify) override {
    switch (id) {
      case kPrint: {
        const uint8_t resolution = SelectedIndex(kResolutionList);
        const uint8_t pass = SelectedIndex(kPassList);
        StartPrint([resolution, pass](CalibrationPrinter& p) {
          return p.PrintComprehensive(resolution, pass);
        });
        break;
      }
      case kNext:  // "结束" / "End"
        // Each page below that opened the next through GoTo ends with this same result, so the
        // whole wizard closes.
        End(ui::kResultOk);
        break;
      case kBack:  // "重新校准" / "Restart"
        // Restarting opens a first page on top of this one; the earlier pages stay in the chain
        // until that page returns.
        GoTo(FirstPageOfMachine());
        break;
      default:
        break;
    }
  }

 private:
  uint8_t SelectedIndex(int list) const {
    const int selection = Selection(list);
    // A negative selection becomes entry 0; cast directly, -1 would turn into index 255.
    return static_cast<uint8_t>(selection > 0 ? selection : 0);
  }
};

}  // namespace

std::unique_ptr<WizardPage> MakeNozzlePage(int pageId, WizardSession& session) {
  return std::make_unique<NozzlePage>(pageId, session);
}

std::unique_ptr<WizardPage> MakeVerticalityPage(WizardSession& session) {
  return std::make_unique<VerticalityPage>(session);
}

std::unique_ptr<WizardPage> MakeComprehensivePage(WizardSession& session) {
  return std::make_unique<ComprehensivePage>(session);
}

// GoTo opens its pages through here, so a page id used in a step table or a Next button also needs
// a case; without one the button does nothing.
std::unique_ptr<WizardPage> MakeWizardPage(int pageId, WizardSession& session) {
  switch (pageId) {
    case 135:
    case 153:
      return MakeNozzlePage(pageId, session);
    case 139:
      return MakeVerticalityPage(session);
    case 144:
      return MakeVerticalAxisPage(session);
    case 143:
    case 157:
      return MakeBidirPage(pageId, session);
    case 145:
      return MakeHeadGapHorizontalPage(session);
    case 146:
      return MakeHeadGapVerticalPage(session);
    case 154:
      return MakeComprehensivePage(session);
    default:
      return nullptr;
  }
}

}  // namespace velmora::calibration
