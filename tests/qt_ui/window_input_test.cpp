// The operator's actions on the widgets reach the model and run its handlers; the program's own
// changes show on the widgets and never come back as input; timers, closing and modal dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "qt_fixture.h"
#include "ui/dialog_host.h"

namespace velmora::ui::qt::testing {
namespace {

// Sends mouse, key and click events to one dialog and compares three things after them: the
// widget, the model behind it and the list of commands the model recorded. A test sets its
// handlers on dialog_ first, because Show creates the window and runs Init. It then finds widgets
// by control id and acts on them. Most checks need no event pump, since handlers run inside the
// simulated event. The command list is not cleared during a test, so counts add up from its start.
class WindowInput : public ::testing::Test {
 protected:
  // Runs while both members still exist, so the window goes before the dialog and the session are
  // destroyed. Some tests have already ended the dialog or never showed it, so End must accept a
  // repeated call.
  void TearDown() override {
    dialog_.End(0);
    Settle();
  }
  void Show() {
    session_.System().ShowModeless(dialog_);
    Settle();
  }
  template <typename W>
  W* Widget(int id) {
    // The cast gives null for a missing control as well as for one of another class. EXPECT is
    // used because ASSERT cannot leave a function that returns a value; the caller gets the null.
    auto* widget = qobject_cast<W*>(WidgetOf(dialog_, id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  // Check boxes and radios take clicks on their mark and caption only.
  static void ClickMark(QWidget* widget) {
    // The default click position is the widget's centre, which in a wide box can lie beyond the
    // caption. Six pixels from the left edge hits the mark.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
  }
  size_t Count(int id, Notify code) const {
    return static_cast<size_t>(
        std::count(dialog_.commands.begin(), dialog_.commands.end(), std::make_pair(id, code)));
  }

  // Declared before dialog_, so it is built first and destroyed last.
  QtSession session_{"en_US.UTF-8"};
  TestDialog dialog_;
};

TEST_F(WindowInput, ClicksOnChecksAndRadiosGoThroughTheModel) {
  Show();
  auto* copies = Widget<QCheckBox>(kCopies);
  auto* left = Widget<QRadioButton>(kLeft);
  auto* right = Widget<QRadioButton>(kRight);

  ClickMark(copies);
  EXPECT_TRUE(dialog_.Checked(kCopies));
  EXPECT_TRUE(copies->isChecked());
  EXPECT_EQ(Count(kCopies, Notify::Clicked), 1u);
  QTest::keyClick(copies, Qt::Key_Space);
  EXPECT_FALSE(dialog_.Checked(kCopies));
  EXPECT_FALSE(copies->isChecked());

  ClickMark(left);
  EXPECT_TRUE(dialog_.Checked(kLeft));
  ClickMark(right);
  EXPECT_FALSE(dialog_.Checked(kLeft));
  EXPECT_TRUE(dialog_.Checked(kRight));
  EXPECT_FALSE(left->isChecked());
  EXPECT_TRUE(right->isChecked());
  // Clicking the checked radio again leaves it checked, in the model and on the screen.
  ClickMark(right);
  EXPECT_TRUE(right->isChecked());
  // Both clicks on the right radio are reported, though only the first changed the state.
  EXPECT_EQ(Count(kRight, Notify::Clicked), 2u);
}

TEST_F(WindowInput, APushCheckShowsOnlyWhatTheHandlerSets) {
  bool follow = false;
  // With follow false the handler leaves the model alone. With it true each click inverts the
  // model, so the three clicks give unchecked, checked, unchecked.
  dialog_.onCommand = [&](TestDialog& d, int id, Notify) {
    if (id == kPause && follow) d.SetChecked(kPause, !d.Checked(kPause));
  };
  Show();
  auto* pause = Widget<QPushButton>(kPause);
  pause->click();
  EXPECT_EQ(Count(kPause, Notify::Clicked), 1u);
  EXPECT_FALSE(pause->isChecked()) << "Qt's own toggling must not show";
  follow = true;
  pause->click();
  EXPECT_TRUE(pause->isChecked());
  EXPECT_TRUE(dialog_.Checked(kPause));
  pause->click();
  EXPECT_FALSE(pause->isChecked());
}

TEST_F(WindowInput, TypingReachesTheModelAndTheHandlerMayRewriteTheText) {
  // The copies box keeps digits only, as a handler of a number box does.
  dialog_.onCommand = [](TestDialog& d, int id, Notify code) {
    // The filter lets typing in the other boxes pass unchanged. The SetText below must not raise
    // EditChanged again, or the handler would call itself without end.
    if (id != kCopiesCount || code != Notify::EditChanged) return;
    std::string digits = d.Text(id);
    digits.erase(
        std::remove_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }),
        digits.end());
    d.SetText(id, digits);
  };
  Show();
  auto* file = Widget<QLineEdit>(kFile);
  QTest::keyClicks(file, "a.prn");
  EXPECT_EQ(dialog_.Text(kFile), "a.prn");
  // One notification for each typed character: "a.prn" has five.
  EXPECT_EQ(Count(kFile, Notify::EditChanged), 5u);

  auto* copies = Widget<QLineEdit>(kCopiesCount);
  // The selection makes the first key replace the initial text. Then "1" stays, "1x" is rewritten
  // to "1", and "2" gives "12". The last step needs the cursor at the end after the rewrite.
  copies->selectAll();
  QTest::keyClicks(copies, "1x2");
  EXPECT_EQ(dialog_.Text(kCopiesCount), "12");
  EXPECT_EQ(copies->text(), QStringLiteral("12"));

  auto* notes = qobject_cast<QPlainTextEdit*>(WidgetOf(dialog_, kNotes));
  ASSERT_NE(notes, nullptr);
  QTest::keyClicks(notes, "hi");
  EXPECT_EQ(dialog_.Text(kNotes), "hi");
  EXPECT_EQ(Count(kNotes, Notify::EditChanged), 2u);

  // A read-only box takes nothing.
  auto* status = Widget<QLineEdit>(kStatus);
  QTest::keyClicks(status, "zz");
  EXPECT_EQ(dialog_.Text(kStatus), "Ready");
  EXPECT_EQ(Count(kStatus, Notify::EditChanged), 0u);
}

TEST_F(WindowInput, ListsSpinsAndButtons) {
  dialog_.onInit = [](TestDialog& d) {
    // The items come first, because a selection index means something only once the list is
    // filled.
    d.SetItems(kResolution, {"360", "540", "720"});
    d.SetSelection(kResolution, 0);
    d.SetRange(kCopiesSpin, 1, 3);
  };
  dialog_.onCommand = [](TestDialog& d, int id, Notify) {
    if (id == kBrowse) d.SetText(kFile, "chosen.prn");
    if (id == kPrint) d.SetEnabled(kStop, true);
  };
  Show();
  auto* resolution = Widget<QComboBox>(kResolution);
  EXPECT_EQ(resolution->count(), 3);
  EXPECT_EQ(resolution->currentIndex(), 0);
  QTest::keyClick(resolution, Qt::Key_Down);
  EXPECT_EQ(dialog_.Selection(kResolution), 1);
  // Only the Down key counts here; the SetSelection made in Init adds no notification.
  EXPECT_EQ(Count(kResolution, Notify::SelectionChanged), 1u);

  // The arrows are found by object name inside the spin's widget, so these lines depend on the
  // number 106 in the names.
  auto* up = WidgetOf(dialog_, kCopiesSpin)->findChild<QToolButton*>("ctl_106_up");
  auto* down = WidgetOf(dialog_, kCopiesSpin)->findChild<QToolButton*>("ctl_106_down");
  ASSERT_TRUE(up && down);
  auto* copies = Widget<QLineEdit>(kCopiesCount);
  // The number goes from 1 to 2 by the click, to 3 by the Up key, stays at 3 on the next click and
  // falls back to 2.
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(copies->text(), QStringLiteral("2"));
  QTest::keyClick(copies, Qt::Key_Up);
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(dialog_.Text(kCopiesCount), "3") << "stops at the top of the range";
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(copies->text(), QStringLiteral("2"));
  // Four is the number of steps sent, counting the one at the limit that left the text at 3.
  EXPECT_EQ(Count(kCopiesCount, Notify::EditChanged), 4u);

  Widget<QPushButton>(kBrowse)->click();
  EXPECT_EQ(Widget<QLineEdit>(kFile)->text(), QStringLiteral("chosen.prn"));

  // A disabled button cannot be pressed until the program enables it.
  auto* stop = Widget<QPushButton>(kStop);
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(Count(kStop, Notify::Clicked), 0u);
  // The print handler enables the stop button during this click, so the next line can check it
  // without pumping events.
  QTest::mouseClick(Widget<QPushButton>(kPrint), Qt::LeftButton);
  EXPECT_TRUE(stop->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(Count(kStop, Notify::Clicked), 1u);
}

TEST_F(WindowInput, TheProgramsChangesShowButNeverComeBackAsInput) {
  Show();
  dialog_.SetText(kFile, "set.prn");
  dialog_.SetText(kCopiesCount, "9");
  dialog_.SetChecked(kCopies, true);
  dialog_.SetChecked(kRight, true);
  dialog_.SetItems(kResolution, {"a", "b"});
  dialog_.SetSelection(kResolution, 1);
  // The model's text has CR LF line ends, while toPlainText gives a bare LF, hence the different
  // strings below.
  dialog_.SetText(kLog, "one\r\ntwo");
  dialog_.SetText(kNotes, "three\r\nfour");
  dialog_.SetVisible(kHiddenButton, true);
  dialog_.SetText(kHiddenButton, "&Shown");
  dialog_.SetTitle("Renamed");
  // Lets pending window work finish before the widgets are read.
  Settle();
  EXPECT_EQ(Widget<QLineEdit>(kFile)->text(), QStringLiteral("set.prn"));
  EXPECT_EQ(Widget<QLineEdit>(kCopiesCount)->text(), QStringLiteral("9"));
  EXPECT_TRUE(Widget<QCheckBox>(kCopies)->isChecked());
  EXPECT_TRUE(Widget<QRadioButton>(kRight)->isChecked());
  EXPECT_EQ(Widget<QComboBox>(kResolution)->currentText(), QStringLiteral("b"));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(WidgetOf(dialog_, kLog))->toPlainText(),
            QStringLiteral("one\ntwo"));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(WidgetOf(dialog_, kNotes))->toPlainText(),
            QStringLiteral("three\nfour"));
  auto* shown = Widget<QPushButton>(kHiddenButton);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->text(), QStringLiteral("&Shown"));
  // The accessible name drops the ampersand that marks the mnemonic; the visible text keeps it.
  EXPECT_EQ(shown->accessibleName(), QStringLiteral("Shown"));
  EXPECT_EQ(WindowOf(dialog_)->windowTitle(), QStringLiteral("Renamed"));
  // One check for all the changes above: a single echoed notification from any control would fill
  // the list.
  EXPECT_TRUE(dialog_.commands.empty());
}

TEST_F(WindowInput, TimersRunAsQtTimersThatFireTheModel) {
  dialog_.onInit = [](TestDialog& d) { d.StartTimer(5, 1000); };
  Show();
  auto* timer = WindowOf(dialog_)->findChild<QTimer*>("timer_5");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  // Its timeout, without waiting a second for it.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(dialog_.fired, std::vector<int>{5});

  dialog_.StartTimer(5, 250);  // a restart with a new period
  // Read through the pointer found earlier, so a restart has to reuse the same QTimer object.
  EXPECT_EQ(timer->interval(), 250);
  dialog_.StopTimer(5);
  EXPECT_FALSE(timer->isActive());
  // From here the timers are looked up by name again, since the old pointer may not outlive the
  // event handling.
  Settle();
  for (QTimer* t : WindowOf(dialog_)->findChildren<QTimer*>("timer_5")) EXPECT_FALSE(t->isActive());
}

TEST_F(WindowInput, TheCloseButtonAsksTheDialog) {
  dialog_.closable = false;
  Show();
  QWidget* window = WindowOf(dialog_);
  // QWidget::close returns false when the close event is ignored, which is how a refusal shows.
  EXPECT_FALSE(window->close()) << "a dialog that does not end keeps its window";
  EXPECT_TRUE(window->isVisible());
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(dialog_.HasEnded());

  dialog_.closable = true;
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(dialog_.HasEnded());
  EXPECT_EQ(dialog_.Result(), kResultCancel);
  // The window is already gone when the key event returns, without a Settle.
  EXPECT_EQ(WindowOf(dialog_), nullptr);
}

TEST_F(WindowInput, ALabelsMnemonicMovesTheFocusToTheControlAfterIt) {
  Show();
  QWidget* window = WindowOf(dialog_);
  window->activateWindow();
  // Qt reports a focus widget only for the active window, so activation has to finish first.
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window; }, 100));
  // Puts the focus elsewhere, so that finding it on the file box proves the mnemonic moved it.
  Widget<QPushButton>(kResultCancel)->setFocus();
  QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(dialog_, kFile));
}

TEST_F(WindowInput, EnterPressesTheFocusedButtonElseTheDefaultOne) {
  Show();
  auto* browse = Widget<QPushButton>(kBrowse);
  browse->setFocus();
  QTest::keyClick(browse, Qt::Key_Return);
  EXPECT_EQ(Count(kBrowse, Notify::Clicked), 1u);
  // The focused button takes the key, so the default button must not end the dialog as well.
  EXPECT_FALSE(dialog_.HasEnded());
  auto* file = Widget<QLineEdit>(kFile);
  file->setFocus();
  QTest::keyClick(file, Qt::Key_Return);
  EXPECT_TRUE(dialog_.HasEnded());
  EXPECT_EQ(dialog_.Result(), kResultOk);
}

TEST_F(WindowInput, WithoutADefaultButtonEnterInAnEditPressesNothing) {
  static constexpr ControlTemplate controls[] = {
      Control(1, K::Edit).Named("Value").At(0, 0),
      Control(2, K::Button, "应用", "Apply").At(1, 0),
      Control(3, K::Button, "关闭", "Close").At(1, 1),
  };
  static constexpr DialogTemplate plain{903, "无", "Plain", controls};
  TestDialog dialog(plain);
  session_.System().ShowModeless(dialog);
  QTest::keyClick(WidgetOf(dialog, 1), Qt::Key_Return);
  EXPECT_TRUE(dialog.commands.empty());
  // Qt can promote the first auto-default button of a QDialog by itself; this checks that it did
  // not.
  EXPECT_FALSE(qobject_cast<QPushButton*>(WidgetOf(dialog, 2))->isDefault());
  // TearDown ends only dialog_, so a local dialog is ended here before it leaves scope.
  dialog.End(0);
  Settle();
}

TEST_F(WindowInput, ModalDialogsOpenedFromHandlersNestAndReturnTheirResults) {
  TestDialog child(kChildTemplate), grandchild(kChildTemplate);
  // The value -1 shows that a RunModal call has not returned yet.
  int childResult = -1, grandchildResult = -1;
  QWidget* childOwner = nullptr;
  child.onCommand = [&](TestDialog& d, int id, Notify) {
    if (id == kChildOpen) grandchildResult = d.RunModal(grandchild);
  };
  dialog_.onCommand = [&](TestDialog& d, int id, Notify) {
    if (id == kPrint) childResult = d.RunModal(child);
  };
  Show();

  // Inside the child's loop: type a name, open the grandchild, and later press OK.
  WhenReady([&] { return WindowOf(child) != nullptr && WindowOf(child)->isVisible(); },
            [&] {
              QWidget* window = WindowOf(child);
              ASSERT_NE(window, nullptr);
              // Kept for the check at the end, when the child's window no longer exists.
              childOwner = window->parentWidget();
              EXPECT_EQ(QApplication::activeModalWidget(), window);
              QTest::keyClicks(WidgetOf(child, kChildEdit), "Ann");
              // Registered before the click below, because that click does not return until the
              // grandchild has closed.
              WhenReady([&] { return WindowOf(grandchild) != nullptr; },
                        [&] {
                          ASSERT_NE(WindowOf(grandchild), nullptr);
                          EXPECT_EQ(WindowOf(grandchild)->parentWidget(), WindowOf(child));
                          WindowOf(grandchild)->close();  // its close button: Cancel
                        });
              qobject_cast<QPushButton*>(WidgetOf(child, kChildOpen))->click();
              // Back from the grandchild's loop.
              EXPECT_EQ(grandchildResult, kResultCancel);
              // Enter in the edit presses the default button, which ends the child with OK and
              // lets its loop finish.
              QTest::keyClick(WidgetOf(child, kChildEdit), Qt::Key_Return);
            });
  // Returns only after both nested loops have ended, so the results can be read straight away.
  Widget<QPushButton>(kPrint)->click();

  EXPECT_EQ(childResult, kResultOk);
  EXPECT_EQ(child.Text(kChildEdit), "Ann");
  EXPECT_EQ(childOwner, WindowOf(dialog_));
  EXPECT_EQ(WindowOf(child), nullptr);
  EXPECT_EQ(WindowOf(grandchild), nullptr);
}

TEST_F(WindowInput, RunReturnsOnceEveryModelessWindowHasEnded) {
  EXPECT_EQ(session_.System().Run(), 0) << "nothing shown: returns at once";
  TestDialog second;
  Show();
  session_.System().ShowModeless(second);
  bool secondOpenAfterFirst = false;
  // The zero timer fires only once Run handles events, so both dialogs end inside the loop.
  QTimer::singleShot(0, [&] {
    dialog_.End(3);
    WhenReady([&] { return WindowOf(dialog_) == nullptr; },
              [&] {
                // The second window must still be there after the first has gone: one ended dialog
                // is not enough for Run to return.
                secondOpenAfterFirst = WindowOf(second) != nullptr;
                second.End(4);
              });
  });
  // Run gives 0 whatever results the dialogs ended with, here 3 and 4.
  EXPECT_EQ(session_.System().Run(), 0);
  EXPECT_TRUE(secondOpenAfterFirst);
  EXPECT_EQ(dialog_.Result(), 3);
  EXPECT_EQ(second.Result(), 4);
}

TEST_F(WindowInput, ADialogThatEndsInItsInitIsNeverShown) {
  dialog_.onInit = [](TestDialog& d) { d.End(kResultCancel); };
  session_.System().ShowModeless(dialog_);
  EXPECT_EQ(WindowOf(dialog_), nullptr);
  EXPECT_EQ(session_.System().Run(), 0);

  TestDialog child(kChildTemplate);
  child.onInit = [](TestDialog& d) { d.End(7); };
  // The modal form must also return the result set in Init, without any operator input to end it.
  EXPECT_EQ(Host().RunModal(child, nullptr), 7);
}

}  // namespace
}  // namespace velmora::ui::qt::testing
