/*
 * Turns message box and file chooser requests into Qt dialogs, and their outcome into plain
 * answers and paths. The public methods hand a copy of the request to CallOnGui, which runs
 * ShowMessageHere or ChooseHere on the GUI thread in a nested event loop. When the GUI dispatcher
 * is not running or stops first, a message box yields the answer of its escape button and a
 * chooser yields nothing, as if the operator had closed it.
 */
#include "ui/qt/qt_ui_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui/qt/dialog_window.h"
#include "ui/qt/gui_thread.h"

namespace velmora::ui::qt {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton first;   // the default
  QMessageBox::StandardButton escape;  // Escape and the close button
};

// The escape button has to be one of the set, since its answer also stands in when no box could be
// shown. Ok alone is its own escape, so closing an Ok box answers Ok.
ButtonSet ButtonsOf(Buttons buttons) {
  using B = QMessageBox;
  switch (buttons) {
    case Buttons::Ok:
      return {B::Ok, B::Ok, B::Ok};
    case Buttons::OkCancel:
      return {B::Ok | B::Cancel, B::Ok, B::Cancel};
    case Buttons::YesNo:
      return {B::Yes | B::No, B::Yes, B::No};
    case Buttons::YesNoCancel:
      return {B::Yes | B::No | B::Cancel, B::Yes, B::Cancel};
    case Buttons::RetryCancel:
      return {B::Retry | B::Cancel, B::Retry, B::Cancel};
  }
  return {B::Ok, B::Ok, B::Ok};
}

Answer AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

QMessageBox::Icon IconOf(Icon icon) {
  switch (icon) {
    case Icon::None:
      return QMessageBox::NoIcon;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// GUI thread.
Answer ShowMessageHere(const MessageBoxRequest& request) {
  QWidget* parent = request.owner != nullptr ? DialogWindow::Showing(request.owner) : nullptr;
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("message_box"));
  box.setWindowTitle(FromUtf8(request.caption));
  // Plain text keeps Qt from reading markup in the message, so "<b>" shows as typed.
  box.setTextFormat(Qt::PlainText);
  box.setText(FromUtf8(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  box.setIcon(IconOf(request.icon));
  const ButtonSet set = ButtonsOf(request.buttons);
  box.setStandardButtons(set.buttons);
  box.setDefaultButton(set.first);
  box.setEscapeButton(set.escape);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return AnswerOf(clicked != nullptr ? box.standardButton(clicked) : set.escape);
}

// GUI thread.
std::optional<std::string> ChooseHere(const FileChooserRequest& request, bool save) {
  // An open modal dialog comes first, so that the chooser lies over the window that is taking
  // input.
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  QFileDialog chooser(parent, FromUtf8(request.title), FromUtf8(request.startFolder));
  chooser.setObjectName(QStringLiteral("file_chooser"));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet; opening must not.
  chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const FileFilter& filter : request.filters) filters.push_back(FromUtf8(FilterText(filter)));
  if (!filters.isEmpty()) chooser.setNameFilters(filters);
  if (!request.proposedName.empty()) chooser.selectFile(FromUtf8(request.proposedName));
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

}  // namespace

// Takes "Parameter table (*.lsd)" with pattern "*.lsd;*.dat": the cut at the last "(" leaves
// "Parameter table ", the trailing space goes, and semicolons turn into the spaces Qt separates
// patterns with, giving "Parameter table (*.lsd *.dat)". Without a pattern the description is
// returned untouched; without a description, the bare patterns are.
std::string FilterText(const FileFilter& filter) {
  std::string description = filter.description;
  if (filter.pattern.empty()) return description;
  // A description that already ends in its patterns keeps only the words.
  if (!description.empty() && description.back() == ')') {
    const size_t open = description.rfind('(');
    if (open != std::string::npos) description.erase(open);
  }
  while (!description.empty() && description.back() == ' ') description.pop_back();
  std::string patterns = filter.pattern;
  for (char& c : patterns) {
    if (c == ';') c = ' ';
  }
  return description.empty() ? patterns : description + " (" + patterns + ")";
}

Answer QtUiServices::ShowMessage(const MessageBoxRequest& request) {
  const Answer none = AnswerOf(ButtonsOf(request.buttons).escape);
  return CallOnGui<Answer>([request] { return ShowMessageHere(request); }).value_or(none);
}

std::optional<std::string> QtUiServices::ChooseOpenFile(const FileChooserRequest& request) {
  // Two optionals are nested here: the outer one is empty when the work never ran, the inner one
  // when the operator cancelled. value_or folds both into one empty result.
  return CallOnGui<std::optional<std::string>>([request] { return ChooseHere(request, false); })
      .value_or(std::nullopt);
}

std::optional<std::string> QtUiServices::ChooseSaveFile(const FileChooserRequest& request) {
  return CallOnGui<std::optional<std::string>>([request] { return ChooseHere(request, true); })
      .value_or(std::nullopt);
}

}  // namespace velmora::ui::qt
