// The windows of the main program in both languages: a name for assistive tools on every control
// of the main window (129) and the waveform dialog (172), and pictures of the main window idle and
// printing and of the waveform dialog in <build>/screenshots/.
#include <QImage>
#include <QPlainTextEdit>

#include "app/waveform_dialog.h"
#include "qt_main_window_fixture.h"
#include "resources/templates/waveform_dialog.h"

namespace velmora::testing {
namespace {

using ui::qt::SaveScreenshot;
using ui::qt::WidgetOf;
using ui::qt::WindowOf;
using B = QMessageBox;

struct Language {
  const char* locale;
  const char* name;
};

class QtScreens : public QtMainWindowTest, public ::testing::WithParamInterface<Language> {
 protected:
  QtScreens() : QtMainWindowTest(GetParam().locale) {}

  // Writes the picture of `dialog`'s window and checks it reads back at the window's size.
  void Picture(const ui::Dialog& dialog, const std::string& what) {
    ui::qt::testing::Settle();
    const std::string path =
        std::string(VELMORA_SCREENSHOTS) + "/" + what + "_" + GetParam().name + ".png";
    ASSERT_TRUE(SaveScreenshot(dialog, path)) << path;
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_EQ(image.size() / image.devicePixelRatio(), WindowOf(dialog)->size());
  }

  // Every control of the template has a widget with a name to be read out.
  static void ExpectEveryControlNamed(const ui::Dialog& dialog) {
    for (const ui::ControlTemplate& entry : dialog.Template().controls) {
      QWidget* widget = WidgetOf(dialog, entry.id);
      ASSERT_NE(widget, nullptr) << entry.id;
      EXPECT_FALSE(widget->accessibleName().isEmpty())
          << "dialog " << dialog.TemplateId() << " control " << entry.id;
    }
  }
};

TEST_P(QtScreens, EveryControlIsNamedAndTheWindowsArePictured) {
  const bool chinese = GetParam().name[0] == 'c';
  printer_.SetFaults([] {
    vprinter::FaultPlan plan;  // the job waits for room at swath 3 until it is stopped
    plan.noRoomAt = 3;
    plan.noRoomMs = 24u * 3600 * 1000;
    return plan;
  }());
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 600, e2e::kTallChartHeight);
  const int exitCode = Start([&](MainDialog& d) {
    ExpectEveryControlNamed(d);
    Picture(d, "main_window_idle");

    WaveformDialog wave;
    session_.System().ShowModeless(wave);
    ExpectEveryControlNamed(wave);
    Picture(wave, "waveform_dialog");
    wave.End(ui::kResultCancel);
    ASSERT_TRUE(PumpUntil([&] { return WindowOf(wave) == nullptr; }));

    Button(d, mid::kRipPhotoPrint)->click();
    ChooseFile(d, file);
    ASSERT_TRUE(PumpUntil([&] { return !d.PreviewImagePath().empty(); })) << "the preview";
    Button(d, mid::kPrint)->click();
    ASSERT_TRUE(PumpUntil([&] {
      const auto open = printer_.OpenReport();
      return open && open->swaths.size() >= 2 && job().buffersAllocated.load() == 1;
    }));
    // One tick of the progress timer, without waiting a second for it.
    ASSERT_TRUE(QMetaObject::invokeMethod(WindowOf(d)->findChild<QTimer*>("timer_11"), "timeout"));
    auto* progress = qobject_cast<QPlainTextEdit*>(WidgetOf(d, mid::kProgressText));
    ASSERT_TRUE(PumpUntil([&] {
      return progress->isVisible() &&
             progress->toPlainText().startsWith(QStringLiteral("Copys:1/1"));
    }));
    ExpectEveryControlNamed(d);
    Picture(d, "main_window_printing");

    EXPECT_EQ(ClickAndAnswer(d, mid::kStop, B::Yes),
              chinese ? "取消当前打印作业？" : "Cancel current print job?");
    ASSERT_TRUE(PumpUntil([&] { return !d.JobThreadActive(); }));
    std::string asked;
    AnswerNextBox(B::Yes, &asked);
    WindowOf(d)->close();
    EXPECT_EQ(asked, chinese ? "是否确认退出" : "Are you sure to exit");
  });
  EXPECT_EQ(exitCode, 0);
  printer_.SetFaults({});
}

INSTANTIATE_TEST_SUITE_P(Languages, QtScreens,
                         ::testing::Values(Language{"zh_CN.UTF-8", "chinese"},
                                           Language{"en_US.UTF-8", "english"}),
                         [](const ::testing::TestParamInfo<Language>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace velmora::testing
