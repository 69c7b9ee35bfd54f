/*
 * Turns button clicks into actions: choosing a file only fills the path box, and loading reads
 * that box afresh, so picked and typed paths take the same route into LoadWaveFile, whose result
 * is kept for LastResult.
 */
#include "app/waveform_dialog.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "pipeline/print_job.h"
#include "ui/ui_services.h"

namespace velmora {

namespace {

using namespace waveform_dialog;

constexpr size_t kPathChars = 512;

}  // namespace

WaveformDialog::WaveformDialog(PrintJob& job) : ui::Dialog(kWaveformDialog), job_(job) {}

void WaveformDialog::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::Clicked) return;
  switch (id) {
    case kChooseFile:
      ChooseFile();
      break;
    case kLoad: {
      const std::string path = Text(kPath);
      lastResult_ = LoadWaveFile(job_, path.substr(0, std::min(path.size(), kPathChars)));
      break;
    }
    case kCancel:
      End(ui::kResultCancel);
      break;
    default:
      break;
  }
}

void WaveformDialog::ChooseFile() {
  ui::FileChooserRequest chooser;
  chooser.title = "选择文件```";
  chooser.filters = {{"Wave FILE(*.dat)", "*.dat"}, {"All Files(*.*)", "*.*"}};
  std::error_code ec;
  // The error_code overload reports failure without throwing and returns an empty path, leaving
  // startFolder empty.
  chooser.startFolder = std::filesystem::current_path(ec).string();
  // Without a choice the path box keeps its text.
  if (const auto chosen = ui::Ui().ChooseOpenFile(chooser)) {
    SetText(kPath, chosen->substr(0, std::min(chosen->size(), kPathChars)));
  }
}

}  // namespace velmora
