/*
 * Ties the Qt application object, the services and the dialog host into one global System that
 * lives as long as the QtWindowSystem. Construction creates the application, starts the GUI
 * dispatcher and then installs the services; destruction puts the former services back before it
 * tears down windows, dispatcher and application. Modeless windows are counted, and the callback
 * of the last one to end makes Run return.
 */
#include "ui/qt/qt_window_system.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/locale.h"
#include "ui/dialog.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/gui_thread.h"
#include "ui/qt/images.h"
#include "ui/qt/qt_dialog_host.h"
#include "ui/qt/qt_ui_services.h"

namespace velmora::ui::qt {
namespace {

// The one window system of the process. GUI thread.
struct System {
  std::unique_ptr<QApplication> application;
  QtUiServices services;
  QtDialogHost host;
  UiServices* previousServices = nullptr;
  DialogHost* previousHost = nullptr;
  // A window can be deleted before the system is; its QPointer then reads null, and the
  // destructor's delete does nothing.
  std::vector<QPointer<DialogWindow>> modeless;
  int open = 0;  // modeless windows whose dialog has not ended
  // Set only while Run is in its event loop, so that a last window ending earlier does not call
  // quit.
  bool running = false;
};

System* gSystem = nullptr;

void LoadQtTranslations(QApplication& application) {
  if (!platform::IsChineseUi()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return;
  }
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto* translator = new QTranslator(&application);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
    QApplication::installTranslator(translator);
  } else {
    std::fprintf(stderr, "Qt's Chinese translation is missing in %s\n", qPrintable(folder));
    delete translator;
  }
}

}  // namespace

QtWindowSystem::QtWindowSystem(int& argc, char** argv) {
  if (gSystem != nullptr) {
    std::fprintf(stderr, "only one QtWindowSystem may exist\n");
    std::abort();
  }
  gSystem = new System;
  gSystem->application = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velmoratool"));
  QApplication::setDesktopFileName(QStringLiteral("velmoratool"));
  QApplication::setWindowIcon(LoadIcon("velmora"));
  // Run ends when the count of open dialogs reaches zero, not when Qt sees its last visible window
  // close.
  QApplication::setQuitOnLastWindowClosed(false);
  LoadQtTranslations(*gSystem->application);
  // Comes before SetUi and SetHost, so that a request from another thread finds a dispatcher to
  // run it.
  StartGuiDispatch();
  gSystem->previousServices = &Ui();
  gSystem->previousHost = &Host();
  SetUi(&gSystem->services);
  SetHost(&gSystem->host);
}

QtWindowSystem::~QtWindowSystem() {
  SetUi(gSystem->previousServices);
  SetHost(gSystem->previousHost);
  // Windows still open stop following their dialogs and go.
  for (const QPointer<DialogWindow>& window : gSystem->modeless) delete window.data();
  // Threads still waiting for a message box get the answer of its close button.
  StopGuiDispatch();
  // Takes the QApplication with it, so the windows had to be deleted first: no widget may outlive
  // the application object.
  delete gSystem;
  gSystem = nullptr;
}

void QtWindowSystem::ShowModeless(Dialog& dialog) {
  auto* window = new DialogWindow(dialog, nullptr);
  window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // Counted before Init, which may already end the dialog. With two windows open, the first to end
  // leaves 1 and the second reaches 0 and quits the loop.
  ++gSystem->open;
  window->DeleteWhenEnded([] {
    if (--gSystem->open == 0 && gSystem->running) QApplication::quit();
  });
  gSystem->modeless.emplace_back(window);
  dialog.Init();
  if (window->Model() == nullptr) return;  // it ended in its Init
  window->RefreshAll();
  // The size must be settled before the frame is centred.
  window->adjustSize();
  if (const QScreen* screen = QApplication::primaryScreen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->show();
}

int QtWindowSystem::Run() {
  // With no window left to end, the callback that calls quit would not come and exec() would keep
  // running.
  if (gSystem->open == 0) return 0;
  gSystem->running = true;
  QApplication::exec();
  gSystem->running = false;
  return 0;
}

void QtWindowSystem::ProcessEvents() {
  QApplication::processEvents(QEventLoop::AllEvents);
}

QWidget* WindowOf(const Dialog& dialog) {
  return DialogWindow::Showing(&dialog);
}

QWidget* WidgetOf(const Dialog& dialog, int id) {
  DialogWindow* window = DialogWindow::Showing(&dialog);
  return window != nullptr ? window->ControlWidget(id) : nullptr;
}

bool SaveScreenshot(const Dialog& dialog, const std::string& path) {
  QWidget* window = WindowOf(dialog);
  if (window == nullptr) return false;
  return window->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace velmora::ui::qt
