// A dialog host for tests: modal dialogs are driven by scripts the test queues, with no window.
//
//   ui::ScriptedDialogHost host;              // installs itself; the destructor restores the
//                                             // previous host
//   host.Queue(166, [](ui::Dialog& d) {       // the next modal dialog 166 runs this script
//     d.Type(1200, "1a2b");
//     d.Click(1);                             // its OK button; the script may also End() it
//   });
//   ... run the code under test ...
//   EXPECT_EQ(host.Opened(), (std::vector<int>{166, 173}));
//
// RunModal initialises the dialog, runs the first queued script for its template id (scripts
// queued with id 0 serve any dialog) and returns the result. A dialog still open after its script
// — or opened with no script queued — ends with kResultCancel. Scripts run on the caller's thread
// (the GUI thread of the code under test) and may open further modal dialogs, which nest.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "ui/dialog_host.h"

namespace velmora::ui {

class ScriptedDialogHost final : public DialogHost {
 public:
  using Script = std::function<void(Dialog&)>;

  ScriptedDialogHost();
  ~ScriptedDialogHost() override;
  ScriptedDialogHost(const ScriptedDialogHost&) = delete;
  ScriptedDialogHost& operator=(const ScriptedDialogHost&) = delete;

  int RunModal(Dialog& dialog, Dialog* owner) override;

  void Queue(int templateId, Script script);
  // Template ids of the dialogs opened so far, in order.
  std::vector<int> Opened() const;
  // Scripts still queued (a test can check that every expected dialog opened).
  size_t Pending() const;

 private:
  DialogHost* previous_;
  mutable std::mutex mutex_;
  std::deque<std::pair<int, Script>> scripts_;
  std::vector<int> opened_;
};

}  // namespace velmora::ui
