// The exit question of the real window: closing it asks "Are you sure to exit"; No keeps the
// window as it was, Yes writes the operator's choices into the local settings file and ends the
// program.
#include <cstring>
#include <filesystem>

#include "params/local_settings.h"
#include "qt_main_window_fixture.h"

namespace velmora::testing {
namespace {

using ui::qt::WidgetOf;
using ui::qt::WindowOf;
using B = QMessageBox;

TEST_F(QtMainWindowTest, ClosingAsksNoKeepsTheWindowAndYesWritesTheLocalSettings) {
  const std::string file = MakeFile(RipKind::Wasatch);
  std::string settingsPath;
  ASSERT_TRUE(LocalSettingsPath(settingsPath));
  ASSERT_FALSE(std::filesystem::exists(settingsPath)) << "a fresh installation";
  const int exitCode = Start([&](MainDialog& d) {
    QWidget* window = WindowOf(d);
    ASSERT_NE(window, nullptr);
    Button(d, mid::kRipAicolor)->click();
    Button(d, mid::kRipWasatch)->click();
    ChooseFile(d, file);
    TypeInto(d, mid::kCopies, "3");
    Button(d, mid::kNoMargin)->click();
    ASSERT_EQ(d.Text(mid::kCopies), "3");

    std::string asked;
    AnswerNextBox(B::No, &asked);
    window->close();
    EXPECT_EQ(asked, "Are you sure to exit");
    ui::qt::testing::Settle();
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(WindowOf(d), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(settingsPath)) << "No writes nothing";

    asked.clear();
    AnswerNextBox(B::Yes, &asked);
    window->close();
    EXPECT_EQ(asked, "Are you sure to exit");
    EXPECT_TRUE(d.HasEnded());
    ASSERT_TRUE(PumpUntil([&] { return WindowOf(d) == nullptr; }));
  });
  EXPECT_EQ(exitCode, 0);

  ASSERT_TRUE(std::filesystem::exists(settingsPath));
  EXPECT_EQ(std::filesystem::file_size(settingsPath), kLocalSettingsBytes);
  LocalSettings read{};
  ASSERT_TRUE(LoadLocalSettings(read));
  EXPECT_EQ(read.ripKind, static_cast<uint8_t>(RipKind::Wasatch));
  EXPECT_STREQ(read.path, file.c_str());
  EXPECT_EQ(read.copies, 3);
  EXPECT_EQ(read.byCopies, 1);
  EXPECT_EQ(read.noMargin, 1);
  EXPECT_EQ(read.whiteRate, 0);
  EXPECT_EQ(read.ventHole, 0u);
}

}  // namespace
}  // namespace velmora::testing
