#include "app/job_thread.h"

#include <cstring>
#include <mutex>
#include <string>

#include "app/file_preview.h"
#include "app/job_options.h"
#include "app/main_window.h"
#include "link/usb_transport.h"
#include "pipeline/job_lifecycle.h"
#include "platform/locale.h"
#include "ui/ui_services.h"

namespace velmora {

namespace {

using namespace main_dialog;

// The three option boxes, as bits: start position 1, white rate 2, no margin 4.
uint8_t OptionBits(const MainDialog& dialog) {
  return static_cast<uint8_t>((dialog.Checked(kStartPositionCheck) ? 1 : 0) |
                              dialog.WhiteRateOption() | (dialog.Checked(kNoMargin) ? 4 : 0));
}

}  // namespace

uint32_t JobThread(JobRequest& request) {
  MainDialog& dialog = *static_cast<MainDialog*>(request.hDialog);
  PrintJob& job = dialog.Job();

  // The window's parameter reads leave the device open in the record, which is cleared next; the
  // job's link opens it again.
  ClosePrinterDevice(job);
  request.option = OptionBits(dialog);
  request.ripKind = static_cast<uint8_t>(dialog.SelectedRip());

  JobOptions options;
  options.path.assign(request.path, strnlen(request.path, sizeof request.path));
  options.ripKind = static_cast<RipKind>(request.ripKind);
  options.translated = request.translated != 0;
  options.copiesText = dialog.Text(kCopies);
  options.byLength = dialog.ByLengthChecked();
  options.lengthText = dialog.Text(kLength);
  options.seamless = dialog.SeamlessChecked();
  const int ink = dialog.InkSelection();
  options.inkSelection = static_cast<uint8_t>(ink < 0 ? 0 : ink);
  if (!FillJobFromOptions(job, options)) {
    const bool chinese = platform::IsChineseUi();
    ui::Ui().ShowMessage({&dialog, chinese ? "打印文件路径太长" : "The print file path is too long",
                          "Error", ui::Buttons::Ok, ui::Icon::Information});
    return 0;
  }
  job.swathLimit = 0xFFFFFFFF;

  dialog.SetVisible(kProgressText, true);
  dialog.SetVisible(kProgressBar, true);
  dialog.EnterPrintingState();
  dialog.ShowJobProgress();
  {
    // A Parvex file is read through the parser library, which a preview may still be using.
    std::unique_lock<std::mutex> zyk;
    if (job.ripKind == static_cast<uint8_t>(RipKind::Parvex) && job.translatedInput == 0) {
      dialog.RequestPreviewStop();
      zyk = std::unique_lock(ZykReaderMutex());
    }
    RunPrintFile(job);
  }
  // The link has stopped: the counters are final.
  dialog.ShowJobProgress();
  dialog.EnterIdleState();
  return 0;
}

}  // namespace velmora
