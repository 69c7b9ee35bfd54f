// Set-up of the main window tests on Qt: the program's start-up with the Qt window system on the
// offscreen platform, the virtual printer in process behind a cable a test can pull, virtual time
// for the program's waits, and the operator's hands: clicks on the widgets and answers given by
// clicking the buttons of Qt's message boxes.
//
// Waits: the program's polls and timers never make a test wait in real time. The virtual clock
// turns their sleeps into virtual time, and a test waits for another thread only by handling the
// GUI thread's events round after round until what it waits for holds (a real-time limit of a
// minute only turns a hang into a failure).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "app/startup.h"
#include "e2e/printer_fixture.h"
#include "link/inprocess_device.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "qt_ui/qt_fixture.h"
#include "support/switchable_peer.h"
#include "ui/qt/qt_window_system.h"

namespace velmora::testing {

namespace mid = main_dialog;
using ui::qt::testing::QtSession;

// The Qt window system as the program's start-up sees it; Run runs the test's script as the
// operator and then the real event loop, which returns once the main window has closed.
class QtTestWindows final : public WindowSystem {
 public:
  explicit QtTestWindows(ui::qt::QtWindowSystem& qt) : qt_(qt) {}
  std::function<void(MainDialog&)> script;

  void ShowModeless(ui::Dialog& dialog) override {
    dialog_ = static_cast<MainDialog*>(&dialog);
    qt_.ShowModeless(dialog);
  }
  int Run() override {
    if (dialog_ == nullptr) return 0;
    if (script) script(*dialog_);
    // A script that failed half-way leaves no job running and no window open.
    if (dialog_->JobThreadActive()) NoteJobState(dialog_->Job(), 0, 1, 0);
    if (!dialog_->HasEnded()) dialog_->End(ui::kResultCancel);
    return qt_.Run();
  }

 private:
  ui::qt::QtWindowSystem& qt_;
  MainDialog* dialog_ = nullptr;
};

// Handles the GUI thread's events until `done` holds; false when it still does not after a
// minute of real time (a hang, not a wait the test relies on).
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::yield();
  }
  return true;
}

// The message box that is open now, or nullptr.
inline QMessageBox* OpenMessageBox() {
  return ui::qt::testing::FindWindow<QMessageBox>("message_box");
}

// Answers the next message box by clicking `button` once it has opened — also from inside the
// box's own modal loop — after checking its text; `seen` receives the text.
inline void AnswerNextBox(QMessageBox::StandardButton button, std::string* seen = nullptr) {
  ui::qt::testing::WhenShown<QMessageBox>("message_box", [button, seen](QMessageBox* box) {
    if (seen != nullptr) *seen = box->text().toStdString();
    QAbstractButton* b = box->button(button);
    ASSERT_NE(b, nullptr) << "the box has no such button: " << box->text().toStdString();
    b->click();
  });
}

class QtMainWindowTest : public e2e::VirtualPrinterFixture {
 protected:
  explicit QtMainWindowTest(const char* locale = "en_US.UTF-8")
      : cable_(printer_),
        backend_(cable_),
        scopedBackend_(backend_),
        platform_(DesktopSizedScreen(home_.Path())),
        session_(locale, platform_.c_str()),
        windows_(session_.System()) {}

  // Runs the program's start-up with `script` as the operator; returns the exit code.
  int Start(std::function<void(MainDialog&)> script) {
    windows_.script = std::move(script);
    return RunVelmoraTool(windows_, {});
  }

  // The widget of a control of the main window as a button.
  static QAbstractButton* Button(const MainDialog& d, int id) {
    return qobject_cast<QAbstractButton*>(ui::qt::WidgetOf(d, id));
  }

  // Clicks a button of the window and answers the box its handler opens with `answer`; returns
  // the box's text.
  static std::string ClickAndAnswer(const MainDialog& d, int id,
                                    QMessageBox::StandardButton answer) {
    std::string text;
    AnswerNextBox(answer, &text);
    QAbstractButton* button = Button(d, id);
    EXPECT_NE(button, nullptr) << id;
    if (button != nullptr) button->click();
    return text;
  }

  // Chooses `path` with the "..." button: the file chooser opens and its Open button is pressed.
  static void ChooseFile(const MainDialog& d, const std::string& path) {
    ui::qt::testing::WhenShown<QFileDialog>("file_chooser", [path](QFileDialog* chooser) {
      chooser->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(chooser)->accept();
    });
    QAbstractButton* choose = Button(d, mid::kChooseFile);
    ASSERT_NE(choose, nullptr);
    choose->click();
  }

  // Types `text` into the edit of control `id` as the operator does.
  static void TypeInto(const MainDialog& d, int id, const std::string& text) {
    auto* edit = qobject_cast<QLineEdit*>(ui::qt::WidgetOf(d, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // Lines of the job log that hold `text`.
  size_t LogCount(const std::string& text) {
    std::ifstream in(job().logPath, std::ios::binary);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) n += line.find(text) != std::string::npos;
    return n;
  }

  // The offscreen platform with a screen of a desktop's size: its own screen of 800 x 600 would
  // squeeze the main window (Qt opens a window at no more than two thirds of its screen).
  static std::string DesktopSizedScreen(const std::string& folder) {
    const std::string config = folder + "/offscreen.json";
    std::ofstream(config) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1280,
                                 "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96,
                                 "dpr": 1}]})";
    return "offscreen:configfile=" + config;
  }

  SwitchablePeer cable_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  std::string platform_;
  QtSession session_;
  QtTestWindows windows_;
};

}  // namespace velmora::testing
