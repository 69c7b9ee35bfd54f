// The waveform dialog (172): the operator picks a waveform table file ("..." or typed into the
// path box) and loads it into the printer with "加载"; "取消" or closing the window ends it. The
// dialog stays open after a load. GUI thread.
#pragma once

#include <optional>

#include "link/wave_upload.h"
#include "pipeline/print_job.h"
#include "resources/templates/waveform_dialog.h"
#include "ui/dialog.h"

namespace velmora {

class WaveformDialog final : public ui::Dialog {
 public:
  explicit WaveformDialog(PrintJob& job = CurrentJob());

  // The result of the last load, nothing before the first.
  std::optional<WaveResult> LastResult() const { return lastResult_; }

 protected:
  void OnCommand(int id, ui::Notify code) override;

 private:
  void ChooseFile();

  PrintJob& job_;
  std::optional<WaveResult> lastResult_;
};

}  // namespace velmora
