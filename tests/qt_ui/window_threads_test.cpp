// Other threads and the GUI thread: model changes made by a worker reach the widgets; a worker's
// message box, file chooser or modal dialog runs on the GUI thread while the worker waits, and
// the GUI thread keeps handling events meanwhile.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "qt_fixture.h"
#include "support/temp_home.h"
#include "ui/dialog_host.h"
#include "ui/qt/gui_thread.h"
#include "ui/ui_services.h"

namespace velmora::ui::qt::testing {
namespace {

// A thread that runs `body` and then wakes the GUI thread, so that a PumpUntil waiting for what
// the body did looks again. Joins on scope exit, so that a failed assertion never leaves it
// running.
class Worker {
 public:
  // The thread starts as soon as the Worker is built. What the body captures by reference must
  // therefore be declared before the Worker, so that it is destroyed only after the join.
  template <typename F>
  explicit Worker(F body)
      : thread_([body = std::move(body)]() mutable {
          body();
          // Posted after the body has returned, so a flag set by the body already has its final
          // value when the GUI thread looks.
          PostToGui([] {});
        }) {}
  ~Worker() {
    // This blocks the thread that leaves the scope. A body that waits for the GUI thread must
    // therefore have finished first, which is why tests pump until its flag is set.
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

class WindowThreads : public ::testing::Test {
 protected:
  // Ends the dialog and handles what is pending while the session still exists, also after a test
  // that has closed the window itself.
  void TearDown() override {
    dialog_.End(0);
    Settle();
  }
  QtSession session_{"en_US.UTF-8"};
  TestDialog dialog_;
};

TEST_F(WindowThreads, AWorkersChangesReachTheWidgets) {
  velmora::testing::TempHome home("velmora-qt");
  const std::string png = home.Path() + "/picture.png";
  // The size of 20 by 10 is what the logo is recognised by at the end.
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));

  session_.System().ShowModeless(dialog_);
  // Atomic because the worker writes it while the GUI thread polls it.
  std::atomic<bool> done{false};
  Worker worker([&] {
    dialog_.SetChecked(kCopies, true);
    dialog_.SetEnabled(kStop, true);
    dialog_.SetVisible(kHiddenButton, true);
    dialog_.SetItems(kResolution, {"360", "720", "1440"});
    dialog_.SetSelection(kResolution, 2);
    dialog_.SetTitle("Printing");
    dialog_.SetImage(kLogo, png);
    // A burst of 1001 changes to one label. Only the last has to be seen, so the test does not
    // demand that each one was drawn.
    for (int i = 0; i <= 1000; ++i) dialog_.SetText(kProgress, "Progress: " + std::to_string(i));
    done = true;
  });
  auto* progress = qobject_cast<QLabel*>(WidgetOf(dialog_, kProgress));
  // Both conditions are needed: the flag says that the worker has made its calls, the label that
  // the last text has arrived on the screen.
  ASSERT_TRUE(
      PumpUntil([&] { return done && progress->text() == QLatin1String("Progress: 1000"); }));
  Settle();
  EXPECT_TRUE(qobject_cast<QCheckBox*>(WidgetOf(dialog_, kCopies))->isChecked());
  EXPECT_TRUE(WidgetOf(dialog_, kStop)->isEnabled());
  EXPECT_TRUE(WidgetOf(dialog_, kHiddenButton)->isVisible());
  auto* resolution = qobject_cast<QComboBox*>(WidgetOf(dialog_, kResolution));
  EXPECT_EQ(resolution->count(), 3);
  // Index 2 of the three items, so the list must have reached the widget before the selection.
  EXPECT_EQ(resolution->currentText(), QStringLiteral("1440"));
  EXPECT_EQ(WindowOf(dialog_)->windowTitle(), QStringLiteral("Printing"));
  EXPECT_EQ(qobject_cast<QLabel*>(WidgetOf(dialog_, kLogo))->pixmap().size(), QSize(20, 10));
  EXPECT_TRUE(dialog_.commands.empty()) << "the program's changes are no input";
}

TEST_F(WindowThreads, AWorkerEndsModelessAndModalDialogs) {
  session_.System().ShowModeless(dialog_);
  {
    // The inner scope joins the worker while the GUI thread handles no events. End called from a
    // worker must therefore not wait for the GUI thread.
    Worker worker([&] { dialog_.End(9); });
  }
  ASSERT_TRUE(PumpUntil([&] { return WindowOf(dialog_) == nullptr; }));
  EXPECT_EQ(session_.System().Run(), 0);

  TestDialog child(kChildTemplate);
  // Declared after child, so it is joined before the dialog its thread refers to is destroyed.
  std::optional<Worker> worker;
  // The worker starts during Init, so its End may come before or after the window is shown.
  // RunModal must return OK in either order.
  child.onInit = [&](TestDialog& d) { worker.emplace([&d] { d.End(kResultOk); }); };
  EXPECT_EQ(Host().RunModal(child, nullptr), kResultOk);
}

TEST_F(WindowThreads, AWorkerMayKeepWritingWhileTheWindowGoes) {
  session_.System().ShowModeless(dialog_);
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  Worker worker([&] {
    for (int i = 0; !stop; ++i) {
      dialog_.SetText(kProgress, std::to_string(i));
      ++writes;
    }
  });
  auto* progress = qobject_cast<QLabel*>(WidgetOf(dialog_, kProgress));
  // Waits until the label has left its initial text, so that the window is ended while updates are
  // really flowing to it.
  ASSERT_TRUE(
      PumpUntil([&] { return writes > 100 && progress->text() != QLatin1String("Progress: 0%"); }));
  dialog_.End(0);  // from the GUI thread, while the worker writes on
  ASSERT_TRUE(PumpUntil([&] { return WindowOf(dialog_) == nullptr; }));
  Settle();
  // The worker goes on writing into the model with no window to show it.
  const int before = writes;
  while (writes < before + 100) std::this_thread::yield();
  // Must be set before the scope ends, since the Worker's destructor joins and the loop stops only
  // on this flag.
  stop = true;
}

// The message box that is open now, or nullptr.
QMessageBox* OpenMessageBox() {
  return FindWindow<QMessageBox>("message_box");
}

// One round of the message box test: the buttons asked for, the Qt buttons expected with the
// default one first, the button to press and the answer the worker must get.
struct BoxCase {
  Buttons buttons;
  std::vector<QMessageBox::StandardButton> shown;
  QMessageBox::StandardButton press;  // NoButton: Escape
  Answer answer;
};

TEST_F(WindowThreads, AWorkersMessageBoxIsAnsweredWhileTheGuiThreadRuns) {
  using B = QMessageBox;
  // Escape is tried on two sets: without a Cancel button it answers No, with one it answers
  // Cancel.
  const BoxCase cases[] = {
      {Buttons::YesNo, {B::Yes, B::No}, B::Yes, Answer::Yes},
      {Buttons::YesNo, {B::Yes, B::No}, B::No, Answer::No},
      {Buttons::YesNo, {B::Yes, B::No}, B::NoButton, Answer::No},
      {Buttons::OkCancel, {B::Ok, B::Cancel}, B::NoButton, Answer::Cancel},
      {Buttons::YesNoCancel, {B::Yes, B::No, B::Cancel}, B::Cancel, Answer::Cancel},
      {Buttons::RetryCancel, {B::Retry, B::Cancel}, B::Retry, Answer::Retry},
      {Buttons::Ok, {B::Ok}, B::Ok, Answer::Ok},
  };
  session_.System().ShowModeless(dialog_);
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    std::atomic<bool> answered{false};
    // A plain variable is enough: the worker writes it before it sets the atomic flag, and the GUI
    // thread reads it only after seeing the flag.
    Answer answer = Answer::Ok;
    bool ran = false;
    // Registered before the worker starts, so the box cannot open unnoticed.
    WhenShown<QMessageBox>("message_box", [&](QMessageBox* box) {
      EXPECT_EQ(box->text(), QStringLiteral("Really stop?"));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Tip"));
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->parentWidget(), WindowOf(dialog_)) << "owned by the dialog's window";
      EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.shown.size()));
      for (QMessageBox::StandardButton b : c.shown) EXPECT_NE(box->button(b), nullptr) << b;
      EXPECT_EQ(box->defaultButton(), box->button(c.shown.front()));
      // The GUI thread still runs timers and posted events while the worker waits.
      QTimer::singleShot(0, [&, box] {
        // This runs after the outer callback has returned, which is why box is captured by value;
        // the other captures live in the loop body.
        ran = true;
        // ShowMessage must not have returned yet, since no button has been pressed.
        EXPECT_FALSE(answered);
        if (c.press == B::NoButton) {
          QTest::keyClick(box, Qt::Key_Escape);
        } else {
          box->button(c.press)->click();
        }
      });
    });
    Worker worker([&] {
      answer = Ui().ShowMessage({&dialog_, "Really stop?", "Tip", c.buttons, Icon::Question});
      answered = true;
    });
    // The GUI thread has to handle events here, because the box runs on it while the worker waits
    // for the answer.
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(WindowThreads, AMessageBoxFromAHandlerRunsInANestedLoop) {
  // Starts with a value a YesNo box does not offer, so Yes can only come from the click.
  Answer answer = Answer::Cancel;
  dialog_.onCommand = [&](TestDialog&, int id, Notify) {
    if (id == kPrint) answer = Ui().ShowMessage({nullptr, "Print now?", "Tip", Buttons::YesNo});
  };
  session_.System().ShowModeless(dialog_);
  WhenReady([] { return OpenMessageBox() != nullptr; },
            [] {
              ASSERT_NE(OpenMessageBox(), nullptr);
              EXPECT_EQ(OpenMessageBox()->parentWidget(), nullptr) << "no owner given";
              OpenMessageBox()->button(QMessageBox::Yes)->click();
            });
  // The click returns only when the nested loop is over. The waiter is therefore set up before it,
  // and the answer is ready right after it.
  qobject_cast<QPushButton*>(WidgetOf(dialog_, kPrint))->click();
  EXPECT_EQ(answer, Answer::Yes);
}

TEST_F(WindowThreads, AWorkersFileChoosersRunOnTheGuiThread) {
  velmora::testing::TempHome home("velmora-qt");
  const QString folder = QString::fromStdString(home.Path());
  QFile existing(folder + "/table.lsd");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  // The first filter's caption already holds its pattern and must stay as it is. The second has
  // none, so "*.dat;*.txt" is added to it as "(*.dat *.txt)".
  const FileChooserRequest request{
      "Import parameters",
      {{"Parameter table (*.lsd)", "*.lsd"}, {"Tables", "*.dat;*.txt"}},
      home.Path(),
      "table.lsd"};

  for (const bool save : {false, true}) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(save ? "save" : "open");
      std::atomic<bool> answered{false};
      std::optional<std::string> chosen;
      WhenShown<QFileDialog>("file_chooser", [&](QFileDialog* chooser) {
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Import parameters"));
        EXPECT_EQ(chooser->nameFilters(),
                  QStringList({"Parameter table (*.lsd)", "Tables (*.dat *.txt)"}));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(chooser->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_FALSE(answered);
        if (accept) {
          // The save round picks a name that does not exist yet, so no overwrite question gets in
          // the way.
          chooser->selectFile(folder + (save ? "/new.lsd" : "/table.lsd"));
          // accept is protected in QFileDialog but public in QDialog. The cast makes the call
          // possible, and being virtual it still runs the chooser's own version.
          static_cast<QDialog*>(chooser)->accept();  // as its Open or Save button
        } else {
          chooser->reject();
        }
      });
      Worker worker([&] {
        chosen = save ? Ui().ChooseSaveFile(request) : Ui().ChooseOpenFile(request);
        answered = true;
      });
      ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
      if (accept) {
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(QDir(QFileInfo(QString::fromStdString(*chosen)).absolutePath()).canonicalPath(),
                  QDir(folder).canonicalPath());
        EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).fileName(),
                  save ? QStringLiteral("new.lsd") : QStringLiteral("table.lsd"));
      } else {
        // A cancelled chooser is reported as an empty optional, not as an empty path.
        EXPECT_FALSE(chosen.has_value());
      }
    }
  }
}

TEST_F(WindowThreads, AWorkersModalDialogRunsOnTheGuiThread) {
  TestDialog child(kChildTemplate);
  std::atomic<bool> returned{false};
  int result = 0;
  std::thread::id initThread;
  child.onInit = [&](TestDialog&) { initThread = std::this_thread::get_id(); };
  // The window is found by its object name, which carries the number 902.
  WhenShown<QDialog>("dialog_902", [&](QDialog* window) {
    EXPECT_EQ(window, WindowOf(child));
    // This callback runs on the GUI thread, so its own id is the one Init has to match.
    EXPECT_EQ(initThread, std::this_thread::get_id()) << "Init runs on the GUI thread";
    EXPECT_FALSE(returned);
    qobject_cast<QPushButton*>(WidgetOf(child, kResultOk))->click();
  });
  Worker worker([&] {
    // Blocks the worker until the OK click; the null pointer means that no owner is given.
    result = Host().RunModal(child, nullptr);
    returned = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  EXPECT_EQ(result, kResultOk);
}

}  // namespace
}  // namespace velmora::ui::qt::testing
