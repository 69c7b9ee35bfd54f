// Pictures of the test dialog in both languages (<build>/screenshots/), and the Chinese captions
// drawn with real glyphs of an installed font rather than empty boxes.
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <string>

#include "qt_fixture.h"

namespace velmora::ui::qt::testing {
namespace {

// True when every character of `text` in `font` (with Qt's font fallback) has a glyph.
bool EveryCharacterHasAGlyph(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) {
      if (index == 0) return false;  // the "missing glyph" box
      ++glyphs;
    }
  }
  return glyphs > 0;
}

TEST(Screenshots, OfTheTestDialogInBothLanguages) {
  for (const char* locale : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    const bool chinese = locale[0] == 'z';
    QtSession session(locale);
    TestDialog dialog;
    dialog.onInit = [chinese](TestDialog& d) {
      d.SetItems(kResolution, {"360 dpi", "720 dpi"});
      d.SetSelection(kResolution, 1);
      d.SetText(kFile, "/home/operator/jobs/banner.prn");
      d.SetChecked(kCopies, true);
      d.SetChecked(kLeft, true);
      d.SetText(kPasswordEdit, "secret");
      d.SetText(kProgress, chinese ? "进度: 42%" : "Progress: 42%");
    };
    session.System().ShowModeless(dialog);
    Settle();
    const std::string path = std::string(VELMORA_SCREENSHOTS) + "/test_dialog_" +
                             (chinese ? "chinese" : "english") + ".png";
    ASSERT_TRUE(SaveScreenshot(dialog, path));
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), WindowOf(dialog)->size());

    auto* label = qobject_cast<QLabel*>(WidgetOf(dialog, kFileLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(EveryCharacterHasAGlyph(label->text(), label->font()))
        << label->text().toStdString();
    dialog.End(0);
    Settle();
    EXPECT_FALSE(SaveScreenshot(dialog, path + ".none")) << "no window once the dialog ended";
  }
}

TEST(Screenshots, AFontForChineseIsInstalled) {
  QtSession session("zh_CN.UTF-8");
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  EXPECT_TRUE(
      EveryCharacterHasAGlyph(QString::fromUtf8("测试窗口 分辨率 进度"), QApplication::font()));
}

}  // namespace
}  // namespace velmora::ui::qt::testing
