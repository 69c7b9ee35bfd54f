// User-interface services for tests: records every request and answers from a script.
//
// Typical use:
//   ui::ScriptedUi ui;                    // installs itself; the destructor restores the previous
//   ui.QueueAnswer(ui::Answer::No);       // the next message box answers No
//   ui.QueueOpenFile("/tmp/x.lsd");       // the next open-file chooser returns this path
//   ... run the code under test ...
//   EXPECT_EQ(ui.Messages().at(0).text, "...");
//
// Answers: a message box takes the first queued answer; with an empty queue the responder, if one
// is set, decides; otherwise the default answer (Ok unless changed). File choosers take the first
// queued path of their kind (std::nullopt in the queue = the operator cancelled); with an empty
// queue they return nothing.
//
// Hold mode: while on, a message box raised by any thread other than the one that turned hold on
// blocks that thread until the test answers it with AnswerHeld (or ReleaseHeld); the request is
// recorded when the box opens. A test can thus check that a worker stops while its box is open.
// Boxes raised by the test's own thread are answered at once even in hold mode, so the test cannot
// deadlock on itself.
//
// Every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui_services.h"

namespace velmora::ui {

class ScriptedUi final : public UiServices {
 public:
  // With install = true (the default) the object installs itself with SetUi and, when destroyed,
  // reinstalls the services that were in use before it.
  explicit ScriptedUi(bool install = true);
  // Releases every held box (each answers the default answer) and waits until no thread is
  // inside ShowMessage any more.
  ~ScriptedUi() override;
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  Answer ShowMessage(const MessageBoxRequest& request) override;
  std::optional<std::string> ChooseOpenFile(const FileChooserRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const FileChooserRequest& request) override;

  // --- Script ---
  void QueueAnswer(Answer answer);
  void SetDefaultAnswer(Answer answer);
  // Decides the answers of boxes once the queue is empty (nullptr: use the default answer). It
  // runs with this object's lock held and must not call back into it.
  void SetResponder(std::function<Answer(const MessageBoxRequest&)> responder);
  void QueueOpenFile(std::optional<std::string> path);
  void QueueSaveFile(std::optional<std::string> path);

  // --- Records, in the order the requests arrived ---
  std::vector<MessageBoxRequest> Messages() const;
  std::vector<FileChooserRequest> OpenRequests() const;
  std::vector<FileChooserRequest> SaveRequests() const;
  size_t MessageCount() const;
  // The answers given so far, in the order the boxes closed.
  std::vector<Answer> Answers() const;
  // Forgets the records (not the script).
  void ClearRecords();

  // --- Hold mode ---
  // Turns hold on or off for boxes of threads other than the calling one. Turning it off
  // releases the boxes held at that moment with the default rules.
  void SetHold(bool hold);
  // Number of boxes open and waiting for the test.
  size_t HeldCount() const;
  // Waits until at least `count` boxes are held; false on timeout (a real-time safety limit so a
  // faulty test fails instead of hanging).
  bool WaitForHeld(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Answers the oldest held box with `answer`; false when none is held.
  bool AnswerHeld(Answer answer);
  // Answers the oldest held box with the script's next answer; false when none is held.
  bool ReleaseHeld();

 private:
  struct HeldBox {
    uint64_t id;
    MessageBoxRequest request;
    std::optional<Answer> answer;  // set by the test to let the box close
  };

  Answer ScriptedAnswerLocked(const MessageBoxRequest& request);

  const bool installed_;
  UiServices* previous_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Answer> answers_;
  Answer defaultAnswer_ = Answer::Ok;
  std::function<Answer(const MessageBoxRequest&)> responder_;
  std::deque<std::optional<std::string>> openPaths_;
  std::deque<std::optional<std::string>> savePaths_;
  std::vector<MessageBoxRequest> messages_;
  std::vector<FileChooserRequest> openRequests_;
  std::vector<FileChooserRequest> saveRequests_;
  std::vector<Answer> given_;

  bool hold_ = false;
  std::thread::id holdOwner_;
  std::deque<HeldBox> held_;
  uint64_t nextHeldId_ = 1;
  size_t inside_ = 0;
  bool closing_ = false;
};

}  // namespace velmora::ui
