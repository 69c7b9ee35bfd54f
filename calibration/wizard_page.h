// The calibration wizard: one modal page per step, each opening the next as a new modal dialog
// over the main window and closing itself when that returns, so that closing the innermost page
// unwinds the chain.
//
// Threads: the pages run on the GUI thread; their test prints run on the page's print worker
// (calibration/wizard_print_worker.h) while the page stays open and locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "calibration/wizard_print_worker.h"
#include "calibration/wizard_prints.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora::calibration {

// What the pages of one wizard run share.
struct WizardSession {
  ui::Dialog* owner = nullptr;  // the main window: every page opens over it
  PrinterParameters* block = nullptr;
  PrintJob* job = nullptr;  // its doubleHead, as the last parameter read left it, picks the chain
  CalibrationPrinter* printer = nullptr;
  // Resolution of the print file selected in the main window.
  uint32_t fileResolutionX = 270;
  uint32_t fileResolutionY = 600;
  // The remembered choices, reset when their page opens.
  uint8_t headGapDirection = 0;  // 0 = L->R, 1 = R->L
  bool verticalityRightToLeft = false;
};

class WizardPage : public ui::Dialog {
 public:
  WizardPage(const ui::DialogTemplate& dialogTemplate, WizardSession& session);
  ~WizardPage() override;

  // True while the page's test print runs. Any thread.
  bool Printing() const { return worker_.Busy(); }
  // Waits until the page's test print has ended and the page is given back. GUI thread.
  void WaitForPrint() { worker_.Join(); }
  // Result of the last test print of this page.
  bool LastPrintResult() const { return worker_.LastResult(); }

 protected:
  // Fills the page when it opens (after the title). GUI thread.
  virtual void Open() = 0;
  // The page's commands (never while a print runs). GUI thread.
  virtual void Command(int id, ui::Notify code) = 0;
  // The unsaved-change test of the pages that edit values: true when the fields show what the
  // block holds. Pages without values always pass.
  virtual bool FieldsMatchBlock() const { return true; }
  // Whether the window's close box asks the unsaved-change question first.
  virtual bool ConfirmOnClose() const { return false; }

  // The unsaved-change test: passes when the fields match the block, otherwise asks the operator
  // and passes only on Yes.
  bool Confirm();
  // Reads the parameter block from the printer (the result only tells whether it worked).
  bool ReadBlock();
  // Opens page `pageId` modally over the main window and, once it returns, ends this page with
  // its result.
  void GoTo(int pageId);
  // The first page of the chain of this machine: 153 on a two-head machine, else 135.
  int FirstPageOfMachine() const;
  // Starts `print` with the session's printer on the print worker.
  void StartPrint(std::function<bool(CalibrationPrinter&)> print);
  // Shows an information box owned by the page.
  // Checks the head boxes 1073/1074 as pages 139, 143, 144 and 157 do: A when the printer's head
  // selection has head A, otherwise B.
  void CheckOneHeadBox();
  HeadBoxes Heads() const;

  // Saves the page's fields: reads the block (stops silently when that fails), snapshots it,
  // lets `store` put the fields into the block, saves by difference and reports success.
  void SaveFields(const std::function<void()>& store);

  WizardSession& session_;

 private:
  void OnInit() final;
  void OnCommand(int id, ui::Notify code) final;
  void OnClose() final;

  PrintWorker worker_;  // last: its print is joined before anything else goes
};

// Creates the page of dialog `pageId` (135, 153, 139, 144, 143, 145, 146, 157, 154); nullptr
// for any other id.
std::unique_ptr<WizardPage> MakeWizardPage(int pageId, WizardSession& session);

}  // namespace velmora::calibration
