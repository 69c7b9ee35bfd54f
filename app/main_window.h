// The main window: the operator's entry point. It picks the RIP and the print file, sets copies
// or a length and a few printer parameters, starts, pauses and stops a job, shows its progress and
// opens the parameter table, set-up and calibration windows.
//
// The window's logic is written against the dialog model (ui/dialog.h), so it runs the same under
// the Qt renderer and in tests without a window. It starts the job thread (app/job_thread.h) and
// the vent-hole translation thread; both change controls of this dialog directly through the
// model, whose accessors may be called from any thread.
//
// Threads: the handlers and the commands run on the GUI thread. The readers of the dialog
// (SelectedRip ... InkSelection), EnterPrintingState, EnterIdleState, ShowJobProgress and the
// VentHoleDialog functions may be called from any thread; the job thread and the translation
// thread call them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/file_preview.h"
#include "params/local_settings.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "pipeline/vent_holes.h"
#include "resources/templates/main_dialog.h"
#include "ui/dialog.h"

namespace velmora {

class MainDialog;

// The windows other parts of the program open from the main window's buttons. Each is called on
// the GUI thread after the button's parameter read, with the main dialog as the owner to pass to
// RunModal. An empty hook opens nothing.
struct MainWindowHooks {
  using Open = std::function<void(MainDialog& owner)>;
  Open passwordThenSetup;  // 1081 "参数设置": password dialog 166, then the set-up dialog
  Open driverIo;           // 1076 "端口设置": driver IO dialog 120
  Open colourSequence;     // 1082 "颜色序列": colour sequence dialog 130
  Open calibrationDialog;  // 1083 "校准系统": calibration dialog 131
  Open calibrationWizard;  // 13 "校准向导": first wizard page 153
};

// Fills the hooks of the program's windows (app/main_window_hooks.cpp). GUI thread.
void InstallMainWindowHooks(MainWindowHooks& hooks);

// The one job request of the program: the main window fills the path, the dialog and the
// translated flag; the job thread the option and the RIP. Cleared at start-up. Any thread.
JobRequest& GetJobRequest();

class MainDialog final : public ui::Dialog, public VentHoleDialog {
 public:
  // `connected`: the start-up read of the printer's parameters succeeded.
  explicit MainDialog(bool connected = true, PrintJob& job = CurrentJob(),
                      PrinterParameters& block = CurrentParameters());
  // Stops the preview and waits for the job and translation threads.
  ~MainDialog() override;

  MainWindowHooks hooks;

  // --- Set-up of the window. GUI thread. ---
  void InitMainDialog();
  void ApplyEnglishCaptions();
  // Builds the title again when the link state changed since it was last built.
  void RefreshTitle();
  // Takes the link state a window found when it last reached the printer, and refreshes the
  // title.
  void NoteConnected(bool connected);

  // --- Commands. GUI thread. ---
  // Reads the printer's block and saves the edited fields by difference; true only when a
  // change was saved.
  bool SaveMainParameters();
  // Writes the operator's fields into the local settings file.
  void SaveLocalSettings();
  // The selected file's resolution, for the calibration wizard.
  void ReadPrintFileResolution();

  // --- Readers of the dialog used by the job thread. Any thread. ---
  RipKind SelectedRip() const;
  uint8_t WhiteRateOption() const;  // 2 when "白墨比例:" is checked, else 0
  uint32_t CopiesFromDialog() const;
  uint32_t LengthFromDialog() const;
  bool SeamlessChecked() const;
  int InkSelection() const;
  bool ByLengthChecked() const;

  // --- Job states and progress. Any thread (the job thread calls them around the job). ---
  void EnterPrintingState();
  void EnterIdleState();
  void SetOptionControlsEnabled(bool enable);
  // Draws the job's progress into the progress box while a job runs.
  void ShowJobProgress();
  void ShowTranslationProgress();

  // --- VentHoleDialog: called by the translation thread. ---
  VentHoleFields ReadFields() override;
  void EnableVentHoleButton(bool enabled) override;
  void EnablePrintButton(bool enabled) override;

  // --- State. Any thread. ---
  bool Connected() const { return connected_.load() != 0; }
  bool JobRunning() const { return jobRunning_.load() != 0; }
  bool Paused() const { return paused_.load() != 0; }
  // True from the Print command until the job thread has finished.
  bool JobThreadActive() const { return jobThreadActive_.load(); }
  bool TranslationActive() const { return translationActive_.load(); }
  uint32_t CopiesValue() const { return copiesValue_.load(); }
  uint32_t LengthValue() const { return lengthValue_.load(); }
  uint16_t StartPositionShown() const { return startPositionShown_.load(); }
  uint32_t FileResolutionX() const { return fileResolutionX_.load(); }
  uint32_t FileResolutionY() const { return fileResolutionY_.load(); }
  float TranslationPercent() const { return translationPercent_.load(); }
  PrintJob& Job() { return job_; }
  PrinterParameters& Parameters() { return block_; }
  // The local settings record loaded at start. GUI thread.
  const LocalSettings& LoadedSettings() const { return settings_; }

  // Waits for the job thread / translation thread / preview to end (tests, shutdown). GUI
  // thread.
  void JoinJobThread();
  void JoinTranslationThread();
  void JoinPreview();
  // Asks a running preview to stop (the job thread needs the parser library). Any thread.
  void RequestPreviewStop() { preview_.RequestStop(); }
  // The preview picture last set ("" none). Any thread.
  std::string PreviewImagePath() const { return Image(main_dialog::kPreview); }

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnTimer(int timerId) override;
  void OnClose() override;

 private:
  bool PathEntered() const;
  void UpdatePrintForValue(uint32_t value);
  void ChooseFile();
  void StartTranslation(const std::string& path);
  void StartJob();
  void PauseOrContinue();
  void Stop();
  void SaveCommand();
  void OpenWindow(const MainWindowHooks::Open& hook);
  void StartPreview();
  bool Ask(const char* chinese, const char* english);
  void ShowJobProgressNow();

  PrintJob& job_;
  PrinterParameters& block_;
  JobRequest& request_;

  // Main window state.
  std::atomic<uint8_t> connected_;
  uint32_t shownConnected_ = 255;  // GUI thread
  std::atomic<uint8_t> jobRunning_{0};
  std::atomic<uint8_t> paused_{0};
  std::atomic<uint32_t> copiesValue_{0};
  std::atomic<uint32_t> lengthValue_{0};
  std::atomic<uint16_t> startPositionShown_{0};
  std::atomic<uint32_t> fileResolutionX_{0};
  std::atomic<uint32_t> fileResolutionY_{0};
  LocalSettings settings_{};  // GUI thread

  // The job thread.
  std::thread jobThread_;
  std::atomic<bool> jobThreadActive_{false};
  std::atomic<std::thread::id> jobThreadId_{};
  std::atomic<bool> closeAfterJob_{false};

  // The translation thread and its request.
  TranslationRequest translationRequest_{};
  std::atomic<uint8_t> translationRip_{0};
  std::thread translationThread_;
  std::atomic<bool> translationActive_{false};
  std::atomic<float> translationPercent_{0};
  std::string translationText_;  // GUI thread

  FilePreview preview_;
};

}  // namespace velmora
