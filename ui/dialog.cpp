/*
 * Keeps the live state of a dialog's controls, set up from a constant template, and turns operator
 * input into state changes followed by a handler call. Input calls such as Click check the
 * control, change it through the same setters the program uses, then run OnCommand. Those setters
 * go through Change, which edits under mutex_ and notifies the observer after unlocking. Handlers
 * and observers must run with the mutex free, because the accessors they use lock it again.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/locale.h"
#include "ui/dialog_host.h"
#include "ui/ui_services.h"

namespace velmora::ui {

// Both template_ and the entry pointers refer to the caller's template, so it must outlive the
// dialog and its control list must not change. Captions are copied here, so a later language
// switch does not reach an existing dialog.
Dialog::Dialog(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {
  const bool chinese = platform::IsChineseUi();
  title_ = TitleOf(template_, chinese);
  controls_.reserve(template_.controls.size());
  for (const ControlTemplate& entry : template_.controls) {
    Control control{&entry, {}};
    control.state.text = CaptionOf(entry, chinese);
    control.state.visible = (entry.style & kHidden) == 0;
    control.state.enabled = (entry.style & kDisabled) == 0;
    if (entry.image != nullptr) control.state.image = entry.image;
    controls_.push_back(std::move(control));
  }
}

Dialog::~Dialog() = default;

// Callers hold mutex_ while they use the returned state. The pointer itself stays valid because
// controls_ is filled once, in the constructor. With duplicate ids the first entry wins.
Dialog::Control* Dialog::Find(int id) {
  for (Control& control : controls_) {
    if (control.entry->id == id) return &control;
  }
  std::fprintf(stderr, "dialog %d has no control %d\n", template_.id, id);
  return nullptr;
}

const Dialog::Control* Dialog::Find(int id) const {
  return const_cast<Dialog*>(this)->Find(id);
}

// Needs no lock, since ids never change after construction, and unlike Find it reports nothing for
// a missing id.
bool Dialog::HasControl(int id) const {
  return std::any_of(controls_.begin(), controls_.end(),
                     [id](const Control& control) { return control.entry->id == id; });
}

void Dialog::Publish(const DialogChange& change) {
  if (DialogObserver* observer = observer_.load(std::memory_order_acquire)) {
    observer->OnDialogChanged(change);
  }
}

// `apply` edits the state under the lock and returns whether the observer should hear of it. It
// must not call a method that locks mutex_, which is not recursive.
template <typename F>
void Dialog::Change(int id, F&& apply) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    if (Control* control = Find(id)) changed = apply(control->state);
  }
  if (changed) Publish({DialogChange::What::Control, id, 0});
}

// --- The operator's input ---

bool Dialog::Accepts(int id, ControlKind kind) const {
  std::lock_guard lock(mutex_);
  const Control* control = Find(id);
  return control != nullptr && control->entry->kind == kind && control->state.enabled &&
         control->state.visible;
}

bool Dialog::Click(int id) {
  ControlKind kind;
  {
    std::lock_guard lock(mutex_);
    const Control* control = Find(id);
    if (control == nullptr || !control->state.enabled || !control->state.visible) return false;
    kind = control->entry->kind;
  }
  switch (kind) {
    case ControlKind::CheckBox:
      SetChecked(id, !Checked(id));
      break;
    case ControlKind::Radio: {
      // A run of consecutive radios in the template is one group.
      std::vector<int> group;
      {
        std::lock_guard lock(mutex_);
        auto at = std::find_if(controls_.begin(), controls_.end(),
                               [id](const Control& c) { return c.entry->id == id; });
        auto first = at;
        // Walks back to the first radio of the run, then forward. With a label, radios 10, 11, 12
        // and a button, a click on 11 collects 10, 11 and 12 and leaves only 11 checked.
        while (first != controls_.begin() && std::prev(first)->entry->kind == ControlKind::Radio) {
          --first;
        }
        for (auto it = first; it != controls_.end() && it->entry->kind == ControlKind::Radio;
             ++it) {
          group.push_back(it->entry->id);
        }
      }
      // Each member is published separately, so an observer can briefly see two radios checked: if
      // 12 was on, a click on 10 sets 10 before clearing 12.
      for (int member : group) SetChecked(member, member == id);
      break;
    }
    // Unlike a check box, a push-check does not toggle by itself; its check state is left to the
    // handler.
    case ControlKind::Button:
    case ControlKind::PushCheck:
      break;
    default:
      return false;
  }
  OnCommand(id, Notify::Clicked);
  return true;
}

bool Dialog::Type(int id, std::string text) {
  {
    std::lock_guard lock(mutex_);
    const Control* control = Find(id);
    if (control == nullptr || control->entry->kind != ControlKind::Edit ||
        (control->entry->style & kReadOnly) != 0 || !control->state.enabled ||
        !control->state.visible) {
      return false;
    }
  }
  SetText(id, text);
  OnCommand(id, Notify::EditChanged);
  return true;
}

bool Dialog::Choose(int id, int index) {
  if (!Accepts(id, ControlKind::DropDown)) return false;
  // SetSelection would turn a bad index into -1, so it is refused here first. SetSelection checks
  // again under its lock, in case another thread replaces the items in between.
  if (index < 0 || index >= static_cast<int>(Items(id).size())) return false;
  SetSelection(id, index);
  OnCommand(id, Notify::SelectionChanged);
  return true;
}

bool Dialog::Spin(int id, int steps) {
  if (!Accepts(id, ControlKind::Spin)) return false;
  int buddy, minimum, maximum;
  {
    std::lock_guard lock(mutex_);
    const Control* control = Find(id);
    buddy = control->entry->buddy;
    minimum = control->state.rangeMin;
    maximum = control->state.rangeMax;
  }
  if (buddy == 0 || !HasControl(buddy)) return false;
  const std::string text = Text(buddy);
  long value = 0;
  // Text that does not start with a number leaves `value` at 0, so "abc" stepped by 1 in 0..100
  // becomes "1".
  std::from_chars(text.data(), text.data() + text.size(), value);
  const long low = std::min(minimum, maximum), high = std::max(minimum, maximum);
  // "98" stepped by 5 in 0..100 gives 103, stored as "100". SetRange takes bounds in either order,
  // but std::clamp requires low <= high, hence the sorting above.
  value = std::clamp(value + steps, low, high);
  SetText(buddy, std::to_string(value));
  OnCommand(buddy, Notify::EditChanged);
  return true;
}

void Dialog::RequestClose() {
  OnClose();
}

void Dialog::Init() {
  OnInit();
}

void Dialog::FireTimer(int timerId) {
  {
    std::lock_guard lock(mutex_);
    // Drops a tick that arrives after StopTimer. The lock ends before OnTimer, so the handler may
    // stop or restart timers.
    if (timers_.count(timerId) == 0) return;
  }
  OnTimer(timerId);
}

void Dialog::OnClose() {
  End(kResultCancel);
}

// --- State ---

std::string Dialog::Text(int id) const {
  return State(id).text;
}

void Dialog::SetText(int id, std::string_view text) {
  Change(id, [&](ControlState& s) {
    if (s.text == text) return false;
    s.text = text;
    return true;
  });
}

bool Dialog::Checked(int id) const {
  return State(id).checked;
}

void Dialog::SetChecked(int id, bool checked) {
  Change(id, [&](ControlState& s) { return std::exchange(s.checked, checked) != checked; });
}

bool Dialog::Enabled(int id) const {
  return State(id).enabled;
}

void Dialog::SetEnabled(int id, bool enabled) {
  Change(id, [&](ControlState& s) { return std::exchange(s.enabled, enabled) != enabled; });
}

bool Dialog::Visible(int id) const {
  return State(id).visible;
}

void Dialog::SetVisible(int id, bool visible) {
  Change(id, [&](ControlState& s) { return std::exchange(s.visible, visible) != visible; });
}

std::vector<std::string> Dialog::Items(int id) const {
  return State(id).items;
}

void Dialog::SetItems(int id, std::vector<std::string> items) {
  Change(id, [&](ControlState& s) {
    s.items = std::move(items);
    s.selection = -1;
    return true;
  });
}

int Dialog::Selection(int id) const {
  return State(id).selection;
}

void Dialog::SetSelection(int id, int index) {
  Change(id, [&](ControlState& s) {
    const int valid = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
    return std::exchange(s.selection, valid) != valid;
  });
}

void Dialog::SetRange(int id, int minimum, int maximum) {
  Change(id, [&](ControlState& s) {
    s.rangeMin = minimum;
    s.rangeMax = maximum;
    return true;
  });
}

std::string Dialog::Image(int id) const {
  return State(id).image;
}

void Dialog::SetImage(int id, std::string image) {
  Change(id, [&](ControlState& s) {
    if (s.image == image) return false;
    s.image = std::move(image);
    return true;
  });
}

int Dialog::Value(int id) const {
  return State(id).value;
}

void Dialog::SetValue(int id, int value) {
  const int clamped = std::clamp(value, 0, 100);
  Change(id, [&](ControlState& s) { return std::exchange(s.value, clamped) != clamped; });
}

// Returns a copy made under one lock. Two separate reads may come from different moments, so use
// one State call when several fields must agree.
ControlState Dialog::State(int id) const {
  std::lock_guard lock(mutex_);
  const Control* control = Find(id);
  return control != nullptr ? control->state : ControlState{};
}

std::string Dialog::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

void Dialog::SetTitle(std::string_view title) {
  {
    std::lock_guard lock(mutex_);
    if (title_ == title) return;
    title_ = title;
  }
  Publish({DialogChange::What::Title, 0, 0});
}

// --- Timers and the end ---

void Dialog::StartTimer(int timerId, uint32_t periodMs) {
  {
    std::lock_guard lock(mutex_);
    timers_[timerId] = periodMs;
  }
  // Reported even when the period is the same, as a restart has to reach the observer too.
  Publish({DialogChange::What::Timer, timerId, periodMs});
}

void Dialog::StopTimer(int timerId) {
  {
    std::lock_guard lock(mutex_);
    if (timers_.erase(timerId) == 0) return;
  }
  Publish({DialogChange::What::Timer, timerId, 0});
}

std::map<int, uint32_t> Dialog::Timers() const {
  std::lock_guard lock(mutex_);
  return timers_;
}

void Dialog::End(int result) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    result_ = result;
  }
  Publish({DialogChange::What::Ended, 0, static_cast<uint32_t>(result)});
}

bool Dialog::HasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

// Gives 0 until End is called, which differs from both kResultOk (1) and kResultCancel (2).
int Dialog::Result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

int Dialog::RunModal(Dialog& child) {
  return Host().RunModal(child, this);
}

void Dialog::SetObserver(DialogObserver* observer) {
  // Release pairs with the acquire in Publish, so a thread that sees the pointer also sees the
  // observer as it was set up before this call.
  observer_.store(observer, std::memory_order_release);
}

void Inform(const Dialog& owner, const std::string& text, const std::string& caption) {
  MessageBoxRequest request;
  request.owner = &owner;
  request.text = text;
  request.caption = caption;
  request.buttons = Buttons::Ok;
  request.icon = Icon::Information;
  Ui().ShowMessage(request);
}

}  // namespace velmora::ui
