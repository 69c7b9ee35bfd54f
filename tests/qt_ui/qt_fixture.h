// What the window tests share: a window system on the offscreen platform in a chosen interface
// language, a test dialog that uses every kind of control, and event-loop helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/scoped_env.h"
#include "ui/dialog.h"
#include "ui/qt/qt_window_system.h"

namespace velmora::ui::qt::testing {

using K = ControlKind;

// Ids of the test dialog's controls.
enum : int {
  kOptions = 100,
  kFileLabel = 101,
  kFile = 102,
  kBrowse = 103,
  kCopies = 104,
  kCopiesCount = 105,
  kCopiesSpin = 106,
  kLeft = 107,
  kRight = 108,
  kResolution = 109,
  kResolutionLabel = 110,
  kPasswordEdit = 111,
  kLog = 112,
  kProgress = 113,
  kPause = 114,
  kPrint = 115,
  kStop = 116,
  kLogo = 117,
  kHiddenButton = 118,
  kStatus = 119,
  kNotes = 120,
};

inline constexpr ControlTemplate kTestControls[] = {
    Control(kOptions, K::Group, "选项", "Options").At(0, 0, 1, 3),
    Control(kFileLabel, K::Static, "文件(&F):", "&File:").In(kOptions).At(0, 0),
    Control(kFile, K::Edit).Named("File").Width(30).In(kOptions).At(0, 1),
    Control(kBrowse, K::Button, "浏览...", "Browse...").In(kOptions).At(0, 2),
    Control(kCopies, K::CheckBox, "份数:", "Copies:").In(kOptions).At(1, 0),
    Control(kCopiesCount, K::Edit, "1").Named("Copies").Width(7).In(kOptions).At(1, 1),
    Control(kCopiesSpin, K::Spin).Named("Copies step").Buddy(kCopiesCount).In(kOptions).At(1, 2),
    Control(kLeft, K::Radio, "左边", "Left").In(kOptions).At(2, 0),
    Control(kRight, K::Radio, "右边", "Right").In(kOptions).At(2, 1),
    Control(kResolutionLabel, K::Static, "分辨率:", "Resolution:").In(kOptions).At(3, 0),
    Control(kResolution, K::DropDown).Named("Resolution").Width(12).In(kOptions).At(3, 1),
    Control(kPasswordEdit, K::Edit).Named("Password").Styled(ui::kPassword).At(1, 0, 1, 2),
    Control(kStatus, K::Edit, "就绪", "Ready")
        .Named("Status")
        .Styled(kReadOnly | kCentred)
        .At(1, 2),
    Control(kLog, K::Edit, "第一行\r\n第二行", "first line\r\nsecond line")
        .Named("Log")
        .Styled(kMultiLine | kReadOnly | kCentred)
        .At(2, 0, 1, 3),
    Control(kProgress, K::Static, "进度: 0%", "Progress: 0%").Styled(kCentred).At(3, 0, 1, 3),
    Control(kPause, K::PushCheck).WithImage("pause").Named("Pause").At(4, 0),
    Control(kPrint, K::Button).WithImage("print").Named("Print").At(4, 1),
    Control(kStop, K::Button).WithImage("stop").Named("Stop").Styled(kDisabled).At(4, 2),
    Control(kLogo, K::Picture).WithImage("velmora").Named("Logo").At(5, 0),
    Control(kHiddenButton, K::Button, "隐藏", "Hidden").Styled(kHidden).At(5, 1),
    Control(kResultOk, K::Button, "确定", "OK").Styled(kDefaultButton).At(6, 1),
    Control(kResultCancel, K::Button, "取消", "Cancel").At(6, 2),
    Control(kNotes, K::Edit).Named("Notes").Styled(kMultiLine).At(7, 0, 1, 3),
};
inline constexpr DialogTemplate kTestTemplate{901, "测试窗口", "Test window", kTestControls};

// A small modal dialog: an edit, OK and Cancel, and a button that opens another modal dialog.
inline constexpr int kChildEdit = 10;
inline constexpr int kChildOpen = 11;
inline constexpr ControlTemplate kChildControls[] = {
    Control(kChildEdit, K::Edit).Named("Name").At(0, 0, 1, 3),
    Control(kChildOpen, K::Button, "更多", "More").At(1, 0),
    Control(kResultOk, K::Button, "确定", "OK").Styled(kDefaultButton).At(1, 1),
    Control(kResultCancel, K::Button, "取消", "Cancel").At(1, 2),
};
inline constexpr DialogTemplate kChildTemplate{902, "子窗口", "Child", kChildControls};

// Records what the operator did; tests hook their own reactions in.
class TestDialog : public Dialog {
 public:
  explicit TestDialog(const DialogTemplate& t = kTestTemplate) : Dialog(t) {}

  std::vector<std::pair<int, Notify>> commands;
  std::vector<int> fired;
  std::function<void(TestDialog&)> onInit;
  std::function<void(TestDialog&, int, Notify)> onCommand;
  bool closable = true;

 protected:
  void OnInit() override {
    if (onInit) onInit(*this);
  }
  void OnCommand(int id, Notify code) override {
    commands.emplace_back(id, code);
    if (id == kResultOk || id == kResultCancel) End(id);
    if (onCommand) onCommand(*this, id, code);
  }
  void OnTimer(int id) override { fired.push_back(id); }
  void OnClose() override {
    if (closable) End(kResultCancel);
  }
};

// A window system for one test, in the given interface language, on the offscreen platform.
class QtSession {
 public:
  explicit QtSession(const char* language)
      : platform_("QT_QPA_PLATFORM", "offscreen"), language_("LC_ALL", language) {
    static int argc = 1;
    static char name[] = "qt_ui_tests";
    static char* argv[] = {name, nullptr};
    system_ = std::make_unique<QtWindowSystem>(argc, argv);
  }
  QtWindowSystem& System() { return *system_; }

 private:
  velmora::testing::ScopedEnv platform_;
  velmora::testing::ScopedEnv language_;
  std::unique_ptr<QtWindowSystem> system_;
};

// Handles events until `done` holds, waiting for events between rounds; false when it does not
// hold after `rounds` rounds. A watchdog event ends the wait should nothing else arrive.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 100000) {
  bool watchdog = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { watchdog = true; });
  timer.start(30000);
  for (int i = 0; i < rounds && !watchdog; ++i) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// Handles the events that are pending now, a few rounds over.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QtWindowSystem::ProcessEvents();
}

// The top-level widget of type W with the object name, or nullptr.
template <typename W>
W* FindWindow(const char* objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* w = qobject_cast<W*>(widget);
        w != nullptr && w->isVisible() && w->objectName() == QLatin1String(objectName)) {
      return w;
    }
  }
  return nullptr;
}

// Runs `step` from the event loop — also from the nested loop of a modal dialog — once
// `ready` holds, checking again on each pass of the loop (at most `passes` times).
inline void WhenReady(std::function<bool()> ready, std::function<void()> step, int passes = 10000) {
  QTimer::singleShot(0, [ready = std::move(ready), step = std::move(step), passes]() mutable {
    if (ready() || passes <= 0) {
      step();
    } else {
      WhenReady(std::move(ready), std::move(step), passes - 1);
    }
  });
}

// Runs `step` from the event loop once a window of type W with the object name has been shown —
// also from inside that window's own modal loop. For windows another thread opens.
template <typename W>
void WhenShown(const char* objectName, std::function<void(W*)> step) {
  class Watch final : public QObject {
   public:
    Watch(QString name, std::function<void(W*)> then)
        : name_(std::move(name)), then_(std::move(then)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      // The receiver first: events for other objects (such as the work other threads queue for
      // the GUI thread) are not read here.
      auto* window = qobject_cast<W*>(watched);
      if (window == nullptr || window->objectName() != name_) return false;
      if (event->type() == QEvent::Show) {
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, [then = then_, window] { then(window); });
        deleteLater();
      }
      return false;
    }

   private:
    QString name_;
    std::function<void(W*)> then_;
  };
  QCoreApplication::instance()->installEventFilter(
      new Watch(QString::fromUtf8(objectName), std::move(step)));
}

}  // namespace velmora::ui::qt::testing
