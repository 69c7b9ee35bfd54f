// The calibration loop closed on the virtual printer: a machine with a bidirectional error and a
// paper-feed error; the wizard's prints are read on the rebuilt page, the correction is saved
// into the parameter block as the page saves it, and the next print lines up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "calibration/page_save.h"
#include "calibration/test_images.h"
#include "calibration_fixture.h"
#include "page_reading.h"
#include "pipeline/print_job.h"

namespace velmora::calibration_test {
namespace {

class ClosedLoop : public CalibrationFixture {};

constexpr int64_t kBarPitch = 80;  // BidirImage: a bar every 20 bytes of 4 pixels

// The horizontal offset of the reverse passes' bars against the forward passes' on the page of
// the bidirectional print: every inked line's bars sit on the forward grid (offset 0) or on the
// reverse grid; the offset of the line whose bars lie furthest off, in (-40, 40].
int64_t MeasureBidirOffset(const DecodedPage& page, std::set<int64_t>& offsets) {
  offsets.clear();
  for (int64_t line = page.FirstLine(); line < page.FirstLine() + page.LineCount(); ++line) {
    const std::vector<int64_t> starts = RunStarts(page, 0, line, 0, page.Width());
    for (int64_t x : starts) {
      int64_t o = x % kBarPitch;
      if (o > kBarPitch / 2) o -= kBarPitch;
      if (x + kBarPitch / 2 < page.Width() && x >= kBarPitch / 2) offsets.insert(o);
    }
  }
  int64_t worst = 0;
  for (int64_t o : offsets) {
    if (std::llabs(o) > std::llabs(worst)) worst = o;
  }
  return worst;
}

// The vertical axis print read for its feed: the solid lines of plane 0 (outside its noise
// quarter) gathered into groups; `spread` is how many rows more than the drawn height a group
// covers (the lines of successive passes come apart), `drift` how far the last group lies from
// 600 lines per group after the first.
struct FeedReading {
  size_t groups = 0;
  int64_t spread = 0;
  int64_t drift = 0;
};

FeedReading MeasureFeed(const DecodedPage& page, int64_t from, int64_t to, int64_t height) {
  FeedReading r;
  const auto groups = Bands(SolidLines(page, 0, from, to), 30);
  r.groups = groups.size();
  if (groups.size() < 2) return r;
  for (const auto& g : groups) r.spread = std::max(r.spread, g.second - g.first + 1 - height);
  r.drift =
      (groups.back().first - groups.front().first) - 600 * static_cast<int64_t>(groups.size() - 1);
  return r;
}

TEST_F(ClosedLoop, BidirectionalErrorIsMeasuredSavedAndGone) {
  constexpr uint16_t kTrueError = 7;  // pixels, at 270 dpi
  vprinter::Mechanics m;
  m.reverseOffset[0] = kTrueError;
  printer_.SetMechanics(m);
  printer_.SetPageCrop(400, 0);

  // The page shows the stored value of the resolution (0 on this printer).
  ASSERT_TRUE(ReadParameters(block(), job()));
  BidirPage page{0, std::to_string(block().bidirValue(0)), "0"};
  ASSERT_TRUE(PrintBidirSingleHead(job(), block(), page));
  auto rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  std::set<int64_t> offsets;
  const int64_t measured = MeasureBidirOffset(rebuilt->Page(), offsets);
  EXPECT_EQ(offsets, (std::set<int64_t>{0, measured})) << "two grids: forward and reverse";
  EXPECT_EQ(measured, kTrueError);

  // Save as the page does: the value field into bidirValue of the resolution index.
  page.valueText = std::to_string(PageFieldValue(page.valueText) + measured);
  const PageSaveResult saved = SaveBidirPage(block(), job(), page);
  ASSERT_TRUE(saved.read);
  ASSERT_EQ(saved.saved, kSaveDone);
  EXPECT_EQ(printer_.Parameters()[41], kTrueError) << "the printer holds the correction";

  // The next print, with the page reloaded from the block, lines up.
  ASSERT_TRUE(ReadParameters(block(), job()));
  page.valueText = std::to_string(block().bidirValue(0));
  ASSERT_TRUE(PrintBidirSingleHead(job(), block(), page));
  rebuilt = LastPage();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(MeasureBidirOffset(rebuilt->Page(), offsets), 0);
  EXPECT_EQ(offsets, (std::set<int64_t>{0}));
  EXPECT_TRUE(printer_.Violations().empty()) << Violations();
}

TEST_F(ClosedLoop, FeedErrorIsMeasuredSavedAndGone) {
  constexpr uint16_t kTrueStep = 1010;  // the step value this machine's feed really needs
  vprinter::Mechanics m;
  m.feedMicronsPerStep = kTrueStep / 512.0;
  printer_.SetMechanics(m);
  // Plane 0 only draws its solid lines in the second quarter of the line.
  constexpr int64_t kFrom = 1332, kTo = 1532;
  printer_.SetPageCrop(kTo, 0);
  constexpr int64_t kHeight = 6;  // two passes: solid lines 6 lines high

  ASSERT_TRUE(ReadParameters(block(), job()));
  ASSERT_EQ(block().stepValue(), 1000);
  VerticalAxisPage page{0, std::to_string(block().stepValue()),
                        std::to_string(GetStepFine(block(), 0))};
  FeedReading reading;
  std::string history;  // step value, spread and drift of every round
  // The operator's loop: print, read the page, correct the step value, save; at most three
  // rounds until the page shows no error. The drift of a group is quantised by the passes that
  // printed it, so a first estimate may be a step off.
  int rounds = 0;
  for (; rounds < 3; ++rounds) {
    ASSERT_TRUE(PrintVerticalAxis(job(), block(), page));
    const auto rebuilt = LastPage();
    ASSERT_NE(rebuilt, nullptr);
    reading = MeasureFeed(rebuilt->Page(), kFrom, kTo, kHeight);
    ASSERT_GE(reading.groups, 3u);
    history += page.stepText + ": spread " + std::to_string(reading.spread) + ", drift " +
               std::to_string(reading.drift) + "\n";
    if (reading.spread == 0 && reading.drift == 0) break;
    const int64_t span = 600 * static_cast<int64_t>(reading.groups - 1);
    const int64_t step = PageFieldValue(page.stepText);
    page.stepText = std::to_string(std::llround(step * double(span + reading.drift) / span));
    const PageSaveResult saved = SaveVerticalAxisPage(block(), job(), page);
    ASSERT_TRUE(saved.read);
    ASSERT_FALSE(saved.fineRefused);
    ASSERT_EQ(saved.saved, kSaveDone);
  }
  EXPECT_LE(rounds, 2) << history;
  EXPECT_EQ(reading.spread, 0) << "the solid lines are whole";
  EXPECT_EQ(reading.drift, 0) << "600 lines apart";
  vprinter::ParameterBlock committed = printer_.Parameters();
  EXPECT_EQ(committed[72] | committed[73] << 8, kTrueStep)
      << "the printer holds the machine's step";
  EXPECT_TRUE(printer_.Violations().empty()) << Violations();
}

TEST(PageSave, VerticalAxisFineOutOfRangeIsNotStored) {
  // No printer: nothing is read, nothing stored.
  PrinterParameters block{};
  PrintJob& job = CurrentJob();
  const PageSaveResult r = SaveVerticalAxisPage(block, job, {0, "900", "5"});
  EXPECT_FALSE(r.read);
  EXPECT_EQ(block.stepValue(), 0);
}

TEST_F(ClosedLoop, VerticalAxisSaveRefusesAFineValueOutOfRange) {
  const PageSaveResult r = SaveVerticalAxisPage(block(), job(), {2, "1200", "101"});
  ASSERT_TRUE(r.read);
  EXPECT_TRUE(r.fineRefused);
  EXPECT_EQ(r.fineValue, 101);
  EXPECT_EQ(r.saved, kSaveDone) << "the step value is still saved";
  EXPECT_EQ(printer_.Parameters()[72] | printer_.Parameters()[73] << 8, 1200);
  EXPECT_EQ(printer_.Parameters()[76], 0);
  const PageSaveResult m = SaveVerticalAxisPage(block(), job(), {2, "1200", "-100"});
  EXPECT_FALSE(m.fineRefused);
  EXPECT_EQ(printer_.Parameters()[76], 0x80 | 100) << "sign and magnitude";
}

}  // namespace
}  // namespace velmora::calibration_test
