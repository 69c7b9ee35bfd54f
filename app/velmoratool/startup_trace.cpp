/*
 * Measures how long the program takes to paint its main window and prints the figure once on
 * stderr. StartStartupTrace runs only when VELMORA_STARTUP_TRACE is set and the Qt application
 * exists; it takes the exec time from the variable and the current time as Qt's start, then
 * installs an event filter on the application. The filter waits for the first paint in the main
 * window, reports it and removes itself.
 */
#include "app/velmoratool/startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "resources/templates/main_dialog.h"

namespace velmora {
namespace {

// Wall-clock nanoseconds since the epoch.
long long NowNs() {
  // The system clock is used because the exec time comes from outside the process as nanoseconds
  // since the epoch.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class FirstPaintWatch final : public QObject {
 public:
  FirstPaintWatch(long long execNs, long long qtNs) : execNs_(execNs), qtNs_(qtNs) {}

  // Returns false on every path, so events still reach their widgets. The time is taken just
  // before the paint is delivered, not after it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // A child widget's paint counts as well, since window() gives the top-level window it sits in.
    QWidget* window = widget->window();
    const QString mainWindow = QStringLiteral("dialog_%1").arg(main_dialog::kTemplateId);
    if (window == nullptr || window->objectName() != mainWindow) return false;
    const long long now = NowNs();
    if (execNs_ > 0) {
      std::fprintf(stderr,
                   "velmoratool: first paint of the main window %.1f ms after exec (%.1f ms after "
                   "Qt started)\n",
                   static_cast<double>(now - execNs_) / 1e6,
                   static_cast<double>(now - qtNs_) / 1e6);
    } else {
      std::fprintf(stderr, "velmoratool: first paint of the main window %.1f ms after Qt started\n",
                   static_cast<double>(now - qtNs_) / 1e6);
    }
    QCoreApplication::instance()->removeEventFilter(this);
    // The object is still inside its own eventFilter, so deletion is left to the event loop; it
    // has no parent that would free it.
    deleteLater();
    return false;
  }

 private:
  long long execNs_;
  long long qtNs_;
};

}  // namespace

void StartStartupTrace() {
  const char* value = std::getenv("VELMORA_STARTUP_TRACE");
  if (value == nullptr || QCoreApplication::instance() == nullptr) return;
  const long long qtNs = NowNs();
  // strtoll reports overflow only through errno and does not clear it on success, so an older
  // error would spoil the test below.
  errno = 0;
  char* end = nullptr;
  long long execNs = std::strtoll(value, &end, 10);
  // A time that is no number, or lies in the future or more than a minute back, is not the exec.
  if (errno != 0 || end == value || *end != '\0' || execNs > qtNs ||
      qtNs - execNs > 60LL * 1000 * 1000 * 1000) {
    // Zero marks the exec time as unknown. A setting such as "on" therefore still gives the time
    // since Qt started.
    execNs = 0;
  }
  QCoreApplication::instance()->installEventFilter(new FirstPaintWatch(execNs, qtNs));
}

}  // namespace velmora
