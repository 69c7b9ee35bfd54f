/*
 * Answers message boxes and file choosers from queues filled by a test and records each request.
 * One mutex guards the script, the records and the hold state, and one condition variable
 * announces changes to held boxes. In hold mode ShowMessage puts a HeldBox in held_ and sleeps;
 * AnswerHeld or ReleaseHeld fills in its answer, and the sleeping thread then removes its own box,
 * records the answer and returns.
 */
#include "ui/scripted_ui.h"

#include <algorithm>
#include <utility>

namespace velmora::ui {

ScriptedUi::ScriptedUi(bool install) : installed_(install) {
  if (installed_) {
    previous_ = &Ui();
    SetUi(this);
  }
}

ScriptedUi::~ScriptedUi() {
  {
    // Threads asleep in ShowMessage still use the mutex and the members, so destruction waits
    // until the last has left. The wait gives up the lock, which those threads need to get out.
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    hold_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return inside_ == 0; });
  }
  if (installed_) SetUi(previous_);
}

// The caller holds mutex_. A queued answer is used up, while the responder and the default serve
// any number of boxes.
Answer ScriptedUi::ScriptedAnswerLocked(const MessageBoxRequest& request) {
  if (!answers_.empty()) {
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  if (responder_) return responder_(request);
  return defaultAnswer_;
}

Answer ScriptedUi::ShowMessage(const MessageBoxRequest& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  messages_.push_back(request);
  // The thread that turned hold on must not block, as it is the one expected to answer; once
  // destruction has begun, boxes are no longer held either.
  if (!hold_ || closing_ || std::this_thread::get_id() == holdOwner_) {
    Answer a = ScriptedAnswerLocked(request);
    given_.push_back(a);
    return a;
  }

  ++inside_;
  const uint64_t id = nextHeldId_++;
  held_.push_back({id, request, std::nullopt});
  changed_.notify_all();
  // Looked up by id after each wake, because other threads add and erase boxes during the wait and
  // would leave a stored iterator invalid.
  auto mine = [this, id] {
    return std::find_if(held_.begin(), held_.end(), [id](const HeldBox& b) { return b.id == id; });
  };
  changed_.wait(lock, [&] { return closing_ || !hold_ || mine()->answer.has_value(); });
  auto it = mine();
  // A box let go without an answer, by SetHold(false) or the destructor, takes its answer from the
  // script now.
  Answer a = it->answer ? *it->answer : ScriptedAnswerLocked(request);
  held_.erase(it);
  given_.push_back(a);
  --inside_;
  changed_.notify_all();
  return a;
}

std::optional<std::string> ScriptedUi::ChooseOpenFile(const FileChooserRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  openRequests_.push_back(request);
  if (openPaths_.empty()) return std::nullopt;
  std::optional<std::string> path = std::move(openPaths_.front());
  openPaths_.pop_front();
  return path;
}

std::optional<std::string> ScriptedUi::ChooseSaveFile(const FileChooserRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  saveRequests_.push_back(request);
  if (savePaths_.empty()) return std::nullopt;
  std::optional<std::string> path = std::move(savePaths_.front());
  savePaths_.pop_front();
  return path;
}

void ScriptedUi::QueueAnswer(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedUi::SetDefaultAnswer(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultAnswer_ = answer;
}

void ScriptedUi::SetResponder(std::function<Answer(const MessageBoxRequest&)> responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedUi::QueueOpenFile(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mutex_);
  openPaths_.push_back(std::move(path));
}

void ScriptedUi::QueueSaveFile(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mutex_);
  savePaths_.push_back(std::move(path));
}

std::vector<MessageBoxRequest> ScriptedUi::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<FileChooserRequest> ScriptedUi::OpenRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openRequests_;
}

std::vector<FileChooserRequest> ScriptedUi::SaveRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saveRequests_;
}

size_t ScriptedUi::MessageCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

std::vector<Answer> ScriptedUi::Answers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return given_;
}

void ScriptedUi::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  openRequests_.clear();
  saveRequests_.clear();
  given_.clear();
}

void ScriptedUi::SetHold(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_ = hold;
  holdOwner_ = std::this_thread::get_id();
  changed_.notify_all();
}

size_t ScriptedUi::HeldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t open = 0;
  // An answered box stays in held_ until its thread wakes, so only unanswered ones count: two
  // boxes with one answered give 1.
  for (const HeldBox& b : held_) open += b.answer ? 0 : 1;
  return open;
}

bool ScriptedUi::WaitForHeld(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // Counted in place, since HeldCount would lock mutex_ a second time on this thread.
    size_t open = 0;
    for (const HeldBox& b : held_) open += b.answer ? 0 : 1;
    return open >= count;
  });
}

bool ScriptedUi::AnswerHeld(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (HeldBox& b : held_) {
    // Skipping answered boxes lets two calls in a row answer two boxes, even if the first thread
    // has not woken yet.
    if (!b.answer) {
      b.answer = answer;
      changed_.notify_all();
      return true;
    }
  }
  return false;
}

bool ScriptedUi::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (HeldBox& b : held_) {
    if (!b.answer) {
      // The responder, if it decides, runs here on the releasing thread and under the lock.
      b.answer = ScriptedAnswerLocked(b.request);
      changed_.notify_all();
      return true;
    }
  }
  return false;
}

}  // namespace velmora::ui
