// The waveform dialog: choosing a file, loading it into the printer, refusing a broken file,
// ending with "取消".
#include "app/waveform_dialog.h"

#include <fstream>

#include "main_window_fixture.h"

namespace velmora::testing {
namespace {

namespace wid = waveform_dialog;

// Writes the count, the sum and then the words, each as two bytes with the low one first. 55 words
// make 4 + 110 = 114 bytes; they run 1, 4, 7 up to 163 and add up to 4510, stored as 9E 11. The
// sum is kept to 16 bits and wraps.
std::string WriteWaveFile(const std::string& path, uint16_t count, bool rightSum) {
  std::string bytes(4 + 2 * size_t{count}, '\0');
  uint16_t sum = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const auto word = static_cast<uint16_t>(i * 3 + 1);
    sum = static_cast<uint16_t>(sum + word);
    bytes[4 + 2 * i] = static_cast<char>(word & 0xFF);
    bytes[5 + 2 * i] = static_cast<char>(word >> 8);
  }
  // One more differs from the right sum for any count, even where 65535 wraps to 0.
  if (!rightSum) ++sum;
  bytes[0] = static_cast<char>(count & 0xFF);
  bytes[1] = static_cast<char>(count >> 8);
  bytes[2] = static_cast<char>(sum & 0xFF);
  bytes[3] = static_cast<char>(sum >> 8);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(MainWindowTest, TheWaveformDialogLoadsTheChosenFileAndStaysOpen) {
  const std::string good = WriteWaveFile(home_.Path() + "/wave.dat", 55, true);
  const std::string bad = WriteWaveFile(home_.Path() + "/bad.dat", 26, false);
  int result = 0;
  Start([&](MainDialog& d) {
    // Queued before RunModal, which does not return until the dialog ends; the function works the
    // dialog from inside that call.
    dialogs_.Queue(wid::kTemplateId, [&](ui::Dialog& dialog) {
      auto& w = static_cast<WaveformDialog&>(dialog);
      EXPECT_EQ(w.Title(), "Dialog");
      ui_.QueueOpenFile(good);
      ASSERT_TRUE(w.Click(wid::kChooseFile));
      EXPECT_EQ(w.Text(wid::kPath), good);
      const auto request = ui_.OpenRequests().back();
      ASSERT_EQ(request.filters.size(), 2u);
      EXPECT_EQ(request.filters[0].description, "Wave FILE(*.dat)");
      EXPECT_EQ(request.filters[0].pattern, "*.dat");

      ASSERT_TRUE(w.Click(wid::kLoad));
      EXPECT_EQ(w.LastResult(), WaveResult::Taken);
      EXPECT_FALSE(w.HasEnded());
      EXPECT_EQ(ui_.Messages().back().text, "Wave load success");

      // A typed path counts as well; a wrong checksum sends nothing.
      ASSERT_TRUE(w.Type(wid::kPath, bad));
      ASSERT_TRUE(w.Click(wid::kLoad));
      EXPECT_EQ(w.LastResult(), WaveResult::ChecksumError);
      EXPECT_EQ(ui_.Messages().back().caption, "Error");

      // Neither loading nor a refused file ends the dialog, so without this click RunModal would
      // not return.
      ASSERT_TRUE(w.Click(wid::kCancel));
      EXPECT_TRUE(w.HasEnded());
    });
    WaveformDialog wave(d.Job());
    result = d.RunModal(wave);
  });
  EXPECT_EQ(result, ui::kResultCancel);
  // Shows that the queued function was really used; otherwise its checks would have been skipped
  // unnoticed.
  EXPECT_EQ(dialogs_.Pending(), 0u);
  const std::vector<uint16_t> table = printer_.WaveTable();
  // Still the 55 words of the good file and not the 26 of the broken one.
  ASSERT_EQ(table.size(), 55u);
  EXPECT_EQ(table[54], 54 * 3 + 1);
}

}  // namespace
}  // namespace velmora::testing
