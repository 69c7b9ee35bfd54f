// The wizard pages that edit a calibration value: vertical axis (144), bidirectional (143 on a
// one-head machine, 157 on a two-head machine), horizontal and vertical head gap (145, 146).
//
// Each shows the value of the index selected in its list, reloads it on every notification of
// the list, stores it with Save and asks before leaving when the fields differ from the block.
#include <string>

#include "calibration/wizard_pages.h"
#include "calibration/wizard_texts.h"
#include "calibration/wizard_values.h"
#include "params/local_settings.h"
#include "resources/templates/wizard_bidir_double.h"
#include "resources/templates/wizard_bidir_single.h"
#include "resources/templates/wizard_head_gap_horizontal.h"
#include "resources/templates/wizard_head_gap_vertical.h"
#include "resources/templates/wizard_vertical_axis.h"

namespace velmora::calibration {
namespace {

using namespace wizard_ids;

std::string Decimal(int32_t value) {
  return std::to_string(value);
}

// The base of the value pages: list, fields and the page-change rules they share.
class ValuePage : public WizardPage {
 public:
  ValuePage(const ui::DialogTemplate& dialogTemplate, WizardSession& session, int list,
            int nextPage, int backPage)
      : WizardPage(dialogTemplate, session),
        list_(list),
        nextPage_(nextPage),
        backPage_(backPage) {}

 protected:
  // Refills the fields from the block for the selected index.
  virtual void Reload() = 0;
  // Stores the fields into the block (Save, between snapshot and save).
  virtual void Store() = 0;
  // Starts the page's print with the fields as they are.
  virtual void Print() = 0;
  // What Next does once the confirm test passed (page 144 reads the block first).
  virtual void Forward() { GoTo(nextPage_); }

  void Command(int id, ui::Notify) override {
    if (id == kPrint) {
      Print();
    } else if (id == kSave) {
      SaveFields([this] { Store(); });
    } else if (id == kNext) {
      if (Confirm()) Forward();
    } else if (id == kBack) {
      if (Confirm()) GoTo(backPage_);
    } else if (id == list_) {
      Reload();  // any notification of the list
    } else {
      OtherCommand(id);
    }
  }
  virtual void OtherCommand(int /*id*/) {}

  bool ConfirmOnClose() const override { return true; }

  uint8_t Index() const {
    const int selection = Selection(list_);
    return static_cast<uint8_t>(selection > 0 ? selection : 0);
  }
  int32_t SaveValue(int id) const { return ParseSignedDecimal(Text(id), kSaveFieldChars); }
  int32_t PrintValue(int id) const { return ParseSignedDecimal(Text(id), kPrintFieldChars); }
  PrinterParameters& Block() const { return *session_.block; }

 private:
  const int list_;
  const int nextPage_;
  const int backPage_;
};

// Page 144: paper-feed step value and the fine value of the selected pass index.
class VerticalAxisPage final : public ValuePage {
 public:
  explicit VerticalAxisPage(WizardSession& session)
      : ValuePage(kWizardVerticalAxisDialog, session, kPassList, 0, 139) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    SetItems(kPassList, PassListItems(5));
    SetSelection(kPassList, ResolutionIndexOfY(session_.fileResolutionY));
    Reload();
    CheckOneHeadBox();
    SetText(kHelp, WizardHelpText(144));
    SetRange(kSpin + kStepField, 0, 10000);
    SetRange(kSpin + kFineField, -100, 100);
  }

  void Reload() override {
    SetText(kStepField, Decimal(Block().stepValue()));
    SetText(kFineField, Decimal(GetStepFine(Block(), Index())));
  }

  void Store() override {
    Block().setStepValue(static_cast<uint16_t>(SaveValue(kStepField)));
    const int32_t fine = SaveValue(kFineField);
    if (fine >= -100 && fine <= 100) {
      SetStepFine(Block(), Index(), fine);
    } else {
      ui::Inform(*this, FineRangeMessage(fine), "Tip");
    }
  }

  bool FieldsMatchBlock() const override {
    return static_cast<uint16_t>(SaveValue(kStepField)) == Block().stepValue() &&
           SaveValue(kFineField) == GetStepFine(Block(), Index());
  }

  void Print() override {
    const uint8_t pass = Index();
    const int32_t step = PrintValue(kStepField), fine = PrintValue(kFineField);
    StartPrint([=](CalibrationPrinter& p) { return p.PrintVerticalAxis(pass, step, fine); });
  }

  void Forward() override {
    ReadBlock();
    GoTo(session_.job->doubleHead == 1 ? 145 : 143);
  }
};

// Pages 143 and 157: bidirectional value and fine value of the selected resolution index.
class BidirPage final : public ValuePage {
 public:
  BidirPage(int pageId, WizardSession& session)
      : ValuePage(pageId == 143 ? kWizardBidirSingleDialog : kWizardBidirDoubleDialog, session,
                  kResolutionList, 154, pageId == 143 ? 144 : 146),
        twoHead_(pageId == 157) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    SetItems(kResolutionList, ResolutionListItems());
    // The one-head page starts at the resolution of the last job, the two-head page at the
    // print file's.
    const uint32_t x = twoHead_ ? session_.fileResolutionX : (GetLastResolution() & 0xFFFF);
    SetSelection(kResolutionList, ResolutionIndexOfX(x));
    Reload();
    CheckOneHeadBox();
    if (twoHead_) SetText(kHelp, WizardHelpText(157));
    SetRange(kSpin + kBidirValue, 0, 200);
    SetRange(kSpin + kBidirFine, 0, 10);
  }

  void Reload() override {
    SetText(kBidirValue, Decimal(Block().bidirValue(Index())));
    SetText(kBidirFine, Decimal(GetBidirFine(Block(), Index())));
  }

  void Store() override {
    Block().setBidirValue(Index(), static_cast<uint8_t>(SaveValue(kBidirValue)));
    SetBidirFine(Block(), Index(), static_cast<uint8_t>(SaveValue(kBidirFine)));
  }

  bool FieldsMatchBlock() const override {
    return static_cast<int8_t>(SaveValue(kBidirValue)) ==
               static_cast<int8_t>(Block().bidirValue(Index())) &&
           static_cast<int8_t>(SaveValue(kBidirFine)) ==
               static_cast<int8_t>(GetBidirFine(Block(), Index()));
  }

  void Print() override {
    const uint8_t resolution = Index();
    const int32_t value = PrintValue(kBidirValue), fine = PrintValue(kBidirFine);
    if (twoHead_) {
      StartPrint(
          [=](CalibrationPrinter& p) { return p.PrintBidirTwoHead(resolution, value, fine); });
    } else {
      StartPrint(
          [=](CalibrationPrinter& p) { return p.PrintBidirSingleHead(resolution, value, fine); });
    }
  }

 private:
  const bool twoHead_;
};

// Page 145: head B's horizontal offset of the selected resolution index, for each direction.
class HeadGapHorizontalPage final : public ValuePage {
 public:
  explicit HeadGapHorizontalPage(WizardSession& session)
      : ValuePage(kWizardHeadGapHorizontalDialog, session, kResolutionList, 146, 144) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    SetItems(kResolutionList, ResolutionListItems());
    SetSelection(kResolutionList, ResolutionIndexOfX(session_.fileResolutionX));
    Reload();
    SetText(kHelp, WizardHelpText(145));
    SetRange(kSpin + kGapForward, 0, 250);
    SetRange(kSpin + kGapReverse, 0, 250);
    ChooseDirection(0);
  }

  void OtherCommand(int id) override {
    if (id == kHeadABox) ChooseDirection(0);  // "L->R"
    if (id == kHeadBBox) ChooseDirection(1);  // "R->L"
  }

  void Reload() override {
    SetText(kGapForward, Decimal(Block().headGapForward(Index())));
    SetText(kGapReverse, Decimal(Block().headGapReverse(Index())));
  }

  void Store() override {
    Block().setHeadGapForward(Index(), static_cast<uint8_t>(SaveValue(kGapForward)));
    Block().setHeadGapReverse(Index(), static_cast<uint8_t>(SaveValue(kGapReverse)));
  }

  // The R->L field is not compared.
  bool FieldsMatchBlock() const override {
    return static_cast<int8_t>(SaveValue(kGapForward)) ==
           static_cast<int8_t>(Block().headGapForward(Index()));
  }

  void Print() override {
    const uint8_t resolution = Index();
    const int32_t forward = PrintValue(kGapForward), reverse = PrintValue(kGapReverse);
    const uint8_t direction = session_.headGapDirection;
    StartPrint([=](CalibrationPrinter& p) {
      return p.PrintHeadGapHorizontal(resolution, forward, reverse, direction);
    });
  }

 private:
  // Direction 0 edits the L->R field, 1 the R->L field.
  void ChooseDirection(uint8_t direction) {
    session_.headGapDirection = direction;
    const bool forward = direction == 0;
    SetChecked(kHeadABox, forward);
    SetChecked(kHeadBBox, !forward);
    SetEnabled(kGapForward, forward);
    SetEnabled(kSpin + kGapForward, forward);
    SetEnabled(kGapReverse, !forward);
    SetEnabled(kSpin + kGapReverse, !forward);
  }
};

// Page 146: head B's vertical offset of the selected pass index.
class HeadGapVerticalPage final : public ValuePage {
 public:
  explicit HeadGapVerticalPage(WizardSession& session)
      : ValuePage(kWizardHeadGapVerticalDialog, session, kPassList, 157, 145) {}

 protected:
  void Open() override {
    SetEnabled(kBack, true);
    SetEnabled(kNext, true);
    SetItems(kPassList, PassListItems(5));
    SetSelection(kPassList, ResolutionIndexOfY(session_.fileResolutionY));
    Reload();
    SetText(kHelp, WizardHelpText(146));
    SetRange(kSpin + kGapVertical, 0, 250);
  }

  void Reload() override { SetText(kGapVertical, Decimal(Block().headGapVertical(Index()))); }

  void Store() override {
    Block().setHeadGapVertical(Index(), static_cast<uint8_t>(SaveValue(kGapVertical)));
  }

  bool FieldsMatchBlock() const override {
    return static_cast<uint16_t>(SaveValue(kGapVertical)) == Block().headGapVertical(Index());
  }

  void Print() override {
    const uint8_t pass = Index();
    const int32_t value = PrintValue(kGapVertical);
    StartPrint([=](CalibrationPrinter& p) { return p.PrintHeadGapVertical(pass, value); });
  }
};

}  // namespace

std::unique_ptr<WizardPage> MakeVerticalAxisPage(WizardSession& session) {
  return std::make_unique<VerticalAxisPage>(session);
}

std::unique_ptr<WizardPage> MakeBidirPage(int pageId, WizardSession& session) {
  return std::make_unique<BidirPage>(pageId, session);
}

std::unique_ptr<WizardPage> MakeHeadGapHorizontalPage(WizardSession& session) {
  return std::make_unique<HeadGapHorizontalPage>(session);
}

std::unique_ptr<WizardPage> MakeHeadGapVerticalPage(WizardSession& session) {
  return std::make_unique<HeadGapVerticalPage>(session);
}

}  // namespace velmora::calibration
