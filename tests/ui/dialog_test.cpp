/*
 * Drives a dialog without a window: tests play the user through Click, Type, Choose and Spin, play
 * the program through the Set calls, and then compare the control state and the recorded handler
 * calls. User input that is accepted reaches OnCommand, while program changes do not; an observer
 * hears of changes to the state instead. One template, number 7, serves all the dialogs, so its
 * control ids and their order matter to nearly every test. The last tests run dialogs modally
 * through Host(), where a queued script ends the dialog or, without one, it counts as cancelled.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "ui/scripted_dialog_host.h"

namespace velmora::ui {
namespace {

using K = ControlKind;
// The order is part of the test data. Radios 20 to 22 stand together and exclude one another;
// check box 30 breaks the run, so radio 31 is independent. Moving 30 elsewhere would merge the two
// runs. Spin 61 names edit 60 as the field it changes.
constexpr ControlTemplate kControls[] = {
    Control(10, K::Static, "文件:", "File:"),
    Control(11, K::Edit).Styled(kDisabled),
    Control(12, K::Edit).Styled(kReadOnly),
    Control(20, K::Radio, "A"),
    Control(21, K::Radio, "B"),
    Control(22, K::Radio, "C"),
    Control(30, K::CheckBox, "份数:", "Copys"),
    Control(31, K::Radio, "D"),  // a run of its own
    Control(40, K::PushCheck).WithImage("pause"),
    Control(41, K::Button, "保存", "Save").Styled(kHidden),
    Control(50, K::DropDown),
    Control(60, K::Edit),
    Control(61, K::Spin).Buddy(60),
};
constexpr DialogTemplate kTemplate{7, "标题", "Title", kControls};

// Records every handler call.
class RecordingDialog : public Dialog {
 public:
  RecordingDialog() : Dialog(kTemplate) {}
  // Ids and codes are kept in call order, so a test can compare the whole sequence and notice an
  // extra, missing or swapped notification.
  std::vector<std::pair<int, Notify>> commands;
  std::vector<int> timers;
  int inits = 0;

 protected:
  void OnInit() override { ++inits; }
  void OnCommand(int id, Notify code) override { commands.emplace_back(id, code); }
  void OnTimer(int id) override { timers.push_back(id); }
};

TEST(DialogModel, StartsFromTheTemplateInTheInterfaceLanguage) {
  for (const char* lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
    // The language is set before the dialog is built and stays set until the end of the pass, so
    // both the construction and the reads below see it.
    testing::ScopedEnv env("LC_ALL", lang);
    const bool chinese = lang[0] == 'z';
    RecordingDialog d;
    EXPECT_EQ(d.Title(), chinese ? "标题" : "Title");
    EXPECT_EQ(d.Text(10), chinese ? "文件:" : "File:");
    EXPECT_EQ(d.Text(20), "A");  // no English caption: the Chinese one in both
    EXPECT_FALSE(d.Enabled(11));
    EXPECT_FALSE(d.Visible(41));
    EXPECT_TRUE(d.Visible(11));
    EXPECT_EQ(d.Image(40), "pause");
    EXPECT_EQ(d.Selection(50), -1);
  }
}

TEST(DialogModel, ClicksChangeControlsAsADialogManagerWould) {
  RecordingDialog d;
  EXPECT_TRUE(d.Click(30));
  EXPECT_TRUE(d.Checked(30));
  EXPECT_TRUE(d.Click(30));
  EXPECT_FALSE(d.Checked(30));

  // Radio 31 is checked before the clicks on 20 and 22, so that clearing too many radios would
  // show up as a lost mark on 31.
  d.SetChecked(31, true);
  EXPECT_TRUE(d.Click(20));
  EXPECT_TRUE(d.Click(22));
  EXPECT_FALSE(d.Checked(20));
  EXPECT_FALSE(d.Checked(21));
  EXPECT_TRUE(d.Checked(22));
  EXPECT_TRUE(d.Checked(31)) << "a radio after another kind of control starts a run of its own";

  EXPECT_TRUE(d.Click(40));
  EXPECT_FALSE(d.Checked(40)) << "a push-check changes only when the program says so";

  // Five clicks give five entries. Setting 31 from the program adds none, and neither does radio
  // 20 when the click on 22 takes its mark away.
  const std::vector<std::pair<int, Notify>> expected = {{30, Notify::Clicked},
                                                        {30, Notify::Clicked},
                                                        {20, Notify::Clicked},
                                                        {22, Notify::Clicked},
                                                        {40, Notify::Clicked}};
  EXPECT_EQ(d.commands, expected);
}

TEST(DialogModel, RefusesInputToDisabledHiddenReadOnlyAndWrongKinds) {
  RecordingDialog d;
  // Control 30 is enabled in the template, so this covers disabling at run time; 11 below covers a
  // control that starts disabled.
  d.SetEnabled(30, false);
  EXPECT_FALSE(d.Click(30));
  EXPECT_FALSE(d.Checked(30));
  EXPECT_FALSE(d.Click(41));      // hidden
  EXPECT_FALSE(d.Type(11, "x"));  // disabled
  EXPECT_FALSE(d.Type(12, "x"));  // read-only
  EXPECT_FALSE(d.Type(30, "x"));  // not an edit
  EXPECT_FALSE(d.Click(10));      // a static
  EXPECT_FALSE(d.Choose(50, 0));  // no items
  EXPECT_FALSE(d.Click(999));     // no such control
  EXPECT_TRUE(d.commands.empty());
  EXPECT_EQ(d.Text(12), "");
}

TEST(DialogModel, ProgramChangesRunNoHandler) {
  RecordingDialog d;
  d.SetChecked(30, true);
  d.SetText(60, "5");
  // The items go in before the selection because an index is judged against the list as it stands:
  // with two items 0 and 1 are valid, and 2 gives -1.
  d.SetItems(50, {"a", "b"});
  d.SetSelection(50, 1);
  EXPECT_TRUE(d.commands.empty());
  EXPECT_EQ(d.Selection(50), 1);
  d.SetSelection(50, 2);
  EXPECT_EQ(d.Selection(50), -1) << "an index past the items selects nothing";
}

TEST(DialogModel, TypingAndChoosingNotify) {
  RecordingDialog d;
  d.SetItems(50, {"a", "b"});
  EXPECT_TRUE(d.Type(60, "12"));
  EXPECT_TRUE(d.Choose(50, 1));
  // A user's choice past the end is refused and leaves the selection at 1, whereas SetSelection
  // with the same index would clear it to -1.
  EXPECT_FALSE(d.Choose(50, 2));
  EXPECT_EQ(d.Text(60), "12");
  EXPECT_EQ(d.Selection(50), 1);
  const std::vector<std::pair<int, Notify>> expected = {{60, Notify::EditChanged},
                                                        {50, Notify::SelectionChanged}};
  EXPECT_EQ(d.commands, expected);
}

TEST(DialogModel, SpinStepsItsBuddyWithinTheRange) {
  struct Case {
    const char* start;
    int steps;
    const char* expected;
  };
  // With the range -3 to 10, 5 - 10 = -5 is raised to -3 and 9 + 5 = 14 is lowered to 10. Text
  // that is no number counts as 0, so "abc" plus one step gives 1, and an empty field with no
  // steps becomes "0".
  const Case cases[] = {{"5", 1, "6"},   {"5", -10, "-3"}, {"9", 5, "10"},
                        {"abc", 1, "1"}, {"-3", -1, "-3"}, {"", 0, "0"}};
  for (const Case& c : cases) {
    RecordingDialog d;
    d.SetRange(61, -3, 10);
    d.SetText(60, c.start);
    EXPECT_TRUE(d.Spin(61, c.steps));
    EXPECT_EQ(d.Text(60), c.expected) << c.start << " " << c.steps;
    // One spin gives one notification however many steps it makes, and it carries the id of the
    // edit, not of the spin. The "-3" case shows that it comes even when the limit leaves the text
    // unchanged.
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].first, 60);
  }
}

TEST(DialogModel, TimersFireOnlyWhileRunning) {
  RecordingDialog d;
  d.FireTimer(11);
  d.StartTimer(11, 1000);
  d.FireTimer(11);
  d.StopTimer(11);
  d.FireTimer(11);
  // Of the three firings just the middle one lands between start and stop, hence a single entry.
  EXPECT_EQ(d.timers, std::vector<int>{11});
}

TEST(DialogModel, TheFirstEndCounts) {
  RecordingDialog d;
  d.End(5);
  d.End(1);
  d.RequestClose();
  EXPECT_TRUE(d.HasEnded());
  EXPECT_EQ(d.Result(), 5);
}

// Counts notices by kind. The counters are atomic because a change made by a worker may be
// reported on that worker's thread.
class CountingObserver : public DialogObserver {
 public:
  void OnDialogChanged(const DialogChange& change) override {
    if (change.what == DialogChange::What::Control) ++controls;
    if (change.what == DialogChange::What::Title) ++titles;
  }
  std::atomic<int> controls{0};
  std::atomic<int> titles{0};
};

TEST(DialogModel, WorkerChangesReachTheObserver) {
  RecordingDialog d;
  CountingObserver observer;
  d.SetObserver(&observer);
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      d.SetText(12, std::to_string(i));
      // Pass 0 disables the control, pass 1 enables it, and so on. The text also differs on each
      // pass, so 100 passes make 200 control notices.
      d.SetEnabled(30, i % 2 != 0);  // starts enabled: every call changes it
    }
    d.SetTitle("Printer link fail");
  });
  for (int i = 0; i < 100; ++i) (void)d.State(12);  // the GUI thread reads meanwhile
  worker.join();
  d.SetText(12, "99");  // no change, no notice
  // The observer is declared after the dialog and so destroyed before it; detaching it here keeps
  // the dialog from holding a dangling pointer.
  d.SetObserver(nullptr);
  EXPECT_EQ(observer.controls.load(), 200);
  EXPECT_EQ(observer.titles.load(), 1);
  EXPECT_EQ(d.Text(12), "99");
}

// A dialog whose button 41 opens a child dialog modally.
class ParentDialog : public Dialog {
 public:
  ParentDialog() : Dialog(kTemplate) {}
  int childResult = -1;

 protected:
  void OnCommand(int id, Notify) override {
    // The child runs inside the handler, so Click on the parent returns after the child has ended
    // and childResult is set.
    if (id == 30) {
      RecordingDialog child;
      childResult = RunModal(child);
    }
  }
};

TEST(ScriptedDialogHost, RunsScriptsByTemplateAndNests) {
  // Constructing the host is enough to install it: the dialogs below reach it through RunModal
  // with no further setup.
  ScriptedDialogHost host;
  host.Queue(7, [](Dialog& child) {
    // The cast holds because the dialog opened by ParentDialog is a RecordingDialog. OnInit has
    // already run once when the script gets control.
    EXPECT_EQ(static_cast<RecordingDialog&>(child).inits, 1);
    child.End(kResultOk);
  });
  ParentDialog parent;
  EXPECT_TRUE(parent.Click(30));
  EXPECT_EQ(parent.childResult, kResultOk);

  // No script: the dialog ends as cancelled.
  EXPECT_TRUE(parent.Click(30));
  EXPECT_EQ(parent.childResult, kResultCancel);

  // A script that opens a modal dialog of its own.
  host.Queue(7, [](Dialog& child) {
    ParentDialog nested;
    Dialog& asDialog = nested;
    // The queue is empty by now, since this script was taken off it before running, so the nested
    // dialog is cancelled. The child is still open and then ends with its own result, 3.
    EXPECT_EQ(Host().RunModal(asDialog, &child), kResultCancel);
    child.End(3);
  });
  EXPECT_TRUE(parent.Click(30));
  EXPECT_EQ(parent.childResult, 3);
  // Three clicks open three children and the last script opens one more dialog, all from template
  // 7. Dialogs without a script are recorded too.
  EXPECT_EQ(host.Opened(), (std::vector<int>{7, 7, 7, 7}));
  EXPECT_EQ(host.Pending(), 0u);
}

TEST(DialogHost, WithoutAHostAModalDialogEndsCancelled) {
  RecordingDialog d;
  EXPECT_EQ(Host().RunModal(d, nullptr), kResultCancel);
  EXPECT_EQ(d.inits, 1);
}

}  // namespace
}  // namespace velmora::ui
