// The calibration windows on the Qt window system (offscreen): a walk through the two-head chain
// by the widgets, a print whose state reaches the widgets from the print worker, and pictures of
// every page and of the calibration dialog in both languages (<build>/screenshots/calibration).
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_dialog.h"
#include "calibration/wizard_page.h"
#include "calibration_fixture.h"
#include "pipeline/print_job.h"
#include "qt_ui/qt_fixture.h"
#include "resources/templates/wizard_ids.h"
#include "ui/qt/qt_window_system.h"

namespace velmora::calibration::test {
namespace {

using namespace wizard_ids;
using ui::qt::testing::PumpUntil;
using ui::qt::testing::QtSession;
using ui::qt::testing::Settle;
using ui::qt::testing::WhenShown;

template <typename W>
W* Control(QDialog* window, int id) {
  return window->findChild<W*>(QStringLiteral("ctl_%1").arg(id));
}

class CalibrationQt : public CalibrationFixture {};

TEST_F(CalibrationQt, TheTwoHeadChainByItsWidgets) {
  StartWith(TwoHeadBlock());
  QtSession session("en_US.UTF-8");
  ui::ScriptedUi boxes;  // message boxes answer at once (over the Qt ones)
  std::vector<int> shown;
  auto onPage = [&](int id, std::function<void(QDialog*)> act) {
    WhenShown<QDialog>(("dialog_" + std::to_string(id)).c_str(), [&shown, id, act](QDialog* w) {
      shown.push_back(id);
      act(w);
    });
  };
  auto next = [](QDialog* w) { Control<QPushButton>(w, kNext)->click(); };

  onPage(153, [&](QDialog* w) {
    EXPECT_EQ(w->windowTitle().toStdString(), "Double nozzles machine's calibration guid");
    EXPECT_FALSE(Control<QPushButton>(w, kBack)->isEnabled());
    next(w);
  });
  onPage(139, [&](QDialog* w) {
    Control<QCheckBox>(w, kRightToLeft)->click();
    next(w);
  });
  onPage(144, [&](QDialog* w) {
    QLineEdit* step = Control<QLineEdit>(w, kStepField);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->text().toStdString(), "1000");
    step->selectAll();
    QTest::keyClicks(step, "1010");
    Control<QPushButton>(w, kSave)->click();
    EXPECT_EQ(Stored()[72] | Stored()[73] << 8, 1010);

    // A print: its state reaches the widgets while the worker prints.
    recorder_.Hold();
    Control<QPushButton>(w, kPrint)->click();
    QLabel* status = Control<QLabel>(w, kPrintingStatus);
    EXPECT_TRUE(PumpUntil([&] {
      return status->text() == QStringLiteral("Printing…") &&
             !Control<QPushButton>(w, kNext)->isEnabled();
    }));
    recorder_.Release();
    EXPECT_TRUE(PumpUntil(
        [&] { return status->text().isEmpty() && Control<QPushButton>(w, kNext)->isEnabled(); }));
    next(w);
  });
  onPage(145, next);
  onPage(146, next);
  onPage(157, next);
  onPage(154, [](QDialog* w) { Control<QPushButton>(w, kNext)->click(); });  // End

  ui::Dialog owner(kOwnerTemplate);
  EXPECT_EQ(OpenCalibrationWizard(owner, 360, 1200), ui::kResultOk);
  EXPECT_EQ(shown, (std::vector<int>{153, 139, 144, 145, 146, 157, 154}));
  ASSERT_EQ(recorder_.Calls().size(), 1u);
  EXPECT_EQ(recorder_.Calls()[0], (PrintCall{"vertical axis", {2, 1010, 0}, {}}));
  EXPECT_EQ(boxes.Messages().size(), 1u) << "the save's result";
  Settle();
}

TEST_F(CalibrationQt, PicturesOfEveryPageInBothLanguages) {
  StartWith(TwoHeadBlock());
  const std::string folder = VELMORA_CALIBRATION_SCREENSHOTS;
  for (const char* locale : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string language = locale[0] == 'z' ? "chinese" : "english";
    QtSession session(locale);
    WizardSession wizard;
    ui::Dialog owner(kOwnerTemplate);
    wizard.owner = &owner;
    wizard.block = &CurrentParameters();
    wizard.job = &CurrentJob();
    wizard.printer = &recorder_;
    wizard.fileResolutionX = 360;
    wizard.fileResolutionY = 1200;
    std::vector<std::unique_ptr<ui::Dialog>> windows;
    std::vector<std::string> names;
    for (int id : {153, 135, 139, 144, 143, 145, 146, 157, 154}) {
      windows.push_back(MakeWizardPage(id, wizard));
      names.push_back("wizard_" + std::to_string(id));
    }
    windows.push_back(std::make_unique<CalibrationDialog>(CurrentParameters(), CurrentJob(),
                                                          recorder_, CalibrationDialogHooks{}));
    names.push_back("calibration_dialog_131");
    for (size_t i = 0; i < windows.size(); ++i) {
      SCOPED_TRACE(names[i]);
      session.System().ShowModeless(*windows[i]);
      Settle();
      const std::string path = folder + "/" + names[i] + "_" + language + ".png";
      ASSERT_TRUE(ui::qt::SaveScreenshot(*windows[i], path));
      const QImage image(QString::fromStdString(path));
      ASSERT_FALSE(image.isNull());
      EXPECT_GT(image.width(), 200);
      windows[i]->End(0);
      Settle();
    }
  }
}

}  // namespace
}  // namespace velmora::calibration::test
