// A whole small job through the real print base setup, line intake, pass building, head-data
// encoding and swath queue, with the in-process link taking the swaths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pipeline/job_lifecycle.h"
#include "pipeline/line_intake.h"
#include "pipeline/print_base.h"
#include "pipeline/swath_queue.h"
#include "support/job_fixture.h"

namespace velmora::testing {
namespace {

constexpr uint32_t kWidth = 64;  // pixels, 16 bytes a plane line
constexpr uint32_t kLines = 1000;

class WholeJob : public JobFixture {
 protected:
  void SetUp() override {
    OpenLog();
    SetTestImage(job(), 300, 600, kWidth, kLines);
    job().swathLimit = 0xFFFFFFFF;
    job().fileJob = 1;
    job().copies = 1;
    link_.KeepData(true);
    // A sparse random image. A colour pixel of value 3 fires both rows of its colour, 1 and 2
    // one row; a white pixel fires all eight rows of head B at the full white rate.
    std::mt19937 random(11);
    image_.assign(kLines,
                  std::vector<std::vector<uint8_t>>(5, std::vector<uint8_t>(kWidth / 4, 0)));
    for (auto& line : image_) {
      for (size_t p = 0; p < 5; ++p) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          if (random() % 20 != 0) continue;
          const uint8_t v = static_cast<uint8_t>(1 + random() % 3);
          line[p][x / 4] |= static_cast<uint8_t>(v << (6 - 2 * (x % 4)));
          expectedDrops_ += p == 4 ? 8 : (v == 3 ? 2 : 1);
        }
      }
    }
  }

  bool Feed() {
    for (const auto& line : image_) {
      for (uint8_t p = 0; p < 5; ++p) {
        if (!LineIntake(job(), p, static_cast<uint32_t>(line[p].size()), line[p].data()))
          return false;
      }
    }
    return true;
  }

  bool PassBuffersEmpty() const {
    const size_t bytes = PassBufferBytes(*job_);
    for (uint8_t* b : job_->pPassBuffer) {
      if (b == nullptr || std::any_of(b, b + bytes, [](uint8_t v) { return v != 0; })) return false;
    }
    return true;
  }

  static uint64_t DropsIn(const std::vector<SentSwath>& sent) {
    uint64_t drops = 0;
    for (const SentSwath& s : sent) {
      for (uint8_t byte : s.data) {
        for (int shift = 0; shift < 8; shift += 2) drops += ((byte >> shift) & 3) != 0;
      }
    }
    return drops;
  }

  std::vector<std::vector<std::vector<uint8_t>>> image_;
  uint64_t expectedDrops_ = 0;
};

TEST_F(WholeJob, EveryDotIsPrintedOnceAndTheSwathsArriveInOrder) {
  ASSERT_TRUE(JobStart(job()));
  ASSERT_TRUE(Feed());
  EXPECT_EQ(job().passNumber, 0u) << "1000 lines are less than a round of 3990";
  ASSERT_TRUE(FlushLastSwaths(job()));
  EXPECT_EQ(job().passNumber, 30u);
  EXPECT_TRUE(PassBuffersEmpty()) << "the flush leaves no pixel behind";
  ASSERT_TRUE(JobEnd(job()));

  const std::vector<SentSwath> sent = link_.Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(DropsIn(sent), expectedDrops_);
  uint32_t fed = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    Swath view{};
    std::copy(sent[i].header.begin(), sent[i].header.end(), view.header);
    EXPECT_EQ(SwathNumberOf(view), i + 1);
    EXPECT_EQ(sent[i].dataLength % 320, 0u);
    if (sent[i].dataLength > 0) {
      EXPECT_EQ(SwathAdvanceSteps(view), job().stepMotorSteps);
      EXPECT_EQ(SwathAdvanceLines(view), 399);
      EXPECT_GE(SwathLinesFed(view), fed);
      fed = SwathLinesFed(view);
    } else {
      EXPECT_EQ(SwathAdvanceSteps(view) % job().stepMotorSteps, 0u) << "whole empty passes";
    }
  }
  EXPECT_LE(fed, kLines + 600u) << "capped at one copy and its gap";
  EXPECT_EQ(job().printedLines.load(), kLines);
  link_.LinkStop(job());
}

TEST_F(WholeJob, WithBothHeadsEveryDotIsPrintedOnce) {
  // Head B prints white a layer delay behind the colours, shifted by its vertical offset.
  std::array<uint8_t, kTestParameterBytes> block = MakeTestParameterBlock();
  block[90] = 0x30;
  block[45] = 20;  // head B vertical offset at 600 dpi
  link_.SetParameterBlock(block);
  ASSERT_TRUE(JobStart(job()));
  ASSERT_EQ(job().doubleHead, 1);
  ASSERT_EQ(job().layerDelayLines, 1559);
  ASSERT_TRUE(Feed());
  ASSERT_TRUE(FlushLastSwaths(job()));
  EXPECT_TRUE(PassBuffersEmpty());
  ASSERT_TRUE(JobEnd(job()));
  EXPECT_EQ(DropsIn(link_.Sent()), expectedDrops_);
  link_.LinkStop(job());
}

TEST_F(WholeJob, TheSwathLimitEndsWhatIsQueued) {
  job().swathLimit = 2;
  ASSERT_TRUE(JobStart(job()));
  ASSERT_TRUE(Feed());
  ASSERT_TRUE(FlushLastSwaths(job()));
  EXPECT_EQ(job().passNumber, 30u);
  ASSERT_TRUE(JobEnd(job()));

  const std::vector<SentSwath> sent = link_.Sent();
  EXPECT_EQ(job().swathNumber.load(), 2u);
  ASSERT_LE(sent.size(), 2u);
  EXPECT_FALSE(LogHas("Create Swath3"));
  EXPECT_LT(DropsIn(sent), expectedDrops_);
  link_.LinkStop(job());
}

TEST_F(WholeJob, AStopWhileTheRingIsFullEndsTheLineLoop) {
  job().imageLines = 50 * kLines;  // the image repeated, as copies are
  link_.Hold(true);                // the printer takes nothing
  ASSERT_TRUE(JobStart(job()));
  std::thread stopper([&] {
    while (job().queueCount.load() < kSwathSlots) std::this_thread::yield();
    job().hostCancel = 1;
  });
  bool fed = true;
  for (int copy = 0; copy < 50 && fed; ++copy) fed = Feed();
  stopper.join();
  EXPECT_FALSE(fed) << "LineIntake reports the stop";
  EXPECT_LT(job().lineNumber, job().imageLines);
  EXPECT_TRUE(LogHas("Get Pc buffer... bur quit!"));
  EXPECT_TRUE(link_.Sent().empty());

  link_.Hold(false);
  job().printerCancel = 1;  // the printer confirms the cancel
  EXPECT_TRUE(JobEnd(job()));
  EXPECT_EQ(job().buffersAllocated.load(), 0);
  link_.LinkStop(job());
}

}  // namespace
}  // namespace velmora::testing
