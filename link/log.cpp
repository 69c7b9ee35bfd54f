// Error reporting: the error code of the job and the operator's message box.
#include "link/log.h"

#include "ui/ui_services.h"

namespace velmora {

int ShowErrorBox(LinkJob& job, uint16_t code) {
  const char* text = ErrorText(code);
  Log(job, "Error: %s", text);
  ui::MessageBoxRequest request;
  request.text = text;
  request.caption = "Tip";
  request.buttons = ui::Buttons::Ok;
  request.icon = ui::Icon::None;
  return static_cast<int>(ui::Ui().ShowMessage(request));
}

void SetError(LinkJob& job, uint8_t code) {
  uint8_t stored = job.errorCode.load();
  while (stored != kErrorCantLink && !job.errorCode.compare_exchange_weak(stored, code)) {
  }
  ShowErrorBox(job, code);
}

}  // namespace velmora
