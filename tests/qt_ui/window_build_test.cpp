// The window drawn from a template: a widget of the right kind for every control, in its cell,
// with its caption in the interface language, its style and an accessible name.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <string>

#include "qt_fixture.h"
#include "ui/qt/images.h"

namespace velmora::ui::qt::testing {
namespace {

// One run of the suite: the locale starts the session, and the flag picks which of the two
// captions is expected.
struct Language {
  const char* locale;
  bool chinese;
};

// The session is declared before the dialog, so it is built first and destroyed last, and the
// dialog never outlives the window system.
class WindowBuild : public ::testing::TestWithParam<Language> {
 protected:
  // Ends the dialog and handles the events this leaves pending while the session still exists, as
  // members are destroyed only after this returns.
  void TearDown() override {
    dialog_.End(0);
    Settle();
  }
  QtSession session_{GetParam().locale};
  TestDialog dialog_;
};

// The caption without its mnemonic marks: "&File:" becomes "File:", and "文件(&F):" becomes
// "文件(F):".
QString Plain(const char* caption) {
  return QString::fromUtf8(caption).remove(QLatin1Char('&'));
}

// The kind of widget each kind of control becomes.
bool DrawnAs(const ControlTemplate& entry, QWidget* widget) {
  switch (entry.kind) {
    case K::Static:
      return qobject_cast<QLabel*>(widget) != nullptr;
    case K::Edit:
      // Both edits share one kind, and the multi-line style alone decides which widget is
      // expected.
      return (entry.style & kMultiLine) != 0 ? qobject_cast<QPlainTextEdit*>(widget) != nullptr
                                             : qobject_cast<QLineEdit*>(widget) != nullptr;
    case K::CheckBox:
      return qobject_cast<QCheckBox*>(widget) != nullptr;
    // With autoExclusive off, Qt does not uncheck the neighbouring radio buttons by itself when
    // one is checked.
    case K::Radio:
      return qobject_cast<QRadioButton*>(widget) != nullptr &&
             !static_cast<QRadioButton*>(widget)->autoExclusive();
    // Both kinds are push buttons, so only being checkable tells them apart.
    case K::PushCheck:
    case K::Button: {
      auto* button = qobject_cast<QPushButton*>(widget);
      return button != nullptr && button->isCheckable() == (entry.kind == K::PushCheck);
    }
    case K::DropDown:
      return qobject_cast<QComboBox*>(widget) != nullptr;
    case K::Group:
      return qobject_cast<QGroupBox*>(widget) != nullptr;
    // A spin is a widget holding two arrow buttons, found by names built from its id: for 106 they
    // are ctl_106_up and ctl_106_down.
    case K::Spin: {
      auto* up = widget->findChild<QToolButton*>(QStringLiteral("ctl_%1_up").arg(entry.id));
      auto* down = widget->findChild<QToolButton*>(QStringLiteral("ctl_%1_down").arg(entry.id));
      return up != nullptr && down != nullptr && up->arrowType() == Qt::UpArrow &&
             down->arrowType() == Qt::DownArrow;
    }
    case K::Picture:
      return qobject_cast<QLabel*>(widget) != nullptr;
    case K::Progress:
      return qobject_cast<QProgressBar*>(widget) != nullptr;
  }
  return false;
}

// Walks the same template the window was built from and compares each entry with its widget, so a
// control added to the template is checked here without further code.
TEST_P(WindowBuild, EveryControlIsDrawnInItsCellWithItsNameAndStyle) {
  const bool chinese = GetParam().chinese;
  session_.System().ShowModeless(dialog_);
  QWidget* window = WindowOf(dialog_);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8(chinese ? "测试窗口" : "Test window"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  // The distance adds the horizontal and vertical offsets: 3 and 4 pixels give 7 and pass, 5 and 4
  // give 9 and fail.
  const QPoint offCentre = window->frameGeometry().center() -
                           QApplication::primaryScreen()->availableGeometry().center();
  // Up to the window frame, which is unknown before the window is first shown.
  EXPECT_LE(offCentre.manhattanLength(), 8) << "centred on the desktop";

  for (const ControlTemplate& entry : kTestControls) {
    SCOPED_TRACE(entry.id);
    QWidget* widget = WidgetOf(dialog_, entry.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(DrawnAs(entry, widget));
    EXPECT_EQ(widget->objectName(), QStringLiteral("ctl_%1").arg(entry.id));
    // An explicit name wins over the caption. The copies edit is therefore called "Copies"
    // although its caption is "1", while the browse button, which has no explicit name, goes by
    // its caption in the current language.
    const QString name = entry.accessibleName != nullptr ? QString::fromUtf8(entry.accessibleName)
                                                         : Plain(CaptionOf(entry, chinese));
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(widget->accessibleName(), name);
    // isHidden tells whether this widget itself was hidden, which is what the style asks for.
    EXPECT_EQ(widget->isHidden(), (entry.style & kHidden) != 0);
    EXPECT_EQ(widget->isEnabled(), (entry.style & kDisabled) == 0);

    // The cell: the grid of the group it sits in, or the dialog's own.
    QWidget* container = entry.cell.parent == 0 ? window : WidgetOf(dialog_, entry.cell.parent);
    ASSERT_EQ(widget->parentWidget(), container);
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    ASSERT_NE(grid, nullptr);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, entry.cell.row);
    EXPECT_EQ(column, entry.cell.column);
    EXPECT_EQ(rowSpan, entry.cell.rowSpan);
    EXPECT_EQ(columnSpan, entry.cell.columnSpan);

    // The caption in the interface language.
    const QString caption = QString::fromUtf8(CaptionOf(entry, chinese));
    // Push buttons, check boxes and radio buttons share this base class. Their text is compared
    // with any mnemonic mark still in it.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && entry.kind != K::Spin) {
      EXPECT_EQ(button->text(), caption);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      EXPECT_EQ(box->title(), caption);
    }
    // Qt treats the ampersand in a label as a mnemonic only when the label has a buddy and would
    // otherwise draw it, so a label without one must carry the stripped caption.
    if (entry.kind == K::Static) {
      auto* label = static_cast<QLabel*>(widget);
      EXPECT_EQ(label->text(),
                label->buddy() != nullptr ? caption : Plain(CaptionOf(entry, chinese)));
    }
  }

  // A label with a mnemonic leads to the control after it: the mnemonic moves the focus there.
  EXPECT_EQ(static_cast<QLabel*>(WidgetOf(dialog_, kFileLabel))->buddy(), WidgetOf(dialog_, kFile));
  // This label stands before a drop-down but its caption has no mnemonic, so it gets no buddy.
  EXPECT_EQ(static_cast<QLabel*>(WidgetOf(dialog_, kResolutionLabel))->buddy(), nullptr);
  EXPECT_EQ(static_cast<QLabel*>(WidgetOf(dialog_, kProgress))->buddy(), nullptr);

  // Every widget that stands for a control, the spin's arrows too, has a name to be read out.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->objectName().startsWith(QLatin1String("ctl_"))) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
  }
}

TEST_P(WindowBuild, EditsListsButtonsAndPicturesFollowTheirStyles) {
  const bool chinese = GetParam().chinese;
  session_.System().ShowModeless(dialog_);
  auto* file = qobject_cast<QLineEdit*>(WidgetOf(dialog_, kFile));
  auto* password = qobject_cast<QLineEdit*>(WidgetOf(dialog_, kPasswordEdit));
  auto* status = qobject_cast<QLineEdit*>(WidgetOf(dialog_, kStatus));
  auto* log = qobject_cast<QPlainTextEdit*>(WidgetOf(dialog_, kLog));
  auto* progress = qobject_cast<QLabel*>(WidgetOf(dialog_, kProgress));
  auto* resolution = qobject_cast<QComboBox*>(WidgetOf(dialog_, kResolution));
  auto* ok = qobject_cast<QPushButton*>(WidgetOf(dialog_, kResultOk));
  auto* cancel = qobject_cast<QPushButton*>(WidgetOf(dialog_, kResultCancel));
  auto* logo = qobject_cast<QLabel*>(WidgetOf(dialog_, kLogo));
  // A failed cast gives null, so a missing widget or one of the wrong type stops the test here,
  // before the pointers are used.
  ASSERT_TRUE(file && password && status && log && progress && resolution && ok && cancel && logo);

  EXPECT_TRUE(password->isVisible());
  EXPECT_TRUE(WidgetOf(dialog_, kHiddenButton)->isHidden());
  EXPECT_FALSE(WidgetOf(dialog_, kStop)->isEnabled());
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(file->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(status->isReadOnly());
  EXPECT_FALSE(file->isReadOnly());
  EXPECT_EQ(status->text(), QString::fromUtf8(chinese ? "就绪" : "Ready"));
  EXPECT_TRUE(status->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(log->isReadOnly());
  // The template separates lines with a carriage return and a line feed, but the edit gives its
  // text back with line feeds only.
  EXPECT_EQ(log->toPlainText(),
            QString::fromUtf8(chinese ? "第一行\n第二行" : "first line\nsecond line"));
  // A plain text edit has no alignment of its own, so the centring is read from its document's
  // text option.
  EXPECT_TRUE(log->document()->defaultTextOption().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(progress->alignment() & Qt::AlignHCenter);
  EXPECT_FALSE(static_cast<QLabel*>(WidgetOf(dialog_, kFileLabel))->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());

  // Widths in characters.
  EXPECT_GE(file->minimumWidth(), 30 * file->fontMetrics().horizontalAdvance(QLatin1Char('0')));
  EXPECT_EQ(file->minimumWidth() > 0, true);
  // The drop-down takes its width directly as a number of characters, so no font measure is
  // needed.
  EXPECT_EQ(resolution->minimumContentsLength(), 12);

  // Images: the button images at a size that reads well, the picture at its own size.
  for (int id : {kPause, kPrint, kStop}) {
    auto* button = qobject_cast<QPushButton*>(WidgetOf(dialog_, id));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull()) << id;
    EXPECT_EQ(button->iconSize(), QSize(48, 48));
    EXPECT_FALSE(button->icon().pixmap(48, 48).isNull());
  }
  EXPECT_TRUE(cancel->icon().isNull());
  // The expected size is read from the image file itself, so any scaling of the picture would
  // show.
  EXPECT_EQ(logo->pixmap().size(), QImageReader(ImageFile("velmora")).size());
}

TEST_P(WindowBuild, EditsAndListsTakeTheRoomOfAWiderWindow) {
  session_.System().ShowModeless(dialog_);
  QWidget* window = WindowOf(dialog_);
  // Lets the first layout finish, so the widths recorded below are settled ones.
  Settle();
  QWidget* file = WidgetOf(dialog_, kFile);
  QWidget* label = WidgetOf(dialog_, kFileLabel);
  QWidget* browse = WidgetOf(dialog_, kBrowse);
  const int fileWidth = file->width(), labelWidth = label->width(), browseWidth = browse->width();
  window->resize(window->width() + 200, window->height() + 100);
  Settle();
  // Of the 200 added pixels at least 150 must reach the edit, which leaves some slack for the
  // layout. The label and button beside it must gain none.
  EXPECT_GE(file->width(), fileWidth + 150);
  EXPECT_EQ(label->width(), labelWidth);
  EXPECT_EQ(browse->width(), browseWidth);
  EXPECT_GT(WidgetOf(dialog_, kLog)->height(), 0);
}

// Each test runs once per language. The suffix is a plain word because test names may not contain
// the hyphen and dot of a locale name.
INSTANTIATE_TEST_SUITE_P(Languages, WindowBuild,
                         ::testing::Values(Language{"zh_CN.UTF-8", true},
                                           Language{"en_US.UTF-8", false}),
                         [](const ::testing::TestParamInfo<Language>& language) {
                           return std::string(language.param.chinese ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace velmora::ui::qt::testing
