// Pieces of the window system that stand on their own: the filter texts of the file chooser,
// finding images, Qt's translation in the interface language, and work queued for the GUI thread
// when the window system goes away.
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <optional>
#include <thread>

#include "qt_fixture.h"
#include "support/temp_home.h"
#include "ui/qt/gui_thread.h"
#include "ui/qt/images.h"
#include "ui/qt/qt_ui_services.h"
#include "ui/ui_services.h"

namespace velmora::ui::qt::testing {
namespace {

// The patterns are added in brackets, with semicolons turned into spaces, unless the description
// already ends with them. An empty description leaves the bare patterns, and an empty pattern
// leaves the bare description.
TEST(FilterText, NamesThePatternsOnce) {
  struct Case {
    FileFilter filter;
    const char* text;
  };
  const Case cases[] = {
      {{"Parameter table (*.lsd)", "*.lsd"}, "Parameter table (*.lsd)"},
      {{"Tables", "*.dat;*.txt"}, "Tables (*.dat *.txt)"},
      {{"波形文件(*.dat)", "*.dat"}, "波形文件 (*.dat)"},
      {{"", "*.prn;*.prt"}, "*.prn *.prt"},
      {{"All files", ""}, "All files"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterText(c.filter), c.text) << c.filter.description;
}

TEST(Images, BuiltInImagesByNameAndPicturesByPath) {
  QtSession session("en_US.UTF-8");
  // The spellings differ on purpose: a capital letter and a file extension must still lead to a
  // built-in image.
  for (const char* name : {"print", "Pause", "stop.svg", "velmora"}) {
    EXPECT_TRUE(ImageFile(name).startsWith(QLatin1String(":/images/"))) << name;
    EXPECT_FALSE(LoadIcon(name).isNull()) << name;
    EXPECT_FALSE(LoadPicture(name).isNull()) << name;
  }
  EXPECT_TRUE(ImageFile("").isEmpty());
  EXPECT_TRUE(ImageFile("no-such-image").isEmpty());
  EXPECT_TRUE(LoadPicture("no-such-image").isNull());

  velmora::testing::TempHome home("velmora-qt");
  const std::string png = home.Path() + "/step.png";
  // Unequal sides, so a picture loaded with width and height swapped would not match.
  QImage image(7, 3, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  EXPECT_EQ(LoadPicture(png).size(), QSize(7, 3));
  EXPECT_TRUE(ImageFile(home.Path() + "/missing.png").isEmpty());
  EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the program's icon";
}

TEST(Translation, QtsOwnButtonsSpeakTheInterfaceLanguage) {
  for (const char* locale : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    QtSession session(locale);
    QString yes;
    // Queued before the message is shown, because ShowMessage blocks until it is answered. The
    // step then runs inside the box's own event loop. If the box never appears, the step still
    // runs after the last pass and fails on the null check.
    WhenReady([] { return FindWindow<QMessageBox>("message_box") != nullptr; },
              [&, locale] {
                QMessageBox* box = FindWindow<QMessageBox>("message_box");
                ASSERT_NE(box, nullptr);
                yes = box->button(QMessageBox::Yes)->text();
                box->grab().save(QString::fromUtf8(VELMORA_SCREENSHOTS) + "/message_box_" +
                                 (locale[0] == 'z' ? "chinese" : "english") + ".png");
                // Clicking No closes the box, which lets the blocked ShowMessage call below return
                // Answer::No.
                box->button(QMessageBox::No)->click();
              });
    EXPECT_EQ(Ui().ShowMessage({nullptr, locale[0] == 'z' ? "现在打印吗?" : "Print now?", "Tip",
                                Buttons::YesNo, Icon::Question}),
              Answer::No);
    if (locale[0] == 'z') {
      EXPECT_TRUE(yes.contains(QString::fromUtf8("是"))) << yes.toStdString();
    } else {
      // The English text is compared whole, with the ampersand that marks its mnemonic.
      EXPECT_EQ(yes, QStringLiteral("&Yes"));
    }
  }
}

TEST(GuiThread, WorkQueuedWhenTheWindowSystemGoesIsDroppedAndTheWorkerGoesOn) {
  // Held by pointer so that the window system can be destroyed in the middle of the test, while
  // the worker is still running.
  auto session = std::make_unique<QtSession>("en_US.UTF-8");
  std::atomic<bool> ran{false};
  // Starts with a value, so an empty result at the end must have come from CallOnGui.
  std::optional<int> result{-1};
  std::thread worker([&] {
    result = CallOnGui<int>([&] {
      ran = true;
      return 1;
    });
  });
  // This thread handles no events before the window system goes: the work is dropped whether it
  // was queued before or after.
  session.reset();
  // Joining comes before the checks because result is not atomic: only after the join may this
  // thread read what the worker wrote. It also shows that the worker is not left waiting for an
  // answer.
  worker.join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(PostToGui([] {}));
}

TEST(GuiThread, TheServicesAndTheHostArePutBack) {
  // Remembers which services were in place before the session, since the same object, not just an
  // equal one, must be back afterwards.
  UiServices* before = &Ui();
  {
    QtSession session("en_US.UTF-8");
    EXPECT_NE(&Ui(), before);
    EXPECT_NE(dynamic_cast<QtUiServices*>(&Ui()), nullptr);
  }
  EXPECT_EQ(&Ui(), before);
}

}  // namespace
}  // namespace velmora::ui::qt::testing
