// The engineer's windows drawn by the Qt window system on the offscreen platform: each opened,
// changed through its widgets and saved to the virtual printer; and pictures of each in both
// languages (<build>/screenshots/setup_*.png).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>

#include "pipeline/print_job.h"
#include "qt_ui/qt_fixture.h"
#include "resources/templates/colour_sequence_dialog.h"
#include "resources/templates/driver_io_dialog.h"
#include "resources/templates/machine_setup_dialog.h"
#include "resources/templates/password_dialog.h"
#include "resources/templates/save_changes_dialog.h"
#include "setup/colour_sequence_dialog.h"
#include "setup/driver_io_dialog.h"
#include "setup/machine_setup_dialog.h"
#include "setup/password_dialog.h"
#include "setup_fixture.h"

namespace velmora::setup_test {
namespace {

using ui::qt::WidgetOf;
using ui::qt::WindowOf;
using ui::qt::testing::Settle;
using ui::qt::testing::WhenReady;

// The printer fixture with a Qt window system in the given language; message boxes scripted.
class SetupWindowTest : public PrinterSetupFixture {
 protected:
  // The session is built with the fixture, so the language is in place before a test creates its
  // first dialog.
  explicit SetupWindowTest(const char* language = "en_US.UTF-8") : session_(language) {}

  // Opens the dialog modelessly, so control comes back to the test body, which then works the
  // widgets itself.
  void Show(ui::Dialog& d) {
    session_.System().ShowModeless(d);
    Settle();
  }

  template <typename W>
  static W* Widget(const ui::Dialog& d, int id) {
    // qobject_cast gives null both for a missing control and for one of another class. The
    // expectation only records the failure and the null still reaches the caller, which is why the
    // helpers below assert on it again.
    auto* widget = qobject_cast<W*>(WidgetOf(d, id));
    EXPECT_NE(widget, nullptr) << "control " << id << " of dialog " << d.TemplateId();
    return widget;
  }
  // The control `id` of the window of template `templateId` shown now (a modal one the test has
  // no model of).
  template <typename W>
  static W* WidgetIn(int templateId, int id) {
    // Windows and controls are found by object name: template 173 and control 1264 mean "ctl_1264"
    // inside "dialog_173".
    QWidget* window =
        ui::qt::testing::FindWindow<QWidget>(("dialog_" + std::to_string(templateId)).c_str());
    // No window yet is an ordinary answer here, because WhenReady conditions ask before the window
    // is up.
    if (window == nullptr) return nullptr;
    return window->findChild<W*>(QStringLiteral("ctl_%1").arg(id));
  }

  static void TypeOver(QLineEdit* edit, const char* text) {
    ASSERT_NE(edit, nullptr);
    // With the old text selected the first key replaces it, so "77" is not joined to the previous
    // number.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Check boxes take clicks on their mark.
  static void ClickMark(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // Six pixels from the left edge, halfway down. Without a position mouseClick aims at the
    // centre, which in a wide box can lie beyond the mark and its label.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
  }
  // Moves a list's selection down by `steps` entries from the keyboard.
  static void StepDown(QComboBox* list, int steps) {
    ASSERT_NE(list, nullptr);
    // Down on a closed list moves one entry and stops at the last. Unlike setCurrentIndex, it also
    // emits the signals of a user's choice.
    for (int i = 0; i < steps; ++i) QTest::keyClick(list, Qt::Key_Down);
  }

  ui::qt::testing::QtSession session_;
  ui::ScriptedUi boxes_;  // after the session: answers the boxes instead of Qt
};

TEST_F(SetupWindowTest, ThePasswordOpensTheSetUpFormWhoseSaveReachesThePrinter) {
  StartWith(ConsistentBlock());
  PasswordDialog password(Held(), CurrentJob(), nullptr);
  Show(password);
  ASSERT_TRUE(Widget<QLineEdit>(password, password_ids::kCode)->echoMode() == QLineEdit::Password);
  QTest::keyClicks(Widget<QLineEdit>(password, password_ids::kCode), "ab00042");

  bool saved = false;
  // Registered before OK is clicked, because that click opens the set-up form as a modal window
  // and the test body cannot act until the form has closed.
  WhenReady([] { return WidgetIn<QLineEdit>(173, 1264) != nullptr; },
            [&] {
              TypeOver(WidgetIn<QLineEdit>(173, 1264), "77");
              StepDown(WidgetIn<QComboBox>(173, machine_setup_ids::kHeadType), 1);  // Dx11 -> G5
              auto* save = WidgetIn<QAbstractButton>(173, machine_setup_ids::kSave);
              ASSERT_NE(save, nullptr);
              save->click();
              saved = true;
            });
  Widget<QAbstractButton>(password, ui::kResultOk)->click();
  Settle();
  // Fails when the form never appeared or the callback left early: an ASSERT inside the lambda
  // returns from the lambda only.
  EXPECT_TRUE(saved);
  EXPECT_TRUE(password.HasEnded());
  EXPECT_EQ(Stored().wipeDelay(), 77);
  EXPECT_EQ(Stored().headConfig(), 0x20);
  ASSERT_EQ(boxes_.MessageCount(), 1u);
  EXPECT_EQ(boxes_.Messages()[0].text, "Para.save ok");
}

TEST_F(SetupWindowTest, TheSetUpFormRefusesTooManyHeadsThenSaves) {
  StartWith(ConsistentBlock());
  MachineSetupDialog form(Held(), CurrentJob(), nullptr);
  Show(form);
  // Ticks one more head box while the head count is unchanged, so the save must be refused with an
  // error box and the form must stay open.
  ClickMark(Widget<QCheckBox>(form, machine_setup_ids::kHeadBoxA + 1));
  Widget<QAbstractButton>(form, machine_setup_ids::kSave)->click();
  ASSERT_EQ(boxes_.MessageCount(), 1u);
  EXPECT_EQ(boxes_.Messages()[0].caption, "Error");
  EXPECT_FALSE(form.HasEnded());

  // Raising the count by one entry makes it agree with the ticked boxes, so the same save now goes
  // through.
  StepDown(Widget<QComboBox>(form, machine_setup_ids::kHeadCount), 1);  // "2"
  ClickMark(Widget<QCheckBox>(form, 1402));
  Widget<QAbstractButton>(form, machine_setup_ids::kSave)->click();
  Settle();
  EXPECT_TRUE(form.HasEnded());
  EXPECT_EQ(Stored().headSelectByte(), 0x33);
  // The stored count is the list index, counted from 0: the entry "2" is index 1.
  EXPECT_EQ(Stored().headCountIndex(), 1);
  EXPECT_EQ(Stored().panelFlags(), 0x0A);
}

TEST_F(SetupWindowTest, TheDriverIoDialogSavesAChosenOutputAfterTheReview) {
  SetReviewChangesBeforeSave(true);
  StartWith(ConsistentBlock());
  DriverIoDialog io(Held(), CurrentJob());
  Show(io);
  auto* list = Widget<QComboBox>(io, driver_io_ids::kOutputList[8]);
  EXPECT_FALSE(list->isEnabled());
  ClickMark(Widget<QCheckBox>(io, driver_io_ids::kFunctionBox[8]));
  EXPECT_TRUE(list->isEnabled());
  // Read after the box is ticked and before the list moves, so the expectations below hold
  // whatever output the block starts with.
  const int before = io.Selection(driver_io_ids::kOutputList[8]);
  StepDown(list, 2);

  std::string listed;
  // Registered before the save click, since the review window comes up during the save and waits
  // for its button.
  WhenReady([] { return WidgetIn<QAbstractButton>(save_changes_ids::kTemplate, 1) != nullptr; },
            [&] {
              auto* changes =
                  WidgetIn<QPlainTextEdit>(save_changes_ids::kTemplate, save_changes_ids::kChanges);
              // If the text control is missing, listed stays empty and the comparison below fails
              // instead of the callback crashing.
              if (changes != nullptr) listed = changes->toPlainText().toStdString();
              WidgetIn<QAbstractButton>(save_changes_ids::kTemplate, 1)->click();
            });
  Widget<QAbstractButton>(io, driver_io_ids::kSave)->click();
  Settle();
  // The list index is stored as it is: starting from 3, two steps store 5 and the review shows 3
  // and 5 around the arrow.
  EXPECT_EQ(Stored().driverIo(8), before + 2);
  EXPECT_EQ(listed,
            "driverIo[8]: " + std::to_string(before) + " \u2192 " + std::to_string(before + 2));
  // The test ends the dialog itself, while io still exists.
  io.End(0);
  Settle();
}

TEST_F(SetupWindowTest, TheColourDialogSavesAChosenInk) {
  StartWith(ConsistentBlock());
  ColourSequenceDialog colours(Held(), CurrentJob());
  Show(colours);
  EXPECT_FALSE(Widget<QComboBox>(colours, colour_sequence_ids::kHeadBList[0])->isEnabled());
  auto* row = Widget<QComboBox>(colours, colour_sequence_ids::kHeadAList[1]);
  const int before = colours.Selection(colour_sequence_ids::kHeadAList[1]);
  // Leaves room for the one step down; at the end of the list the key would change nothing and
  // before + 1 could not be reached.
  ASSERT_LT(before, 4);
  StepDown(row, 1);
  Widget<QAbstractButton>(colours, colour_sequence_ids::kSave)->click();
  Settle();
  // Head 0, row 1 is the place behind kHeadAList[1], and the list index is the stored colour code.
  EXPECT_EQ(Stored().channelColour(0, 1), before + 1);
  ASSERT_EQ(boxes_.MessageCount(), 1u);
  EXPECT_EQ(boxes_.Messages()[0].text, "Parameter save successful!");
  Widget<QAbstractButton>(colours, colour_sequence_ids::kBack)->click();
  Settle();
  EXPECT_TRUE(colours.HasEnded());
}

// Pictures of every window, in both languages.
class SetupScreenshots : public SetupWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // GoogleTest sets the parameter before it builds the fixture, so GetParam() already works in the
  // constructor.
  SetupScreenshots() : SetupWindowTest(GetParam()) {}

  // Shows the dialog, saves its picture, checks its widgets' widths and ends it, so each call
  // starts without the previous window.
  void Picture(ui::Dialog& d, const std::string& name) {
    Show(d);
    const bool chinese = GetParam()[0] == 'z';
    // The password window under "zh_CN.UTF-8" gives "setup_password_chinese.png"; the language in
    // the name keeps the two runs from overwriting each other's pictures.
    const std::string path = std::string(VELMORA_SCREENSHOTS) + "/setup_" + name + "_" +
                             (chinese ? "chinese" : "english") + ".png";
    EXPECT_TRUE(ui::qt::SaveScreenshot(d, path)) << path;
    // Every caption fits its widget: nothing is drawn cut off.
    for (QWidget* w : WindowOf(d)->findChildren<QWidget*>()) {
      // The failure message identifies a widget by its object name, so unnamed ones are passed
      // over, as are hidden ones.
      if (!w->isVisible() || w->objectName().isEmpty()) continue;
      // A widget with no minimum hint reports a width of -1 and therefore passes.
      EXPECT_GE(w->width(), w->minimumSizeHint().width())
          << name << ": " << w->objectName().toStdString() << " is narrower than its text";
    }
    d.End(0);
    Settle();
  }
};

TEST_P(SetupScreenshots, OfEveryWindow) {
  ParameterBlock b = ConsistentBlock();
  b[90] = 0x33;  // heads A and B, head B's rows all 0 (shown as the default sequence)
  b[91] = 0x11;
  for (size_t k = 0; k < 8; ++k) b[17 + k] = 0;
  // Puts the odd numbers 1, 3, 5 up to 19 into bytes 156 to 165, so the ten values can be told
  // apart in the picture.
  for (size_t k = 0; k < 10; ++k) b[156 + k] = static_cast<uint8_t>(2 * k + 1);
  StartWith(b);
  PasswordDialog password(Held(), CurrentJob(), nullptr);
  Picture(password, "password");
  MachineSetupDialog form(Held(), CurrentJob(), nullptr);
  Picture(form, "machine_setup");
  DriverIoDialog io(Held(), CurrentJob());
  Picture(io, "driver_io");
  ColourSequenceDialog colours(Held(), CurrentJob());
  Picture(colours, "colour_sequence");
  // The review takes its lines ready made, so no edit or save has to come before this picture.
  SaveChangesDialog review({"wipeDelay: 23 \u2192 77", "panelFlags: 0x02 \u2192 0x0A",
                            "channelColour A N2: 1 \u2192 4"});
  Picture(review, "save_changes");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SetupScreenshots,
                         ::testing::Values("zh_CN.UTF-8", "en_US.UTF-8"), [](const auto& language) {
                           // Test names may hold only letters, digits and underscores, so the
                           // locale string with its dot and hyphen cannot serve as the suffix.
                           return std::string(language.param[0] == 'z' ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace velmora::setup_test
