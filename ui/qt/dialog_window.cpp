#include "ui/qt/dialog_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/locale.h"
#include "ui/qt/gui_thread.h"
#include "ui/qt/images.h"

namespace velmora::ui::qt {

// What changed in a model since its window last caught up.
struct PendingChanges {
  std::vector<int> controls;  // in the order they first changed, each once
  bool title = false;
  std::vector<std::pair<int, uint32_t>> timers;  // in order: a restart counts
  bool ended = false;
  int result = 0;
};

// The model's observer. It collects the changes under a lock and hands them to the window on the
// GUI thread: at once when the change was made there, else by one queued call per batch.
// Relays are never freed (a few dozen bytes per window ever opened): a thread may still be
// inside OnDialogChanged while the window goes away, and it must find a live relay that then
// drops the change.
class ChangeRelay final : public DialogObserver {
 public:
  // Any thread.
  void OnDialogChanged(const DialogChange& change) override {
    const bool here = OnGuiThread();
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      if (window_ == nullptr) return;
      switch (change.what) {
        case DialogChange::What::Control:
          if (std::find(pending_.controls.begin(), pending_.controls.end(), change.id) ==
              pending_.controls.end()) {
            pending_.controls.push_back(change.id);
          }
          break;
        case DialogChange::What::Title:
          pending_.title = true;
          break;
        case DialogChange::What::Timer:
          pending_.timers.emplace_back(change.id, change.value);
          break;
        case DialogChange::What::Ended:
          pending_.ended = true;
          pending_.result = static_cast<int>(change.value);
          break;
      }
      if (!here && !posted_) post = posted_ = true;
    }
    if (here) {
      Deliver();
    } else if (post) {
      PostToGui([this] { Deliver(); });
    }
  }

  // GUI thread.
  void Attach(DialogWindow* window) {
    std::lock_guard lock(mutex_);
    window_ = window;
  }
  void Drop() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    pending_ = {};
  }

 private:
  // GUI thread.
  void Deliver() {
    PendingChanges changes;
    DialogWindow* window;
    {
      std::lock_guard lock(mutex_);
      changes = std::move(pending_);
      pending_ = {};
      posted_ = false;
      window = window_;
    }
    if (window != nullptr) window->Apply(changes);
  }

  std::mutex mutex_;
  DialogWindow* window_ = nullptr;  // written on the GUI thread under mutex_
  PendingChanges pending_;
  bool posted_ = false;  // a Deliver is queued
};

namespace {

// GUI thread only.
std::deque<ChangeRelay>& Relays() {
  static std::deque<ChangeRelay> relays;
  return relays;
}

std::vector<DialogWindow*>& OpenWindows() {
  static std::vector<DialogWindow*> windows;
  return windows;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A caption as plain text: "&&" stands for '&', a single '&' only marks the mnemonic letter.
QString WithoutMnemonic(const QString& caption) {
  QString plain;
  plain.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        plain += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    plain += caption[i];
  }
  return plain;
}

// True when `caption` marks a mnemonic letter ("&File", not "A && B").
bool HasMnemonic(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return true;
    ++i;
  }
  return false;
}

// Text of a multi-line edit as the widget holds it: lines end in '\n'.
QString AsLines(const std::string& text) {
  QString lines = FromUtf8(text);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return lines;
}

bool Has(const ControlTemplate& entry, uint32_t style) {
  return (entry.style & style) != 0;
}

// Controls that take the room a resized window gives.
bool Grows(const ControlTemplate& entry) {
  return entry.kind == ControlKind::Edit || entry.kind == ControlKind::DropDown ||
         entry.kind == ControlKind::Group;
}

constexpr int kImageButtonSize = 48;

}  // namespace

template <typename F>
void DialogWindow::Input(F&& action) {
  if (dialog_ == nullptr) return;
  Dialog& dialog = *dialog_;
  ++busy_;
  action(dialog);
  if (--busy_ == 0 && deletePending_) {
    deletePending_ = false;
    deleteLater();
  }
}

// --- Building ---

DialogWindow::DialogWindow(Dialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(&dialog), template_(dialog.Template()) {
  setObjectName(QStringLiteral("dialog_%1").arg(template_.id));
  Build();
  RefreshAll();
  Relays().emplace_back();
  relay_ = &Relays().back();
  relay_->Attach(this);
  OpenWindows().push_back(this);
  dialog.SetObserver(relay_);
  // Changes made between the first read and the observer's start.
  RefreshAll();
}

DialogWindow::~DialogWindow() {
  Detach();
}

void DialogWindow::Build() {
  auto* top = new QGridLayout(this);
  std::map<int, QGridLayout*> grids{{0, top}};
  std::map<int, QGroupBox*> groups;

  // Groups first, so that every control finds its parent; a group may sit in another group
  // listed after it, hence the rounds.
  std::vector<const ControlTemplate*> waiting;
  for (const ControlTemplate& entry : template_.controls) {
    if (entry.kind == ControlKind::Group) waiting.push_back(&entry);
  }
  auto knownParent = [&](const ControlTemplate& entry) {
    return entry.cell.parent == 0 || grids.count(entry.cell.parent) != 0;
  };
  auto existingParent = [&](const ControlTemplate& entry) {
    return std::any_of(waiting.begin(), waiting.end(),
                       [&](const ControlTemplate* g) { return g->id == entry.cell.parent; });
  };
  while (!waiting.empty()) {
    auto ready = std::find_if(waiting.begin(), waiting.end(), [&](const ControlTemplate* g) {
      return knownParent(*g) || !existingParent(*g);
    });
    if (ready == waiting.end()) ready = waiting.begin();  // a cycle: break it anywhere
    const ControlTemplate& entry = **ready;
    waiting.erase(ready);
    const int parent = knownParent(entry) ? entry.cell.parent : 0;
    QWidget* parentWidget = parent == 0 ? static_cast<QWidget*>(this) : groups[parent];
    auto* box = static_cast<QGroupBox*>(Create(entry, parentWidget));
    groups[entry.id] = box;
    grids[entry.id] = new QGridLayout(box);
  }

  for (const ControlTemplate& entry : template_.controls) {
    int parent = entry.cell.parent;
    if (parent != 0 && grids.count(parent) == 0) {
      std::fprintf(stderr, "dialog %d: control %d sits in %d, which is no group\n", template_.id,
                   entry.id, parent);
      parent = 0;
    }
    QWidget* widget;
    if (entry.kind == ControlKind::Group) {
      widget = groups[entry.id];
      parent = widget->parentWidget() == this ? 0 : entry.cell.parent;
    } else {
      widget = Create(
          entry, parent == 0 ? static_cast<QWidget*>(this) : static_cast<QWidget*>(groups[parent]));
    }
    grids[parent]->addWidget(widget, entry.cell.row, entry.cell.column,
                             std::max(1, entry.cell.rowSpan), std::max(1, entry.cell.columnSpan));
  }

  // A label with a mnemonic in its caption moves the focus to the control after it in the
  // template, as in a dialog manager's tab order; the label then also names that control for
  // assistive tools. Labels without one (texts the program writes) show every '&' as it is.
  for (auto it = template_.controls.begin(); it != template_.controls.end(); ++it) {
    if (it->kind != ControlKind::Static) continue;
    const QString caption = QString::fromUtf8(CaptionOf(*it, platform::IsChineseUi()));
    if (!HasMnemonic(caption)) continue;
    const auto next = std::find_if(it + 1, template_.controls.end(), [](const ControlTemplate& c) {
      return c.kind != ControlKind::Static && c.kind != ControlKind::Group &&
             c.kind != ControlKind::Picture && c.kind != ControlKind::Spin;
    });
    if (next != template_.controls.end()) {
      static_cast<QLabel*>(ControlWidget(it->id))->setBuddy(ControlWidget(next->id));
    }
  }

  // Up and down keys in a spin's buddy edit step it as its arrows do.
  for (const ControlTemplate& entry : template_.controls) {
    if (entry.kind != ControlKind::Spin || entry.buddy == 0) continue;
    if (QWidget* buddy = ControlWidget(entry.buddy)) {
      spinOfBuddy_[buddy] = entry.id;
      buddy->installEventFilter(this);
    }
  }

  // Columns holding an edit, a list or a group take the room a wider window gives; rows holding
  // a multi-line edit take the room of a taller one.
  for (const auto& [parent, grid] : grids) {
    std::set<int> wide, tall;
    for (const ControlTemplate& entry : template_.controls) {
      const QWidget* widget = ControlWidget(entry.id);
      const QWidget* container = parent == 0 ? static_cast<const QWidget*>(this) : groups[parent];
      if (widget == nullptr || widget->parentWidget() != container) continue;
      if (Grows(entry) && std::max(1, entry.cell.columnSpan) == 1) wide.insert(entry.cell.column);
      if (entry.kind == ControlKind::Edit && Has(entry, kMultiLine)) tall.insert(entry.cell.row);
    }
    for (int column : wide) grid->setColumnStretch(column, 1);
    for (int row : tall) grid->setRowStretch(row, 1);
  }
}

QWidget* DialogWindow::Create(const ControlTemplate& entry, QWidget* parent) {
  const int id = entry.id;
  QWidget* widget = nullptr;
  auto clickable = [this, id](QAbstractButton* button, bool checkable) {
    button->setCheckable(checkable);
    connect(button, &QAbstractButton::clicked, this, [this, id, checkable] {
      // The model decides the checked state: put the widget back and let the model click.
      if (checkable) RefreshControl(id);
      Input([id](Dialog& d) { d.Click(id); });
    });
  };
  switch (entry.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Has(entry, kCentred) ? Qt::AlignCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
      widget = label;
      break;
    }
    case ControlKind::Edit:
      if (Has(entry, kMultiLine)) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(Has(entry, kReadOnly));
        if (Has(entry, kCentred)) {
          edit->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
        }
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
          Input([&](Dialog& d) {
            if (!d.Type(id, edit->toPlainText().toStdString())) RefreshControl(id);
          });
        });
        widget = edit;
      } else {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(Has(entry, kReadOnly));
        if (Has(entry, kPassword)) edit->setEchoMode(QLineEdit::Password);
        if (Has(entry, kCentred)) edit->setAlignment(Qt::AlignCenter);
        if (entry.widthChars > 0) {
          const QFontMetrics metrics(edit->font());
          edit->setMinimumWidth(
              metrics.horizontalAdvance(QString(entry.widthChars, QLatin1Char('0'))) +
              2 * metrics.averageCharWidth());
        }
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
          Input([&](Dialog& d) {
            if (!d.Type(id, text.toStdString())) RefreshControl(id);
          });
        });
        widget = edit;
      }
      break;
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(parent);
      clickable(box, true);
      widget = box;
      break;
    }
    case ControlKind::Radio: {
      // The model unchecks the other radios of the run; Qt must not do it on its own.
      auto* radio = new QRadioButton(parent);
      radio->setAutoExclusive(false);
      clickable(radio, true);
      widget = radio;
      break;
    }
    case ControlKind::PushCheck:
    case ControlKind::Button: {
      auto* button = new QPushButton(parent);
      clickable(button, entry.kind == ControlKind::PushCheck);
      // Enter presses the default button, or the button that has the focus (keyPressEvent); Qt
      // must not make some other button the default on its own.
      button->setAutoDefault(false);
      if (Has(entry, kDefaultButton)) button->setDefault(true);
      if (entry.image != nullptr) button->setIconSize(QSize(kImageButtonSize, kImageButtonSize));
      widget = button;
      break;
    }
    case ControlKind::DropDown: {
      auto* list = new QComboBox(parent);
      if (entry.widthChars > 0) {
        list->setMinimumContentsLength(entry.widthChars);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      }
      connect(list, &QComboBox::activated, this, [this, id](int index) {
        Input([&](Dialog& d) {
          if (!d.Choose(id, index)) RefreshControl(id);
        });
      });
      widget = list;
      break;
    }
    case ControlKind::Group:
      widget = new QGroupBox(parent);
      break;
    case ControlKind::Spin: {
      auto* arrows = new QWidget(parent);
      auto* column = new QVBoxLayout(arrows);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      const bool chinese = platform::IsChineseUi();
      for (const int step : {+1, -1}) {
        auto* arrow = new QToolButton(arrows);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setObjectName(QStringLiteral("ctl_%1_%2").arg(id).arg(step > 0 ? "up" : "down"));
        arrow->setAccessibleName(step > 0
                                     ? (chinese ? QStringLiteral("增加") : QStringLiteral("Up"))
                                     : (chinese ? QStringLiteral("减少") : QStringLiteral("Down")));
        arrow->setFixedSize(18, 12);
        column->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this,
                [this, id, step] { Input([&](Dialog& d) { d.Spin(id, step); }); });
      }
      widget = arrows;
      break;
    }
    case ControlKind::Picture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      widget = picture;
      break;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      widget = bar;
      break;
    }
  }
  widget->setObjectName(QStringLiteral("ctl_%1").arg(id));
  controls_[id] = ControlView{&entry, widget, {}};
  return widget;
}

// --- Following the model ---

QWidget* DialogWindow::ControlWidget(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.widget;
}

DialogWindow* DialogWindow::Showing(const void* dialog) {
  const auto& windows = OpenWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (static_cast<const void*>((*it)->dialog_) == dialog) return *it;
  }
  return nullptr;
}

void DialogWindow::RefreshAll() {
  if (dialog_ == nullptr) return;
  setWindowTitle(FromUtf8(dialog_->Title()));
  for (const auto& [id, view] : controls_) RefreshControl(id);
}

void DialogWindow::RefreshControl(int id) {
  const auto it = controls_.find(id);
  if (dialog_ == nullptr || it == controls_.end()) return;
  ControlView& view = it->second;
  const ControlTemplate& entry = *view.entry;
  QWidget* widget = view.widget;
  const ControlState state = dialog_->State(id);
  const QString text = FromUtf8(state.text);
  const QSignalBlocker blocker(widget);

  // The accessible name: the template's, else the caption of the moment; controls whose text is
  // not a caption (edits, lists, pictures, arrows) fall back on the template's caption only.
  QString name =
      entry.accessibleName != nullptr ? QString::fromUtf8(entry.accessibleName) : QString();
  const bool textIsCaption =
      entry.kind == ControlKind::Static || entry.kind == ControlKind::Group ||
      entry.kind == ControlKind::CheckBox || entry.kind == ControlKind::Radio ||
      entry.kind == ControlKind::PushCheck || entry.kind == ControlKind::Button;
  if (name.isEmpty()) {
    name = WithoutMnemonic(
        textIsCaption ? text : QString::fromUtf8(CaptionOf(entry, platform::IsChineseUi())));
  }
  switch (entry.kind) {
    case ControlKind::Static: {
      // With a buddy the label shows the mnemonic itself and takes "&&" for '&'.
      auto* label = static_cast<QLabel*>(widget);
      label->setText(label->buddy() != nullptr ? text : WithoutMnemonic(text));
      break;
    }
    case ControlKind::Edit:
      if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
        const QString wanted = AsLines(state.text);
        if (lines->toPlainText() != wanted) lines->setPlainText(wanted);
      } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit->text() != text) {
        edit->setText(text);
      }
      break;
    case ControlKind::CheckBox:
    case ControlKind::Radio:
    case ControlKind::PushCheck:
    case ControlKind::Button: {
      auto* button = static_cast<QAbstractButton*>(widget);
      button->setText(text);
      button->setChecked(state.checked);
      RefreshImage(view, state.image);
      break;
    }
    case ControlKind::DropDown: {
      auto* list = static_cast<QComboBox*>(widget);
      QStringList items;
      for (const std::string& item : state.items) items.push_back(FromUtf8(item));
      bool same = list->count() == items.size();
      for (int i = 0; same && i < list->count(); ++i) same = list->itemText(i) == items[i];
      if (!same) {
        list->clear();
        list->addItems(items);
      }
      list->setCurrentIndex(state.selection);
      break;
    }
    case ControlKind::Group:
      static_cast<QGroupBox*>(widget)->setTitle(text);
      break;
    case ControlKind::Spin:
      break;
    case ControlKind::Picture:
      RefreshImage(view, state.image);
      break;
    case ControlKind::Progress:
      static_cast<QProgressBar*>(widget)->setValue(state.value);
      break;
  }
  if (widget->accessibleName() != name) widget->setAccessibleName(name);
  widget->setEnabled(state.enabled);
  widget->setHidden(!state.visible);
}

void DialogWindow::RefreshImage(ControlView& view, const std::string& image) {
  if (view.image == image) return;
  view.image = image;
  if (auto* picture = qobject_cast<QLabel*>(view.widget)) {
    const QPixmap pixmap = LoadPicture(image);
    if (pixmap.isNull()) {
      picture->clear();
    } else {
      picture->setPixmap(pixmap);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(view.widget)) {
    button->setIcon(LoadIcon(image));
  }
  if (!image.empty() && ImageFile(image).isEmpty()) {
    std::fprintf(stderr, "dialog %d: control %d has no image \"%s\"\n", template_.id,
                 view.entry->id, image.c_str());
  }
}

void DialogWindow::Apply(const PendingChanges& changes) {
  if (dialog_ == nullptr) return;
  for (int id : changes.controls) RefreshControl(id);
  if (changes.title) setWindowTitle(FromUtf8(dialog_->Title()));
  for (const auto& [timerId, period] : changes.timers) ApplyTimer(timerId, period);
  if (changes.ended) Ended(changes.result);
}

void DialogWindow::ApplyTimer(int timerId, uint32_t periodMs) {
  auto it = timers_.find(timerId);
  if (periodMs == 0) {
    if (it == timers_.end()) return;
    // The timer may be the one whose timeout is running now.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
    return;
  }
  if (it == timers_.end()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer_%1").arg(timerId));
    connect(timer, &QTimer::timeout, this,
            [this, timerId] { Input([timerId](Dialog& d) { d.FireTimer(timerId); }); });
    it = timers_.emplace(timerId, timer).first;
  }
  it->second->start(static_cast<int>(std::min<uint32_t>(periodMs, INT32_MAX)));
}

void DialogWindow::Ended(int result) {
  Detach();
  done(result);
  if (!deleteWhenEnded_) return;
  if (onEnded_) onEnded_();
  if (busy_ == 0) {
    deleteLater();
  } else {
    deletePending_ = true;
  }
}

void DialogWindow::Detach() {
  if (dialog_ == nullptr) return;
  dialog_->SetObserver(nullptr);
  relay_->Drop();
  dialog_ = nullptr;
  for (auto& [timerId, timer] : timers_) {
    timer->stop();
    timer->deleteLater();
  }
  timers_.clear();
  auto& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void DialogWindow::DeleteWhenEnded(std::function<void()> onEnded) {
  deleteWhenEnded_ = true;
  onEnded_ = std::move(onEnded);
}

// --- The operator's input ---

void DialogWindow::closeEvent(QCloseEvent* event) {
  Input([](Dialog& d) { d.RequestClose(); });
  if (dialog_ == nullptr) {
    event->accept();
  } else {
    event->ignore();
  }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget());
        button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void DialogWindow::reject() {
  Input([](Dialog& d) { d.RequestClose(); });
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto spin = spinOfBuddy_.find(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (spin != spinOfBuddy_.end() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
      const int id = spin->second;
      Input([&](Dialog& d) { d.Spin(id, key == Qt::Key_Up ? +1 : -1); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace velmora::ui::qt
