/*
 * Carries a modal dialog from Init through a nested event loop to its result; a call from another
 * thread queues itself for the GUI thread and waits.
 */
#include "ui/qt/qt_dialog_host.h"

#include <QApplication>
#include <memory>

#include "ui/dialog.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/gui_thread.h"

namespace velmora::ui::qt {

int QtDialogHost::RunModal(Dialog& dialog, Dialog* owner) {
  if (!OnGuiThread()) {
    const std::optional<int> result = CallOnGui<int>([&] { return RunModal(dialog, owner); });
    // The work never ran, so the dialog is ended here as cancelled before its result is read.
    if (!result) dialog.End(kResultCancel);
    return dialog.Result();
  }
  QWidget* parent = owner != nullptr ? DialogWindow::Showing(owner) : nullptr;
  if (parent == nullptr) parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  auto window = std::make_unique<DialogWindow>(dialog, parent);
  window->setWindowModality(Qt::ApplicationModal);
  dialog.Init();
  window->RefreshAll();
  // Init may already have ended the dialog; then no event loop is entered.
  if (!dialog.HasEnded()) window->exec();
  if (!dialog.HasEnded()) dialog.End(kResultCancel);
  window.reset();
  return dialog.Result();
}

}  // namespace velmora::ui::qt
