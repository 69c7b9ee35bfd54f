/*
 * Plays queued scripts against modal dialogs instead of showing windows, and records the template
 * id of each one opened.
 */
#include "ui/scripted_dialog_host.h"

#include <algorithm>

#include "ui/dialog.h"

namespace velmora::ui {

ScriptedDialogHost::ScriptedDialogHost() : previous_(&Host()) {
  SetHost(this);
}

ScriptedDialogHost::~ScriptedDialogHost() {
  SetHost(previous_);
}

int ScriptedDialogHost::RunModal(Dialog& dialog, Dialog*) {
  Script script;
  {
    // Released before Init and the script run: either may open another modal dialog, whose
    // RunModal locks the same mutex again.
    std::lock_guard lock(mutex_);
    opened_.push_back(dialog.TemplateId());
    // The oldest fitting entry wins: with 0 queued before 166, dialog 166 takes the script queued
    // for 0.
    auto it = std::find_if(scripts_.begin(), scripts_.end(), [&](const auto& entry) {
      return entry.first == dialog.TemplateId() || entry.first == 0;
    });
    if (it != scripts_.end()) {
      script = std::move(it->second);
      scripts_.erase(it);
    }
  }
  dialog.Init();
  if (script && !dialog.HasEnded()) script(dialog);
  dialog.End(kResultCancel);  // no effect when the script ended it
  return dialog.Result();
}

void ScriptedDialogHost::Queue(int templateId, Script script) {
  std::lock_guard lock(mutex_);
  scripts_.emplace_back(templateId, std::move(script));
}

std::vector<int> ScriptedDialogHost::Opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

size_t ScriptedDialogHost::Pending() const {
  std::lock_guard lock(mutex_);
  return scripts_.size();
}

}  // namespace velmora::ui
