// The toolkit-neutral model of a dialog: the state of every control of its template, the title,
// the timers and the end result, plus the handlers a dialog's logic overrides.
//
// A dialog's behaviour is written once against this model. The Qt renderer draws the model and
// turns the operator's actions into the input calls below; tests call the same input calls
// directly, with no window at all.
//
// Threads: the state accessors (Text, SetText, Checked, ...) may be called from any thread — the
// job and translation threads write controls of the main window while it runs. Every change is
// reported to the observer (the renderer) on the thread that made it; the renderer brings it to
// its widgets on the GUI thread. The input calls and the handlers run on the GUI thread only.
// Changes made by the program never run a handler: only the operator's input does.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"

namespace velmora::ui {

// What the operator did to a control.
enum class Notify : uint8_t {
  Clicked,           // button, check box, radio, push-check
  EditChanged,       // the text of an edit changed (typed, or stepped by its spin)
  SelectionChanged,  // a drop-down list's selection changed
};

// Results of a dialog that the templates' OK and Cancel buttons give.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

struct ControlState {
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  std::vector<std::string> items;  // DropDown
  int selection = -1;              // DropDown: -1 = nothing selected
  int rangeMin = 0;                // Spin
  int rangeMax = 100;
  std::string image;  // Button, PushCheck, Picture
  int value = 0;      // Progress: 0..100
};

// What changed in a dialog's model.
struct DialogChange {
  enum class What : uint8_t { Control, Title, Timer, Ended };
  What what = What::Control;
  int id = 0;          // Control: its id; Timer: the timer id
  uint32_t value = 0;  // Timer: the period in ms (0 = stopped); Ended: the result
};

class DialogObserver {
 public:
  virtual ~DialogObserver() = default;
  // Called on the thread that made the change, with no lock of the model held; read the new
  // state back from the model.
  virtual void OnDialogChanged(const DialogChange& change) = 0;
};

class Dialog {
 public:
  // The state starts from the template: captions in the interface language of the moment
  // (platform::IsChineseUi), the styles' hidden and disabled bits, nothing checked.
  explicit Dialog(const DialogTemplate& dialogTemplate);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogTemplate& Template() const { return template_; }
  int TemplateId() const { return template_.id; }
  bool HasControl(int id) const;

  // --- The operator's input. GUI thread. ---
  // Each changes the control as a dialog manager would and then runs OnCommand; each is refused
  // (returns false, nothing runs) for a control that is disabled or hidden, or of the wrong kind.
  bool Click(int id);                   // check box toggles, radio checks its run
  bool Type(int id, std::string text);  // an edit that is not read-only takes the text
  bool Choose(int id, int index);       // a drop-down list selects item `index`
  bool Spin(int id, int steps);         // steps the buddy edit's number within the range
  // The window's close button or Escape: runs OnClose.
  void RequestClose();
  // Runs OnInit; the host calls it once before the dialog is shown.
  void Init();
  // Runs OnTimer when `timerId` is running; the host calls it when the period has passed.
  void FireTimer(int timerId);

  // --- State. Any thread. An id the template does not have is a programming error: it is
  // reported on stderr and the call does nothing (reads give the default state). ---
  std::string Text(int id) const;
  void SetText(int id, std::string_view text);
  bool Checked(int id) const;
  void SetChecked(int id, bool checked);
  bool Enabled(int id) const;
  void SetEnabled(int id, bool enabled);
  bool Visible(int id) const;
  void SetVisible(int id, bool visible);
  std::vector<std::string> Items(int id) const;
  void SetItems(int id, std::vector<std::string> items);  // clears the selection
  int Selection(int id) const;
  void SetSelection(int id, int index);  // out of range: -1
  void SetRange(int id, int minimum, int maximum);
  std::string Image(int id) const;
  void SetImage(int id, std::string image);
  int Value(int id) const;
  void SetValue(int id, int value);  // clamped to 0..100
  ControlState State(int id) const;

  std::string Title() const;
  void SetTitle(std::string_view title);

  // Timers by id: starting one that runs restarts it with the new period.
  void StartTimer(int timerId, uint32_t periodMs);
  void StopTimer(int timerId);
  std::map<int, uint32_t> Timers() const;

  // Ends the dialog with `result` (the first call counts). Any thread.
  void End(int result);
  bool HasEnded() const;
  int Result() const;

  // Shows `child` modally over this dialog through the installed host and returns its result.
  // GUI thread.
  int RunModal(Dialog& child);

  // The renderer that draws this dialog (nullptr: none). Set on the GUI thread before any other
  // thread may change the model, and cleared before the renderer goes away.
  void SetObserver(DialogObserver* observer);

 protected:
  // The dialog's logic. GUI thread.
  virtual void OnInit() {}
  virtual void OnCommand(int /*id*/, Notify /*code*/) {}
  virtual void OnTimer(int /*timerId*/) {}
  // Default: End(kResultCancel).
  virtual void OnClose();

 private:
  struct Control {
    const ControlTemplate* entry;
    ControlState state;
  };
  Control* Find(int id);
  const Control* Find(int id) const;
  void Publish(const DialogChange& change);
  template <typename F>
  void Change(int id, F&& apply);
  bool Accepts(int id, ControlKind kind) const;

  const DialogTemplate& template_;
  mutable std::mutex mutex_;
  std::vector<Control> controls_;  // in template order
  std::string title_;
  std::map<int, uint32_t> timers_;
  bool ended_ = false;
  int result_ = 0;
  std::atomic<DialogObserver*> observer_{nullptr};
};

// Shows a modal information box with an OK button, owned by `owner`. Any thread (see
// UiServices::ShowMessage).
void Inform(const Dialog& owner, const std::string& text, const std::string& caption);

}  // namespace velmora::ui
