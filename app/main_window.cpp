/*
 * Runs the main dialog: it fills the controls from the stored settings and the printer's parameter
 * block, answers commands, and starts the job, translation and preview threads. A chosen path is
 * kept in the path edit and in request_; JobThread takes it from there, reads the other options
 * from the controls and switches the dialog between its printing and idle states. A timer
 * refreshes the progress texts from counters that the worker threads advance. jobThreadActive_
 * spans the job thread's whole run, jobRunning_ only the printing state. The destructor joins the
 * threads because they use this object.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/job_options.h"
#include "app/job_progress.h"
#include "app/job_thread.h"
#include "base/byte_order.h"
#include "link/log.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "params/param_messages.h"
#include "params/table_files.h"
#include "pipeline/print_job.h"
#include "platform/locale.h"
#include "ui/ui_services.h"
#include "zykreader/include/zykreader.h"

namespace velmora {

namespace {

using namespace main_dialog;

// The same limits as in FillJobFromOptions, so that the Print button and the job read the same
// number from the same text.
constexpr size_t kCopiesChars = 7;
constexpr size_t kNumberChars = 15;
constexpr size_t kPathChars = 511;  // JobRequest.path and TranslationRequest.path hold 512 bytes

// The position in this list is the ink number that is saved and passed to the job, so reordering
// entries would change what a stored choice means. The English list must keep the same order, and
// InkItems expects eight entries in both.
constexpr const char* kInkNamesChinese[] = {
    "油性(DX11_ECO-300-20170205-A)",
    "水性(DX11_DYE-300-20170206-A)",
    "调试波形(单点出墨)",
    "不加载波形",
    "油性(DX11-ECO-360-20170315-A)解决飞墨",
    "热转印(DX11-SUB-360-20170331-BQ)",
    "涂料(DX11-COATING-360-0411-1148)",
    "油性3点(DX11-ECO-300-0425-D3)",
};
constexpr const char* kInkItemsEnglish[] = {
    "(1)ECO(DX11_ECO-300-20170205-A)",
    "(2)Water-based(DX11_DYE-300-20170206-A)",
    "(3)Debug wave",
    "(4)None",
    "(5)ECO(DX11-ECO-360-20170315-A)",
    "(6)SUB(DX11-SUB-360-20170331-BQ)",
    "(7)COATING(DX11-COATING-360-0411-1148)",
    "(8)ECO(DX11-ECO-300-0425-D3)",
};
constexpr int kPaperItems = 16;
// Only the first five entries have names; the others are null pointers, which PaperItems replaces
// with lettered types.
constexpr const char* kPaperNamesChinese[kPaperItems] = {"水性PP", "油性PP", "水性相纸", "油性车帖",
                                                         "棉布"};
constexpr const char* kPaperNamesEnglish[kPaperItems] = {
    "Water-based PP", "ECO PP", "Water-based Photo", "ECO body stick", "Cotton"};

// The check boxes that unlock an edit.
struct Unlock {
  int box;
  int edit;
};
// OnCommand searches this table before its switch, so a new pair of box and edit needs no case of
// its own there.
constexpr Unlock kUnlocks[] = {
    {kStartPositionCheck, kStartPosition},
    {kWhiteRateCheck, kWhiteRate},
    {kBarWidthCheck, kBarWidth},
    {kBarMarginCheck, kBarMargin},
    {kSpitCheck, kSpit},
    {kXCheck, kX},
    {kYCheck, kY},
};
// The value edits the printing state locks and the idle state unlocks by their boxes.
constexpr Unlock kValueEdits[] = {
    {kBarWidthCheck, kBarWidth},
    {kBarMarginCheck, kBarMargin},
    {kStartPositionCheck, kStartPosition},
    {kWhiteRateCheck, kWhiteRate},
    {kSpitCheck, kSpit},
};
// The option controls of the printing state.
constexpr int kOptionControls[] = {
    kInk,        kRipParvex,     kRipPhotoPrint,  kRipAicolor,         kRipWasatch,     kPath,
    kChooseFile, kCalibration,   kDriverSetup,    kSeriesColor,        kDataImport,     kDataExport,
    kEngineer,   kCalibrator,    kSave,           kByLength,           kByCopies,       kXCheck,
    kYCheck,     kBarWidthCheck, kBarMarginCheck, kStartPositionCheck, kWhiteRateCheck, kSpitCheck,
    kVentHole,   kVentArea,      kVentWidth,      kVentLength,         kVentShrink,
};

std::string Decimal(uint32_t value) {
  return std::to_string(value);
}

std::string Bounded(const std::string& text, size_t chars) {
  return text.substr(0, std::min(text.size(), chars));
}

std::vector<std::string> InkItems(bool chinese) {
  std::vector<std::string> items;
  for (int i = 0; i < 8; ++i) {
    // The Chinese names get their number here, while the English ones already carry it.
    items.push_back(chinese ? "(" + std::to_string(i + 1) + ")" + kInkNamesChinese[i]
                            : kInkItemsEnglish[i]);
  }
  return items;
}

std::vector<std::string> PaperItems(bool chinese) {
  std::vector<std::string> items;
  bool named = true;
  for (int i = 0; i < kPaperItems; ++i) {
    const char* name = (chinese ? kPaperNamesChinese : kPaperNamesEnglish)[i];
    // The first missing name ends the named part for good, so item 5 becomes "(5)TYPE-F", the
    // letter being 'A' + 5.
    if (name == nullptr || *name == '\0') named = false;
    char text[64];
    if (named) {
      std::snprintf(text, sizeof text, "(%d)%s", i, name);
    } else {
      std::snprintf(text, sizeof text, "(%d)TYPE-%c", i, 'A' + i);
    }
    items.emplace_back(text);
  }
  return items;
}

void CopyPath(char (&dst)[512], const std::string& path) {
  // A longer path is cut to 511 bytes, which leaves room for the terminator in the 512-byte field.
  const size_t n = std::min(path.size(), kPathChars);
  std::memcpy(dst, path.data(), n);
  dst[n] = '\0';
}

uint8_t LowByte(uint32_t v) {
  // The higher bits are dropped, not held at the limit: 300 becomes 44.
  return static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

JobRequest& GetJobRequest() {
  // One record serves the whole process and outlives each dialog; that is why the destructor takes
  // its own pointer out of it.
  static JobRequest request{};
  return request;
}

MainDialog::MainDialog(bool connected, PrintJob& job, PrinterParameters& block)
    : ui::Dialog(kMainDialog),
      job_(job),
      block_(block),
      request_(GetJobRequest()),
      connected_(connected ? 1 : 0) {}

MainDialog::~MainDialog() {
  // The threads' functions hold `this`, so they must end before the members go. The preview is
  // asked to stop, whereas the job and the translation are waited for until they end by
  // themselves.
  preview_.Join();
  JoinJobThread();
  JoinTranslationThread();
  // The pointer is cleared only if it is still this dialog's, so that another dialog's
  // registration survives.
  if (request_.hDialog == this) request_.hDialog = nullptr;
}

void MainDialog::JoinJobThread() {
  if (jobThread_.joinable()) jobThread_.join();
}

void MainDialog::JoinTranslationThread() {
  if (translationThread_.joinable()) translationThread_.join();
}

void MainDialog::JoinPreview() {
  // Waits without asking the preview to stop, so the picture is finished and not given up.
  preview_.Wait();
}

// --- Set-up ---

void MainDialog::OnInit() {
  InitMainDialog();
}

void MainDialog::InitMainDialog() {
  job_.swathLimit = 0xFFFFFFFF;
  const bool chinese = platform::IsChineseUi();
  SetItems(kInk, InkItems(chinese));
  SetItems(kPaper, PaperItems(chinese));

  SetEnabled(kX, false);
  SetEnabled(kY, false);
  for (int id : {kRipParvex, kRipPhotoPrint, kRipAicolor, kRipWasatch, kStartPositionCheck,
                 kWhiteRateCheck}) {
    SetChecked(id, false);
  }

  settings_ = DefaultLocalSettings();
  LoadLocalSettings(settings_);  // a missing file keeps the defaults, a short one its own bytes

  SetSelection(kInk, settings_.inkType);
  SetSelection(kPaper, settings_.paperType);
  // The length is bounded, so a stored path without a terminator is not read beyond its field.
  const std::string path(settings_.path, strnlen(settings_.path, kPathChars));
  SetText(kPath, path);
  CopyPath(request_.path, path);
  SetChecked(kNoMargin, settings_.noMargin == 1);
  switch (static_cast<RipKind>(settings_.ripKind)) {
    case RipKind::PhotoPrint:
      SetChecked(kRipPhotoPrint, true);
      break;
    case RipKind::Aicolor:
      SetChecked(kRipAicolor, true);
      break;
    case RipKind::Parvex:
      SetChecked(kRipParvex, true);
      break;
    default:  // Wasatch, and any value the settings should not hold
      SetChecked(kRipWasatch, true);
      break;
  }

  SetText(kLength, Decimal(settings_.lengthMm));
  SetText(kCopies, Decimal(settings_.copies));
  // Only the number of the active mode is copied into its member, which the test for the Print
  // button below reads.
  if (settings_.byCopies != 0) {
    copiesValue_ = settings_.copies;
    SetChecked(kByCopies, true);
    SetChecked(kByLength, false);
    SetEnabled(kLength, false);
    SetEnabled(kCopies, true);
    SetEnabled(kNoMargin, true);
  } else {
    lengthValue_ = settings_.lengthMm;
    SetChecked(kByLength, true);
    SetChecked(kByCopies, false);
    SetEnabled(kLength, true);
    SetEnabled(kCopies, false);
  }

  request_.hDialog = this;
  if (!chinese) ApplyEnglishCaptions();
  RefreshTitle();

  SetVisible(kProgressText, false);
  SetVisible(kProgressBar, false);
  StartTimer(kProgressTimer, kProgressTimerMs);
  SetEnabled(kPause, false);
  SetEnabled(kStop, false);
  // Printing needs a path as well as a count or length above zero.
  SetEnabled(kPrint, (lengthValue_ > 0 || copiesValue_ > 0) && !path.empty());

  // Without a printer the X and Y edits are left alone, while the edits further down are filled
  // from the block in either case.
  if (Connected()) {
    startPositionShown_ = GetStartPositionMm(block_);
    SetText(kX, Decimal(startPositionShown_));
    SetText(kY, Decimal(block_.yPosition()));
  }
  SetText(kBarWidth, Decimal(block_.colourBarWidth()));
  SetText(kStartPosition, Decimal(GetStartPositionMm(block_)));
  SetText(kWhiteRate, Decimal(block_.whiteInkRate()));
  SetText(kBarMargin, Decimal(block_.colourBarMargin()));
  SetText(kSpit, Decimal(block_.spitThreshold()));
  // These edits stay locked until OnCommand sees their box ticked.
  for (int id : {kBarWidth, kStartPosition, kWhiteRate, kBarMargin, kSpit}) SetEnabled(id, false);
  SetChecked(kLeftToRight, GetLeftToRight(block_) == 1);

  SetChecked(kVentHole, settings_.ventHole == 1);
  const int ventEdits[] = {kVentArea, kVentWidth, kVentLength, kVentShrink};
  for (int i = 0; i < 4; ++i) SetText(ventEdits[i], Decimal(settings_.ventHoleValues[i]));

  // This comes last because StartPreview reads the path edit and the selected RIP, which must both
  // be set by then.
  if (!path.empty()) StartPreview();
}

void MainDialog::ApplyEnglishCaptions() {
  for (const ui::ControlTemplate& control : Template().controls) {
    // A control without an English caption keeps the text it has.
    if (control.english != nullptr) SetText(control.id, control.english);
  }
}

void MainDialog::RefreshTitle() {
  const uint32_t connected = connected_.load();
  // The title is written only when the connection state changes, so callers may call this freely.
  // The board numbers in it are those of that moment.
  if (connected == shownConnected_) return;
  shownConnected_ = connected;
  char title[256];
  if (connected != 0) {
    std::snprintf(title, sizeof title, "Velmora Tool 3200 V%d(%d)_CW - M:%d-%X-%d C:%d-%X-%d,%d",
                  103, 10, job_.mainBoardVersion, job_.mainBoardCode, job_.mainBoardSerial,
                  job_.carriageBoardVersion, job_.carriageBoardCode, job_.carriageBoardSerial,
                  job_.machineCode);
  } else {
    std::snprintf(title, sizeof title, "Velmora Tool 3200 V%d(%d)_CW - %s", 103, 10,
                  LinkStateText(false));
  }
  SetTitle(title);
}

void MainDialog::NoteConnected(bool connected) {
  connected_ = connected ? 1 : 0;
  RefreshTitle();
}

// --- Readers of the dialog ---

RipKind MainDialog::SelectedRip() const {
  // The first ticked box in this order decides, and with none ticked the result is Parvex.
  if (Checked(kRipPhotoPrint)) return RipKind::PhotoPrint;
  if (Checked(kRipAicolor)) return RipKind::Aicolor;
  if (Checked(kRipWasatch)) return RipKind::Wasatch;
  return RipKind::Parvex;
}

uint8_t MainDialog::WhiteRateOption() const {
  // The value is a bit, not a flag of 0 or 1: OptionBits combines it with 1 and 4 for the job
  // request, and SaveLocalSettings stores it as it is.
  return Checked(kWhiteRateCheck) ? 2 : 0;
}

uint32_t MainDialog::CopiesFromDialog() const {
  return ParseBoundedDecimal(Text(kCopies), kCopiesChars);
}

uint32_t MainDialog::LengthFromDialog() const {
  return ParseBoundedDecimal(Text(kLength), kNumberChars);
}

bool MainDialog::SeamlessChecked() const {
  return Checked(kNoMargin);
}

int MainDialog::InkSelection() const {
  // The result may be negative, which JobThread turns into 0 before it narrows the number to a
  // byte.
  return Selection(kInk);
}

bool MainDialog::ByLengthChecked() const {
  return Checked(kByLength);
}

// --- Commands ---

bool MainDialog::PathEntered() const {
  return !Text(kPath).empty();
}

void MainDialog::UpdatePrintForValue(uint32_t value) {
  SetEnabled(kPrint, value > 0 && PathEntered());
}

void MainDialog::OnCommand(int id, ui::Notify /*code*/) {
  // A box from the table only locks or unlocks its edit, so nothing in the switch has to deal with
  // it.
  for (const Unlock& unlock : kUnlocks) {
    if (unlock.box == id) {
      SetEnabled(unlock.edit, Checked(id));
      return;
    }
  }
  switch (id) {
    case kCopies:
      copiesValue_ = CopiesFromDialog();
      UpdatePrintForValue(copiesValue_);
      break;
    case kLength:
      lengthValue_ = LengthFromDialog();
      UpdatePrintForValue(lengthValue_);
      break;
    case kInk: {
      const int selection = Selection(kInk);
      // A selection of -1 would become 255 in the cast, so a negative value is stored as 0.
      settings_.inkType = static_cast<uint8_t>(selection < 0 ? 0 : selection);
      break;
    }
    case kByLength:
    case kByCopies: {
      // Whichever box was clicked, its state decides the mode; the other box follows.
      const bool byLength = id == kByLength ? Checked(kByLength) : !Checked(kByCopies);
      // Unticking "by copies" makes byLength true and ticks "by length"; ticking it makes byLength
      // false and clears the other. One of the two is thus always set after a click.
      SetChecked(id == kByLength ? kByCopies : kByLength, id == kByLength ? !byLength : byLength);
      SetEnabled(kLength, byLength);
      SetEnabled(kCopies, !byLength);
      // The no-margin option belongs to printing by copies, so the length mode locks it.
      SetEnabled(kNoMargin, !byLength);
      break;
    }
    case kChooseFile:
      ChooseFile();
      break;
    case kVentHole:
      // Ticking the box starts a translation of the path in the edit; clearing it starts nothing.
      if (Checked(kVentHole)) StartTranslation(Text(kPath));
      break;
    case kPrint:
      StartJob();
      break;
    case kPause:
      PauseOrContinue();
      break;
    case kStop:
      Stop();
      break;
    case kSave:
      SaveCommand();
      break;
    case kDataExport:
    case kDataImport: {
      const int selection = Selection(kPaper);
      // A negative selection is replaced before the cast, which would otherwise turn it into a
      // huge index.
      const size_t index = static_cast<size_t>(selection < 0 ? 0 : selection);
      if (id == kDataExport) {
        ExportParameterTable(this, index, block_, job_);
      } else {
        ImportParameterTable(this, index, block_, job_, [this] { RefreshTitle(); });
      }
      break;
    }
    case kEngineer:
      OpenWindow(hooks.passwordThenSetup);
      break;
    case kDriverSetup:
      OpenWindow(hooks.driverIo);
      break;
    case kSeriesColor:
      OpenWindow(hooks.colourSequence);
      break;
    case kCalibration:
      OpenWindow(hooks.calibrationDialog);
      break;
    case kCalibrator:
      // The parameters and the file's resolution are read before the wizard opens, so that it
      // starts from current values.
      ReadParameters(block_, job_);
      ReadPrintFileResolution();
      if (hooks.calibrationWizard) hooks.calibrationWizard(*this);
      break;
    default:
      break;
  }
}

void MainDialog::OpenWindow(const MainWindowHooks::Open& hook) {
  // Reading the parameters doubles as a test of the connection, so the title is up to date before
  // the window opens. A hook that is not set opens nothing.
  connected_ = ReadParameters(block_, job_) ? 1 : 0;
  RefreshTitle();
  if (hook) hook(*this);
}

void MainDialog::ChooseFile() {
  SetEnabled(kPrint, false);
  const RipKind rip = SelectedRip();
  const bool prt = rip == RipKind::PhotoPrint || rip == RipKind::Aicolor;
  ui::FileChooserRequest chooser;
  chooser.title = "选择文件```";
  chooser.filters = {{prt ? "PRINT FILE(*.prt)" : "PRINT FILE(*.prn)", prt ? "*.prt" : "*.prn"},
                     {"All Files(*.*)", "*.*"}};
  std::error_code ec;
  // With an error code the call reports failure by returning an empty path, where the plain form
  // would throw.
  chooser.startFolder = std::filesystem::current_path(ec).string();
  const std::optional<std::string> chosen = ui::Ui().ChooseOpenFile(chooser);
  if (!chosen) return;
  // Cutting the path before it is used gives the edit, the request and the translation the same
  // text.
  const std::string path = Bounded(*chosen, kPathChars);
  CopyPath(request_.path, path);
  SetText(kPath, path);
  // Must follow SetText, since the preview takes its path from the edit.
  StartPreview();
  // With the vent-hole box ticked Print stays locked here, because the job would print the
  // translation's output, which is only now being made.
  if (Checked(kVentHole)) {
    StartTranslation(path);
  } else if (lengthValue_ > 0 || copiesValue_ > 0) {
    SetEnabled(kPrint, true);
  }
}

void MainDialog::StartTranslation(const std::string& path) {
  // One translation at a time: the parser library keeps one reading, and a second translation
  // would race the first for the output file. The file chooser comes back when this one ends.
  JoinTranslationThread();
  // Written only after the join, because the earlier translation thread uses the same record.
  CopyPath(translationRequest_.path, path);
  translationRequest_.dialog = this;
  translationRip_ = static_cast<uint8_t>(SelectedRip());
  SetEnabled(kPrint, false);
  SetEnabled(kVentHole, false);
  SetEnabled(kChooseFile, false);
  // Set before the thread exists: a short translation could otherwise clear the flag first and
  // have it set again for good.
  translationActive_ = true;
  try {
    translationThread_ = std::thread([this] {
      {
        // Held for the whole translation. A preview of a Parvex file gives up meanwhile,
        // ReadPrintFileResolution uses its defaults, and a job that reads a Parvex file waits.
        std::lock_guard lock(ZykReaderMutex());
        TranslationThread(job_, translationRequest_);
      }
      // During a job the chooser has to stay locked; EnterIdleState unlocks it when the job ends.
      if (!JobRunning()) SetEnabled(kChooseFile, true);
      translationActive_ = false;
    });
  } catch (const std::system_error&) {
    // When no thread could be started the function above never runs, so the flag it would have
    // cleared is cleared here. StartJob does the same with its own flag.
    translationActive_ = false;
    SetEnabled(kVentHole, true);
    SetEnabled(kChooseFile, true);
    ui::Ui().ShowMessage({this, "Job fail for beginthreade error!", "Error", ui::Buttons::Ok,
                          ui::Icon::Information});
  }
}

void MainDialog::StartJob() {
  // JobRunning alone would miss the time before the thread enters the printing state and after it
  // leaves it; a second click in either gap would start another job.
  if (JobRunning() || JobThreadActive()) return;
  paused_ = 0;
  // The number of the unused mode is set to zero, so the two members never describe both modes at
  // once.
  if (ByLengthChecked()) {
    copiesValue_ = 0;
    lengthValue_ = LengthFromDialog();
  } else {
    lengthValue_ = 0;
    copiesValue_ = CopiesFromDialog();
  }
  // The edit is read again here, so a path typed by hand counts and not just one from the file
  // chooser.
  CopyPath(request_.path, Text(kPath));
  request_.translated = Checked(kVentHole) ? 1 : 0;
  request_.hDialog = this;
  // Assigning to a std::thread that is still joinable would terminate the program.
  JoinJobThread();  // the last job's thread has given the window back and is ending
  jobThreadActive_ = true;
  try {
    jobThread_ = std::thread([this] {
      // ShowJobProgress compares this id with the caller's to recognise the job thread.
      jobThreadId_ = std::this_thread::get_id();
      JobThread(request_);
      // The id is cleared while the thread still runs, because the system may give the same id to
      // a later thread.
      jobThreadId_ = std::thread::id();
      jobThreadActive_ = false;
    });
  } catch (const std::system_error&) {
    jobThreadActive_ = false;
    ui::Ui().ShowMessage({this, "Job fail for beginthreade error!", "Error", ui::Buttons::Ok,
                          ui::Icon::Information});
  }
}

bool MainDialog::Ask(const char* chinese, const char* english) {
  const ui::Answer answer =
      ui::Ui().ShowMessage({this, platform::IsChineseUi() ? chinese : english, "TIP",
                            ui::Buttons::YesNo, ui::Icon::Information});
  // Any answer other than Yes counts as no, so a job is not paused or cancelled without consent.
  return answer == ui::Answer::Yes;
}

void MainDialog::PauseOrContinue() {
  if (paused_ == 0) {
    if (!Ask("暂停打印？", "Pause print job?")) return;
    // As used in this class, the first number pauses and the second cancels: 1, 0, 0 here, 0, 0, 0
    // to continue and 0, 1, 0 in Stop.
    NoteJobState(job_, 1, 0, 0);
    SetChecked(kPause, true);
    paused_ = 1;
  } else {
    if (!Ask("继续打印？", "Continue print job?")) return;
    NoteJobState(job_, 0, 0, 0);
    SetChecked(kPause, false);
    paused_ = 0;
  }
}

void MainDialog::Stop() {
  if (Ask("取消当前打印作业？", "Cancel current print job?")) NoteJobState(job_, 0, 1, 0);
}

void MainDialog::SaveCommand() {
  const bool saved = SaveMainParameters();
  ui::Ui().ShowMessage({this, saved ? "Data save ok!" : "Data save fail!", "TIP", ui::Buttons::Ok,
                        ui::Icon::Information});
}

bool MainDialog::SaveMainParameters() {
  // The block is refreshed first, so that the comparison at the end starts from what the printer
  // holds now.
  if (!ReadParameters(block_, job_)) return false;
  uint8_t snapshot[kParameterBlockBytes];
  // The snapshot must precede the first setter: the save goes by the difference from it, and a
  // change made earlier would not show as one.
  CopyParametersOut(block_, snapshot);
  // The unticked edits still show the printer's values, so reading them changes nothing.
  block_.setColourBarWidth(LowByte(ParseBoundedDecimal(Text(kBarWidth), kNumberChars)));
  block_.setColourBarMargin(LowByte(ParseBoundedDecimal(Text(kBarMargin), kNumberChars)));
  block_.setSpitThreshold(LowByte(ParseBoundedDecimal(Text(kSpit), kNumberChars)));
  // The position in mm is rounded from the block's unit: write it only when the operator changed
  // the number, so that an unchanged box does not move the position.
  const uint32_t start = ParseBoundedDecimal(Text(kStartPosition), kNumberChars);
  if (start != GetStartPositionMm(block_)) SetStartPositionMm(block_, start);
  block_.setWhiteInkRate(LowByte(ParseBoundedDecimal(Text(kWhiteRate), kNumberChars)));
  // X and the start position edit set the same parameter. X comes later and wins when its box is
  // ticked: with 50 in one and 60 in X, 60 is saved.
  if (Checked(kXCheck)) {
    const uint32_t x = ParseBoundedDecimal(Text(kX), kNumberChars);
    if (x != GetStartPositionMm(block_)) SetStartPositionMm(block_, x);
    startPositionShown_ = static_cast<uint16_t>(x);
  }
  if (Checked(kYCheck)) {
    block_.setYPosition(static_cast<uint16_t>(ParseBoundedDecimal(Text(kY), kNumberChars)));
  }
  SetLeftToRight(block_, Checked(kLeftToRight) ? 1 : 0);
  uint32_t count = 0;
  return SaveParametersByDifference(block_, snapshot, count, job_) == kSaveDone;
}

void MainDialog::SaveLocalSettings() {
  LocalSettings record{};
  // The stored record is loaded first so that fields without a control here keep their values.
  // After a failed load it is reset, as part of it may already have been filled.
  if (!LoadLocalSettings(record)) record = LocalSettings{};
  record.whiteRate = WhiteRateOption();
  record.ripKind = static_cast<uint8_t>(SelectedRip());
  // Clearing the field removes the tail of a longer earlier path and supplies the terminator,
  // which the copy below leaves out.
  std::memset(record.path, 0, sizeof record.path);
  const std::string path = Bounded(Text(kPath), kPathChars);
  std::memcpy(record.path, path.data(), path.size());
  record.byCopies = Checked(kByLength) ? 0 : 1;
  record.lengthMm = LengthFromDialog();
  record.copies = static_cast<uint16_t>(CopiesFromDialog());
  record.noMargin = Checked(kNoMargin) ? 1 : 0;
  const int ink = Selection(kInk), paper = Selection(kPaper);
  record.inkType = static_cast<uint8_t>(ink < 0 ? 0 : ink);
  record.paperType = static_cast<uint8_t>(paper < 0 ? 0 : paper);
  record.ventHole = Checked(kVentHole) ? 1 : 0;
  const int ventEdits[] = {kVentArea, kVentWidth, kVentLength, kVentShrink};
  for (int i = 0; i < 4; ++i) {
    record.ventHoleValues[i] = LowByte(ParseBoundedDecimal(Text(ventEdits[i]), kNumberChars));
  }
  StoreLocalSettings(record);
}

void MainDialog::ReadPrintFileResolution() {
  const std::string path(request_.path, strnlen(request_.path, sizeof request_.path));
  // These values stand when the file cannot be opened or the parser library is busy or refuses it.
  uint32_t x = 270, y = 600;
  if (SelectedRip() != RipKind::Parvex) {
    uint8_t head[48] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
      const size_t got = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
      (void)got;  // a short header reads as zeros
      x = GetU32(head + 4);
      y = GetU32(head + 8);
    } else {
      Log(job_, "prn files %s Open fail!", path.c_str());
    }
  } else {
    // A running translation holds the parser library: the defaults stand in.
    std::unique_lock lock(ZykReaderMutex(), std::try_to_lock);
    // The lock is tested first, so the library is not touched while another thread has it.
    // UninitFromFile runs only after a successful start and before the lock is released.
    if (lock.owns_lock() && InitFromFile(path.c_str()) == 1) {
      int32_t rx = 0, ry = 0;
      GetResolution(&rx, &ry);
      x = static_cast<uint32_t>(rx);
      y = static_cast<uint32_t>(ry);
      UninitFromFile();
    }
  }
  fileResolutionX_ = x;
  fileResolutionY_ = y;
}

void MainDialog::OnClose() {
  const ui::Answer answer =
      ui::Ui().ShowMessage({this, platform::IsChineseUi() ? "是否确认退出" : "Are you sure to exit",
                            "Tip", ui::Buttons::YesNo, ui::Icon::Question});
  if (answer != ui::Answer::Yes) return;
  // Saved before the job is looked at, so the settings are kept also when the window closes later
  // from EnterIdleState.
  SaveLocalSettings();
  if (JobThreadActive()) {
    // The transmit thread owns the device: cancel the job; the window closes once the job thread
    // has given it back.
    closeAfterJob_ = true;
    NoteJobState(job_, 0, 1, 0);
    // The job may have ended between the two checks, with EnterIdleState already past its test of
    // closeAfterJob_. Nobody else would then close the window, so it is closed below.
    if (JobThreadActive()) return;
  }
  // Reached only when no job thread is active, since a running job still needs the device.
  ClosePrinterDevice(job_);
  End(ui::kResultOk);
}

// --- Job states and progress ---

void MainDialog::EnterPrintingState() {
  // ShowJobProgress does nothing until this is 1, and JobThread calls it right after this method.
  jobRunning_ = 1;
  SetEnabled(kPrint, false);
  SetEnabled(kPause, true);
  SetEnabled(kStop, true);
  SetChecked(kPause, false);
  SetOptionControlsEnabled(false);
}

void MainDialog::EnterIdleState() {
  // From here on ShowJobProgress returns at once, which is why JobThread shows the final counters
  // before it calls this method.
  jobRunning_ = 0;
  SetEnabled(kPrint, true);
  SetEnabled(kPause, false);
  SetEnabled(kStop, false);
  SetChecked(kPause, false);
  SetOptionControlsEnabled(true);
  // An exit confirmed during the job is completed here, on the job thread.
  if (closeAfterJob_) End(ui::kResultOk);
}

void MainDialog::SetOptionControlsEnabled(bool enable) {
  for (int id : kOptionControls) SetEnabled(id, enable);
  // kOptionControls holds the boxes but not these edits. An edit comes back only if its box is
  // ticked, as OnCommand would leave it.
  for (const Unlock& value : kValueEdits) SetEnabled(value.edit, enable && Checked(value.box));
  if (!enable) {
    SetEnabled(kLength, false);
    SetEnabled(kCopies, false);
    SetEnabled(kNoMargin, false);
  } else if (Checked(kByLength)) {
    SetEnabled(kLength, true);
  } else {
    SetEnabled(kCopies, true);
    SetEnabled(kNoMargin, true);
  }
}

void MainDialog::ShowJobProgress() {
  if (jobRunning_.load() != 1) return;
  // Another thread reads the geometry only while the job's buffers are allocated: the reader and
  // the print base setup have written it before then and do not change it while they are.
  const bool onJobThread = jobThreadId_.load() == std::this_thread::get_id();
  // The acquire load makes what was written before the matching release store visible here, so the
  // geometry is complete once the flag reads 1.
  if (!onJobThread && job_.buffersAllocated.load(std::memory_order_acquire) != 1) return;
  ShowJobProgressNow();
}

void MainDialog::ShowJobProgressNow() {
  SetText(kProgressText, JobProgressText(job_, platform::IsChineseUi()));
  // The fraction is cut off, so 99.9 shows as 99 and the bar is full only at 100.
  SetValue(kProgressBar, static_cast<int>(ComputeJobProgress(job_).percent));
}

void MainDialog::ShowTranslationProgress() {
  const TranslationProgress& progress = VentHoleProgress();
  // Each counter is loaded once, so the percentage and the text come from the same pair even while
  // the translation goes on.
  const uint32_t total = progress.totalLines.load();
  const uint32_t done = progress.linesDone.load();
  // A total of 0 keeps the last percentage and avoids the division, while the text below falls
  // back to 0%.
  if (total != 0) {
    translationPercent_ = static_cast<float>(static_cast<double>(done) * 100.0 / total);
  }
  translationText_ = TranslationProgressText(done, total);
  SetText(kTranslationText, translationText_);
}

void MainDialog::OnTimer(int timerId) {
  if (timerId != kProgressTimer) return;
  // Both calls are made on each tick; ShowJobProgress returns by itself when no job is printing.
  ShowTranslationProgress();
  ShowJobProgress();
}

// --- The translation's side of the dialog ---

VentHoleFields MainDialog::ReadFields() {
  return {Text(kVentArea), Text(kVentWidth), Text(kVentLength), Text(kVentShrink)};
}

void MainDialog::EnableVentHoleButton(bool enabled) {
  SetEnabled(kVentHole, enabled);
}

void MainDialog::EnablePrintButton(bool enabled) {
  SetEnabled(kPrint, enabled);
}

// --- Preview ---

void MainDialog::StartPreview() {
  // The old picture is removed at once, so it does not stand beside the new path. If nothing can
  // be drawn, the callback sets an empty image again.
  SetImage(kPreview, "");
  // The callback runs on the preview's thread and uses this dialog, which is why the destructor
  // joins the preview. Start ends the earlier run first, so an older picture cannot arrive after a
  // newer one.
  preview_.Start(Text(kPath), SelectedRip(),
                 [this](const std::string& png) { SetImage(kPreview, png); });
}

}  // namespace velmora
