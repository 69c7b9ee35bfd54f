// The scripted user interface the tests of every subsystem answer their boxes with.
#include "ui/scripted_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/console_ui.h"

namespace velmora::ui {
namespace {

// Builds a request whose text is what tells one box from another; the caption is the same
// throughout.
MessageBoxRequest Box(const std::string& text, Buttons buttons = Buttons::Ok) {
  MessageBoxRequest r;
  r.text = text;
  r.caption = "Tip";
  r.buttons = buttons;
  return r;
}

TEST(ScriptedUi, InstallsItselfAndRestoresTheConsole) {
  {
    ScriptedUi ui;
    EXPECT_EQ(&Ui(), &ui);
    Ui().ShowMessage(Box("hello"));
    EXPECT_EQ(ui.MessageCount(), 1u);
  }
  EXPECT_NE(dynamic_cast<ConsoleUi*>(&Ui()), nullptr);
  {
    // With false the object is not made the current interface, so boxes shown through Ui() do not
    // reach it.
    ScriptedUi notInstalled(false);
    EXPECT_NE(&Ui(), &notInstalled);
  }
}

TEST(ScriptedUi, NestedInstancesRestoreTheOuterOne) {
  ScriptedUi outer;
  {
    ScriptedUi inner;
    Ui().ShowMessage(Box("inner"));
    EXPECT_EQ(inner.MessageCount(), 1u);
  }
  // The inner object puts back the one it replaced, not the console. The count of 1 below also
  // shows that the box "inner" was not recorded by the outer object.
  EXPECT_EQ(&Ui(), &outer);
  Ui().ShowMessage(Box("outer"));
  EXPECT_EQ(outer.MessageCount(), 1u);
}

TEST(ScriptedUi, AnswersFromTheQueueThenTheResponderThenTheDefault) {
  ScriptedUi ui;
  // Answers are looked up in a fixed order. "a" and "b" use up the queue, "c" gets the initial
  // default Ok and "d" the new default Cancel. Once a responder is set it replaces the default,
  // yet a newly queued answer still goes before it.
  ui.QueueAnswer(Answer::No);
  ui.QueueAnswer(Answer::Retry);
  EXPECT_EQ(Ui().ShowMessage(Box("a")), Answer::No);
  EXPECT_EQ(Ui().ShowMessage(Box("b")), Answer::Retry);
  EXPECT_EQ(Ui().ShowMessage(Box("c")), Answer::Ok);
  ui.SetDefaultAnswer(Answer::Cancel);
  EXPECT_EQ(Ui().ShowMessage(Box("d")), Answer::Cancel);
  ui.SetResponder(
      [](const MessageBoxRequest& r) { return r.text == "yes?" ? Answer::Yes : Answer::No; });
  EXPECT_EQ(Ui().ShowMessage(Box("yes?")), Answer::Yes);
  EXPECT_EQ(Ui().ShowMessage(Box("other")), Answer::No);
  ui.QueueAnswer(Answer::Ok);
  EXPECT_EQ(Ui().ShowMessage(Box("yes?")), Answer::Ok);  // the queue comes first

  auto boxes = ui.Messages();
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[0].text, "a");
  EXPECT_EQ(boxes[6].text, "yes?");
  EXPECT_EQ(ui.Answers(),
            (std::vector<Answer>{Answer::No, Answer::Retry, Answer::Ok, Answer::Cancel, Answer::Yes,
                                 Answer::No, Answer::Ok}));
  ui.ClearRecords();
  EXPECT_EQ(ui.MessageCount(), 0u);
  EXPECT_TRUE(ui.Answers().empty());
}

TEST(ScriptedUi, FileChoosersTakeTheirOwnQueues) {
  ScriptedUi ui;
  ui.QueueOpenFile("/data/a.lsd");
  // A queued nullopt takes a turn as a cancelled chooser. The third call also returns nullopt, but
  // because nothing is left. Neither touches the save path, which waits in a queue of its own.
  ui.QueueOpenFile(std::nullopt);
  ui.QueueSaveFile("/data/out.TXT");
  FileChooserRequest r;
  r.title = "Open";
  r.filters = {{"Parameter table (*.lsd)", "*.lsd"}};
  r.startFolder = "/data";
  EXPECT_EQ(Ui().ChooseOpenFile(r), std::optional<std::string>("/data/a.lsd"));
  EXPECT_EQ(Ui().ChooseOpenFile(r), std::nullopt);  // scripted cancel
  EXPECT_EQ(Ui().ChooseOpenFile(r), std::nullopt);  // empty queue
  r.title = "Save";
  r.proposedName = "out.TXT";
  EXPECT_EQ(Ui().ChooseSaveFile(r), std::optional<std::string>("/data/out.TXT"));
  EXPECT_EQ(Ui().ChooseSaveFile(r), std::nullopt);

  auto opens = ui.OpenRequests();
  auto saves = ui.SaveRequests();
  // Cancelled and unanswered choosers are recorded as well, hence three and two. The request
  // object is changed between the calls, so the checks below rely on each record keeping the
  // values of its own call.
  ASSERT_EQ(opens.size(), 3u);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(opens[0].filters.at(0).pattern, "*.lsd");
  EXPECT_EQ(opens[0].startFolder, "/data");
  EXPECT_EQ(saves[0].proposedName, "out.TXT");
  EXPECT_EQ(ui.MessageCount(), 0u);
}

TEST(ScriptedUi, RecordsBoxesOfManyThreads) {
  ScriptedUi ui;
  constexpr int kThreads = 8, kBoxes = 200;
  // Answers for 800 of the 1600 boxes; the other 800 fall through to the default, Ok.
  for (int i = 0; i < kThreads * kBoxes / 2; ++i) ui.QueueAnswer(Answer::Yes);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Thread t uses the numbers from t * 200 to t * 200 + 199, so no text occurs twice and a
      // lost or overwritten record makes the set smaller than 1600.
      for (int i = 0; i < kBoxes; ++i) Ui().ShowMessage(Box(std::to_string(t * kBoxes + i)));
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<std::string> texts;
  for (const MessageBoxRequest& r : ui.Messages()) texts.insert(r.text);
  EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kBoxes));
  int yes = 0;
  for (Answer a : ui.Answers()) yes += a == Answer::Yes;
  // Exactly 800 means that no queued answer was dropped or handed to two threads.
  EXPECT_EQ(yes, kThreads * kBoxes / 2);
}

TEST(ScriptedUiHold, WorkerBlocksUntilTheTestAnswers) {
  ScriptedUi ui;
  ui.SetHold(true);
  std::atomic<int> progress{0};
  std::atomic<Answer> got{Answer::Ok};
  std::thread worker([&] {
    progress = 1;
    got = Ui().ShowMessage(Box("Continue?", Buttons::YesNo));
    progress = 2;
  });
  // Waits until the worker's box is really open. Without this the checks below would race with the
  // thread's start.
  ASSERT_TRUE(ui.WaitForHeld(1));
  EXPECT_EQ(ui.HeldCount(), 1u);
  EXPECT_EQ(ui.MessageCount(), 1u);  // recorded while still open
  EXPECT_EQ(ui.Messages()[0].text, "Continue?");
  EXPECT_EQ(progress.load(), 1);
  // A box is recorded when it opens but its answer when it is given, so the two lists differ in
  // length while a box is held.
  EXPECT_TRUE(ui.Answers().empty());
  ASSERT_TRUE(ui.AnswerHeld(Answer::No));
  worker.join();
  EXPECT_EQ(progress.load(), 2);
  EXPECT_EQ(got.load(), Answer::No);
  EXPECT_EQ(ui.HeldCount(), 0u);
  EXPECT_FALSE(ui.AnswerHeld(Answer::Ok));
}

TEST(ScriptedUiHold, TheTestThreadsOwnBoxesAreNotHeld) {
  ScriptedUi ui;
  ui.SetHold(true);
  ui.QueueAnswer(Answer::Retry);
  // Holding this box would hang the test, as the thread that has to answer it would itself be
  // blocked. It takes the queued answer at once.
  EXPECT_EQ(Ui().ShowMessage(Box("own")), Answer::Retry);
  EXPECT_EQ(ui.HeldCount(), 0u);
}

TEST(ScriptedUiHold, HeldBoxesAreAnsweredOldestFirst) {
  ScriptedUi ui;
  ui.SetHold(true);
  std::atomic<Answer> first{Answer::Ok}, second{Answer::Ok};
  std::thread a([&] { first = Ui().ShowMessage(Box("first")); });
  // The second thread starts after the first box is known to be held; otherwise which of them is
  // the oldest would be left to chance.
  ASSERT_TRUE(ui.WaitForHeld(1));
  std::thread b([&] { second = Ui().ShowMessage(Box("second")); });
  ASSERT_TRUE(ui.WaitForHeld(2));
  ASSERT_TRUE(ui.AnswerHeld(Answer::Cancel));
  a.join();
  EXPECT_EQ(first.load(), Answer::Cancel);
  EXPECT_EQ(ui.HeldCount(), 1u);
  // Queued after the second box opened and still used for it: a released box picks its answer at
  // release, not at opening.
  ui.QueueAnswer(Answer::Yes);
  ASSERT_TRUE(ui.ReleaseHeld());  // the script's next answer
  b.join();
  EXPECT_EQ(second.load(), Answer::Yes);
}

TEST(ScriptedUiHold, TurningHoldOffReleasesOpenBoxes) {
  ScriptedUi ui;
  // Retry differs from the Ok that `got` starts with, so the check proves that the answer came
  // from the released box.
  ui.SetDefaultAnswer(Answer::Retry);
  ui.SetHold(true);
  std::atomic<Answer> got{Answer::Ok};
  std::thread worker([&] { got = Ui().ShowMessage(Box("x")); });
  ASSERT_TRUE(ui.WaitForHeld(1));
  ui.SetHold(false);
  worker.join();
  EXPECT_EQ(got.load(), Answer::Retry);
  // And later boxes of other threads are answered at once.
  std::thread later([&] { got = Ui().ShowMessage(Box("y")); });
  later.join();
  EXPECT_EQ(ui.MessageCount(), 2u);
}

TEST(ScriptedUiHold, WaitForHeldTimesOutWhenNothingOpens) {
  ScriptedUi ui;
  ui.SetHold(true);
  EXPECT_FALSE(ui.WaitForHeld(1, std::chrono::milliseconds(20)));
}

TEST(ScriptedUiHold, DestroyingReleasesAHeldWorker) {
  // The flag and the thread are declared outside the block because the worker uses them after the
  // interface is gone. The destructor has to let the worker go, or the join below would never
  // return.
  std::atomic<bool> returned{false};
  std::thread worker;
  {
    ScriptedUi ui;
    ui.SetHold(true);
    worker = std::thread([&] {
      Ui().ShowMessage(Box("held at the end"));
      returned = true;
    });
    ASSERT_TRUE(ui.WaitForHeld(1));
  }
  worker.join();
  EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace velmora::ui
