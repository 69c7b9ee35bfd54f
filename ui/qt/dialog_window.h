// The window of one dialog model: widgets built from the dialog's template, kept in step with the
// model, and the operator's actions on them fed back into the model as its input calls.
//
// Everything here runs on the GUI thread. Changes other threads make to the model arrive through
// a relay that queues them to the GUI thread (see dialog_window.cpp); changes the GUI thread
// makes show at once. While the widgets are being brought up to date their signals are blocked,
// so a change made by the program never comes back as operator input.
//
// A group box is the parent of the controls placed in it: hiding or disabling the group hides or
// disables them on the screen too (their own state in the model stays as it is).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "ui/dialog.h"

class QTimer;

namespace velmora::ui::qt {

class ChangeRelay;
struct PendingChanges;

class DialogWindow final : public QDialog {
 public:
  // Builds the window of `dialog` over `parent` (nullptr: a top-level window) and follows the
  // model from now on. Run the dialog's Init afterwards.
  DialogWindow(Dialog& dialog, QWidget* parent);
  ~DialogWindow() override;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // The model shown; nullptr once it has ended (the window no longer follows it then).
  Dialog* Model() const { return dialog_; }
  // The widget of control `id`, or nullptr.
  QWidget* ControlWidget(int id) const;
  // Re-reads the title and every control from the model.
  void RefreshAll();
  // For a modeless window: once the model has ended, call `onEnded` and delete the window (as
  // soon as none of its handlers is running any more).
  void DeleteWhenEnded(std::function<void()> onEnded);

  // The window following `dialog` (a Dialog's address), or nullptr. Only compares addresses.
  static DialogWindow* Showing(const void* dialog);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ChangeRelay;
  struct ControlView {
    const ControlTemplate* entry = nullptr;
    QWidget* widget = nullptr;
    std::string image;  // the image shown now
  };

  void Build();
  QWidget* Create(const ControlTemplate& entry, QWidget* parent);
  void SetStretch();
  void RefreshControl(int id);
  void RefreshImage(ControlView& view, const std::string& image);
  void Apply(const PendingChanges& changes);
  void ApplyTimer(int timerId, uint32_t periodMs);
  void Ended(int result);
  void Detach();
  // Runs one piece of operator input on the model, keeping the window alive meanwhile.
  template <typename F>
  void Input(F&& action);

  Dialog* dialog_;
  const DialogTemplate& template_;
  ChangeRelay* relay_;
  std::map<int, ControlView> controls_;
  std::map<int, QTimer*> timers_;
  std::map<QObject*, int> spinOfBuddy_;  // buddy edit → its spin control
  std::function<void()> onEnded_;
  bool deleteWhenEnded_ = false;
  bool deletePending_ = false;
  int busy_ = 0;  // operator input being handled (nested loops may stack several)
};

}  // namespace velmora::ui::qt
