/*
 * Checks a typed code against one derived from the parameter block and runs the set-up dialog on a
 * match. CheckCode does the deciding for the OK command: it opens that dialog or counts a wrong
 * try. The code is worked out anew at each check, so it follows the block's current contents.
 */
#include "setup/password_dialog.h"

#include <cstdio>

#include "pipeline/print_job.h"
#include "resources/templates/password_dialog.h"
#include "setup/machine_setup_dialog.h"
#include "ui/dialog_host.h"
#include "ui/ui_services.h"

namespace velmora {
namespace {

constexpr size_t kCodeChars = 7;

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string AccessCode(const PrinterParameters& block) {
  char text[16];
  const size_t length = MachineIdText(block, text, sizeof text);
  // A returned length of 16 or more is cut to 15, which keeps the copy inside the buffer.
  return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

PasswordDialog::PasswordDialog(PrinterParameters& block, PrintJob& job, ui::Dialog* mainWindow)
    : ui::Dialog(kPasswordDialog), block_(block), job_(job), mainWindow_(mainWindow) {}

void PasswordDialog::OnInit() {
  SetEnabled(password_ids::kCode, true);
  wrongTries_ = 0;
}

void PasswordDialog::OnCommand(int id, ui::Notify) {
  if (id == ui::kResultOk) {
    CheckCode();
  } else if (id == ui::kResultCancel) {
    End(ui::kResultCancel);
  }
}

void PasswordDialog::CheckCode() {
  // The box is read as at most seven characters, as many as the code has.
  const std::string typed = UpperCase(Text(password_ids::kCode).substr(0, kCodeChars));
  // Upper case on both sides makes 1f00042 match 1F00042, the code for low byte 0x1F and serial
  // 42.
  if (typed == UpperCase(AccessCode(block_))) {
    MachineSetupDialog setup(block_, job_, mainWindow_);
    ui::Host().RunModal(setup, mainWindow_ != nullptr ? mainWindow_ : this);
    End(ui::kResultOk);
    return;
  }
  ++wrongTries_;
  char text[96];
  std::snprintf(text, sizeof text, "第%d次密码输入错误,共有3次输入机会", wrongTries_);
  ui::MessageBoxRequest box;
  box.owner = static_cast<const ui::Dialog*>(this);
  box.text = text;
  box.caption = "TIP";
  box.icon = ui::Icon::Information;
  ui::Ui().ShowMessage(box);
  // The third wrong try ends with the same result as the right code; WrongTries() equal to kTries
  // tells them apart.
  if (wrongTries_ >= kTries) End(ui::kResultOk);
}

}  // namespace velmora
