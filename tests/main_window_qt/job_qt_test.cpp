// Jobs from the real window: the operator chooses the file, presses Print, Pause, Continue and
// Stop on the widgets and answers the confirmation boxes by clicking their buttons; the virtual
// printer receives the job. A box raised by one of the job's threads is answered while the GUI
// thread goes on handling its timers and drawing the window.
#include <QEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <atomic>

#include "link/log.h"
#include "qt_main_window_fixture.h"

namespace velmora::testing {
namespace {

using ui::qt::WidgetOf;
using ui::qt::WindowOf;
using B = QMessageBox;

// The printer has no room from swath 3 on for a day of program time: the job waits there, in
// virtual time, until a test lifts the fault.
vprinter::FaultPlan HoldAtSwathThree() {
  vprinter::FaultPlan plan;
  plan.noRoomAt = 3;
  plan.noRoomMs = 24u * 3600 * 1000;
  return plan;
}

class QtJob : public QtMainWindowTest {
 protected:
  // Chooses the tall chart as a PhotoPrint file and presses Print; returns once the job waits
  // for room in the printer.
  void PrintTallChartAndWaitForRoom(MainDialog& d) {
    const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, e2e::kTallChartHeight);
    Button(d, mid::kRipPhotoPrint)->click();
    ChooseFile(d, file);
    ASSERT_EQ(d.Text(mid::kPath), file);
    ASSERT_TRUE(PumpUntil([&] { return Button(d, mid::kPrint)->isEnabled(); }));
    Button(d, mid::kPrint)->click();
    ASSERT_TRUE(PumpUntil([&] {
      const auto open = printer_.OpenReport();
      return open && open->swaths.size() >= 2 &&
             open->totals.bufferQueries >= open->swaths.size() + 4;
    })) << "the job never waited for room";
    ASSERT_TRUE(PumpUntil([&] { return Button(d, mid::kStop)->isEnabled(); }));
    EXPECT_FALSE(Button(d, mid::kPrint)->isEnabled());
    EXPECT_TRUE(Button(d, mid::kPause)->isEnabled());
    EXPECT_FALSE(WidgetOf(d, mid::kChooseFile)->isEnabled()) << "options are locked";
    EXPECT_FALSE(WidgetOf(d, mid::kCopies)->isEnabled());
  }

  // Waits until the job thread has given the window back, as the widgets show it.
  void WaitForIdle(MainDialog& d) {
    ASSERT_TRUE(PumpUntil([&] {
      return !d.JobThreadActive() && Button(d, mid::kPrint)->isEnabled() &&
             !Button(d, mid::kPause)->isEnabled() && !Button(d, mid::kStop)->isEnabled() &&
             WidgetOf(d, mid::kChooseFile)->isEnabled() && WidgetOf(d, mid::kCopies)->isEnabled() &&
             WidgetOf(d, mid::kNoMargin)->isEnabled();
    })) << "the options are unlocked again in copies mode";
    EXPECT_FALSE(Button(d, mid::kPause)->isChecked());
    EXPECT_TRUE(WidgetOf(d, mid::kProgressText)->isVisible()) << "shown from the first job on";
  }

  // Closes the window and confirms the exit.
  static void CloseAndConfirm(MainDialog& d) {
    std::string text;
    AnswerNextBox(B::Yes, &text);
    WindowOf(d)->close();
    EXPECT_EQ(text, "Are you sure to exit");
    EXPECT_TRUE(d.HasEnded());
  }

  static QString ProgressText(const MainDialog& d) {
    return qobject_cast<QPlainTextEdit*>(WidgetOf(d, mid::kProgressText))->toPlainText();
  }
};

TEST_F(QtJob, PauseAndContinueOnTheWidgetsAndTheFileIsPrintedToTheEnd) {
  printer_.SetFaults(HoldAtSwathThree());
  lastKind_ = RipKind::PhotoPrint;
  const int exitCode = Start([&](MainDialog& d) {
    PrintTallChartAndWaitForRoom(d);
    auto* pause = Button(d, mid::kPause);

    // No changes nothing, and the next click asks the same again.
    EXPECT_EQ(ClickAndAnswer(d, mid::kPause, B::No), "Pause print job?");
    EXPECT_EQ(job().hostPause.load(), 0);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(ClickAndAnswer(d, mid::kPause, B::Yes), "Pause print job?");
    EXPECT_EQ(job().hostPause.load(), 1);
    EXPECT_TRUE(d.Paused());
    ASSERT_TRUE(PumpUntil([&] { return pause->isChecked(); }));

    // Room again: the swath in hand goes out, then the pause; the host takes in the printer's
    // paused state (its state query of a paused printer shows it has).
    printer_.SetFaults({});
    ASSERT_TRUE(PumpUntil([&] {
      return job().printerPause.load() == 1 && LogCount("Tx Cmm 10-") != 0;
    })) << JobLog();
    EXPECT_TRUE(d.JobThreadActive()) << "a paused job waits";

    EXPECT_EQ(ClickAndAnswer(d, mid::kPause, B::Yes), "Continue print job?");
    EXPECT_FALSE(d.Paused());
    WaitForIdle(d);
    EXPECT_TRUE(ProgressText(d).startsWith(QStringLiteral("Copys:1/1\n100.00%\n")))
        << ProgressText(d).toStdString();
    EXPECT_EQ(qobject_cast<QProgressBar*>(WidgetOf(d, mid::kProgressBar))->value(), 100);
    CloseAndConfirm(d);
  });
  EXPECT_EQ(exitCode, 0);
  ExpectCleanJob(0);
  std::vector<std::string> events;
  for (const auto& e : LastReport().events) events.push_back(e.event);
  EXPECT_EQ(events, (std::vector<std::string>{"no-room", "pause", "resume"}));
  EXPECT_EQ(ui_.MessageCount(), 0u) << "every box was Qt's";
}

TEST_F(QtJob, StopOnTheWidgetCancelsTheJobOnlyWhenConfirmed) {
  printer_.SetFaults(HoldAtSwathThree());
  const int exitCode = Start([&](MainDialog& d) {
    PrintTallChartAndWaitForRoom(d);
    EXPECT_EQ(ClickAndAnswer(d, mid::kStop, B::No), "Cancel current print job?");
    EXPECT_EQ(job().hostCancel.load(), 0);
    EXPECT_TRUE(d.JobThreadActive());
    EXPECT_EQ(ClickAndAnswer(d, mid::kStop, B::Yes), "Cancel current print job?");
    EXPECT_EQ(job().hostCancel.load(), 1);
    WaitForIdle(d);
    CloseAndConfirm(d);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(LastReport().outcome, vprinter::JobOutcome::CancelledByHost);
  EXPECT_LT(LastReport().swaths.size(), job().swathNumber.load());
  printer_.SetFaults({});
}

// Counts the events of one kind that reach an object.
class EventCounter final : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }
  int count = 0;

 private:
  QEvent::Type type_;
};

TEST_F(QtJob, AnErrorBoxOfTheJobIsAnsweredWhileTheWindowGoesOnDrawing) {
  // The cable comes out after swath 3 and stays out: the link gives up and says so in a box.
  vprinter::FaultPlan plan;
  plan.pullCableAt = 3;
  plan.replugAfterAttempts = 1000000;
  printer_.SetFaults(plan);
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, e2e::kTallChartHeight);
  bool answered = false;
  const int exitCode = Start([&](MainDialog& d) {
    QWidget* window = WindowOf(d);
    auto* progressTimer = window->findChild<QTimer*>("timer_11");
    ASSERT_NE(progressTimer, nullptr);
    EventCounter paints(QEvent::Paint), ticks(QEvent::Timer);
    window->installEventFilter(&paints);
    progressTimer->installEventFilter(&ticks);

    ui::qt::testing::WhenShown<QMessageBox>("message_box", [&](QMessageBox* box) {
      EXPECT_EQ(box->text().toStdString(), ErrorText(kErrorCantLink, false));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Tip"));
      EXPECT_TRUE(d.JobThreadActive()) << "the job waits for the answer";
      EXPECT_TRUE(Button(d, mid::kStop)->isEnabled()) << "the window still prints";
      // While the job's thread waits, the GUI thread runs the window's timer (made to tick at
      // once rather than in a second) and draws the window.
      const int paintsBefore = paints.count, ticksBefore = ticks.count;
      progressTimer->start(1);
      window->update();
      ui::qt::testing::WhenReady(
          [&, paintsBefore, ticksBefore] {
            return ticks.count >= ticksBefore + 3 && paints.count > paintsBefore &&
                   ProgressText(d).startsWith(QStringLiteral("Copys:1/1\n"));
          },
          [&, box, paintsBefore, ticksBefore] {
            EXPECT_GE(ticks.count, ticksBefore + 3);
            EXPECT_GT(paints.count, paintsBefore);
            EXPECT_TRUE(ProgressText(d).startsWith(QStringLiteral("Copys:1/1\n")))
                << ProgressText(d).toStdString();
            EXPECT_EQ(d.Text(mid::kTranslationText), "Translate : 0%") << "the timer's handler ran";
            EXPECT_TRUE(d.JobThreadActive());
            progressTimer->start(static_cast<int>(mid::kProgressTimerMs));
            answered = true;
            box->button(B::Ok)->click();
          },
          100000);
    });
    Button(d, mid::kRipPhotoPrint)->click();
    ChooseFile(d, file);
    ASSERT_TRUE(PumpUntil([&] { return Button(d, mid::kPrint)->isEnabled(); }));
    Button(d, mid::kPrint)->click();
    WaitForIdle(d);
    EXPECT_TRUE(answered);
    window->removeEventFilter(&paints);
    progressTimer->removeEventFilter(&ticks);
    CloseAndConfirm(d);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(job().errorCode.load(), kErrorCantLink);
  printer_.SetFaults({});
}

}  // namespace
}  // namespace velmora::testing
