// Flash-spit decisions for a sequence of swaths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/transmit.h"
#include "params/printer_parameters.h"
#include "pipeline/swath_queue.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

constexpr bool kForward = true;
constexpr bool kReverse = false;

// Each test feeds swaths one after another to DecideSpit and checks the modes it writes. The
// counters live in the job and in `state_` and carry over between calls, so the position of a
// swath in the sequence decides the result.
class Spitting : public LinkFixture {
 protected:
  Spitting() {
    // Not zero, because a swath without data never spits.
    slot_.dataLength = 320;
    job_->spitInterval = 4;
    job_->spitLength = 40;
  }

  // Decides one swath; returns its spit mode (and leaves the length in the slot).
  uint8_t Decide(bool forward) {
    // The direction is given only by the positions: a forward pass starts at the lower one.
    SetSwathStartPos(slot_, forward ? 100 : 900);
    SetSwathEndPos(slot_, forward ? 900 : 100);
    // 0xEE is no expected mode, so a swath that does not spit must have its mode written as 0.
    SetSwathSpitMode(slot_, 0xEE);
    SetSwathSpitLength(slot_, 0);
    DecideSpit(*job_, slot_, state_);
    return SwathSpitMode(slot_);
  }

  // Spit modes of `n` swaths in one direction.
  std::vector<uint8_t> Run(int n, bool forward) {
    std::vector<uint8_t> modes;
    for (int i = 0; i < n; ++i) modes.push_back(Decide(forward));
    return modes;
  }

  Swath slot_{};
  SpitState state_;
};

TEST_F(Spitting, NoIntervalOrNoDataNeverSpits) {
  job_->spitInterval = 0;
  for (uint8_t flags : {0x00, 0x20}) {
    GetPrinterParameters()->setDeviceFlags(flags);
    GetPrinterParameters()->setCarriageTravel(60000);
    for (uint8_t first : {0, 1}) {
      job_->firstPasses = first;
      EXPECT_EQ(Run(12, kForward), std::vector<uint8_t>(12, 0));
      EXPECT_EQ(Run(12, kReverse), std::vector<uint8_t>(12, 0));
    }
  }
  // Interval 1 is the shortest there is, yet a swath without data still does not spit.
  job_->spitInterval = 1;
  slot_.dataLength = 0;
  EXPECT_EQ(Run(6, kReverse), std::vector<uint8_t>(6, 0));
  EXPECT_EQ(CountLog("spit"), 0u);
}

TEST_F(Spitting, FarEndSpitsForwardPassesEveryInterval) {
  GetPrinterParameters()->setDeviceFlags(0x20);
  // 600 units make an inch: 60000 / 600 * 25.4 = 2540.
  GetPrinterParameters()->setCarriageTravel(60000);  // 2540 mm
  job_->spitInterval = 3;
  std::vector<uint8_t> modes;
  for (int i = 0; i < 6; ++i) {
    modes.push_back(Decide(kForward));
    if (i == 1) {
      // This pass comes between the second and third forward ones; the third still spits, so the
      // count was left alone.
      EXPECT_EQ(Decide(kReverse), 0);  // reverse passes do not count
    }
  }
  EXPECT_EQ(modes, (std::vector<uint8_t>{0, 0, 0x8F, 0, 0, 0x8F}));
  // At the far end the length is kept in millimetres: the travel less the spit length.
  EXPECT_EQ(SwathSpitLength(slot_), 2540 - 40);
  EXPECT_EQ(CountLog("闪喷spit:2500mm-3, mode:0x8F"), 2u);
}

TEST_F(Spitting, FarEndWithATravelNoLongerThanTheSpitLengthNeverSpits) {
  GetPrinterParameters()->setDeviceFlags(0x20);
  // 945 * 254 / 6000 is 40 in whole millimetres, which leaves nothing beyond the spit length of
  // 40.
  GetPrinterParameters()->setCarriageTravel(945);  // 40 mm
  job_->spitInterval = 2;
  EXPECT_EQ(Run(5, kForward), std::vector<uint8_t>(5, 0));
  EXPECT_EQ(job_->spitCounter.load(), 5);  // the counter keeps counting
}

TEST_F(Spitting, FirstPassesSpitEveryThirdSwath) {
  job_->firstPasses = 1;
  // The period is three reverse swaths here, although spitInterval is 4.
  EXPECT_EQ(Run(7, kReverse), (std::vector<uint8_t>{0, 0, 0x1F, 0, 0, 0x1F, 0}));
  EXPECT_EQ(SwathSpitLength(slot_), 0);  // the last one did not spit
  // The seventh swath already counted as one, so these two complete the next group of three.
  Decide(kReverse);
  Decide(kReverse);
  // This mode keeps the length in 1/600 inch: 40 mm gives 944, rounded down.
  EXPECT_EQ(SwathSpitLength(slot_), 40 * 6000 / 254);
  EXPECT_EQ(Run(3, kForward), std::vector<uint8_t>(3, 0));  // forward passes are not counted
  EXPECT_EQ(Run(3, kReverse), (std::vector<uint8_t>{0, 0, 0x1F}));
  EXPECT_EQ(CountLog("启动初始打印闪喷spit:944-4, mode:0x1F"), 4u);
}

TEST_F(Spitting, AColourWithFewDotsSpitsAfterThreeSwaths) {
  GetPrinterParameters()->setSpitThreshold(2);  // 1600 dots
  job_->spitInterval = 10;
  job_->dotCount[0] = 5000;
  job_->dotCount[1] = 5000;
  job_->dotCount[2] = 100;
  job_->dotCount[3] = 5000;
  // Colour 2 has 100 dots, fewer than 1600, so the third swath spits long before the interval of
  // 10. The check clears the colours it passes and stops at the starved one, which leaves colour 3
  // untouched.
  EXPECT_EQ(Run(3, kReverse), (std::vector<uint8_t>{0, 0, 0x1F}));
  EXPECT_EQ(job_->dotCount[0].load(), 0u);
  EXPECT_EQ(job_->dotCount[1].load(), 0u);
  EXPECT_EQ(job_->dotCount[2].load(), 0u);
  EXPECT_EQ(job_->dotCount[3].load(), 5000u);  // not reached
  EXPECT_EQ(job_->spitCounter.load(), 0);
  EXPECT_EQ(CountLog("启动防聚墨闪喷spit:944-10, mode:0x1F - 0-2"), 1u);
}

TEST_F(Spitting, WellFedColoursSpitAtTheInterval) {
  GetPrinterParameters()->setSpitThreshold(0);  // no colour ever counts as starved
  job_->spitInterval = 4;
  EXPECT_EQ(Run(8, kReverse), (std::vector<uint8_t>{0, 0, 0, 0x1F, 0, 0, 0, 0x1F}));
  EXPECT_EQ(Run(2, kForward), std::vector<uint8_t>(2, 0));
  // The eighth swath reset the counter, and the two forward passes did not raise it.
  EXPECT_EQ(job_->spitCounter.load(), 0);
  EXPECT_EQ(CountLog("启动闪喷spit:944-4, mode:0x1F"), 2u);
}

}  // namespace
}  // namespace velmora::test
