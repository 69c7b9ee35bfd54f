// The printer with and without the page rebuild: the same swaths are checked, answered and
// reported either way; only the rebuilt page and its picture depend on the option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "vprinter/host_frames.h"

namespace velmora::vprinter::test {
namespace {

// 300 dpi with dot clock 1/2: swath span 320 units, rows of 10 bytes.
constexpr uint32_t kDataBytes = (320 + 2 * 10 + 128) * 3200;

class PageRebuildOption : public ::testing::TestWithParam<bool> {
 protected:
  PageRebuildOption() : scopedClock_(clock_) {
    std::string path = (std::filesystem::temp_directory_path() / "velmora-nopage-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = path;
  }
  ~PageRebuildOption() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Swath `number` with `bytes` of data, every byte `fill` (0: a paper advance); its reply status.
  uint16_t Swath(HandHost& host, uint32_t number, uint32_t bytes, uint8_t fill, uint8_t direction) {
    if (bytes > 0 && !host.Exchange(BufferQueryPacket(bytes))) return 0;
    if (!host.Command(SwathPacket(number, bytes, direction))) return 0;
    if (bytes > 0 && !host.Data(std::vector<uint8_t>(bytes, fill))) return 0;
    auto reply = host.Reply();
    return reply ? Get16(*reply, 2) : 0;
  }

  platform::VirtualClock clock_{0};
  platform::ScopedClock scopedClock_;
  std::filesystem::path dir_;
};

TEST_P(PageRebuildOption, SwathsAreCheckedAndReportedTheSameWithOrWithoutThePage) {
  const bool rebuild = GetParam();
  VirtualPrinterConfig config;
  config.outputDir = dir_.string();
  config.rebuildPage = rebuild;
  VirtualPrinter printer(config);
  HandHost host(printer);

  ASSERT_TRUE(host.Exchange(JobCreatePacket(300, 600, 4000, 4000)));
  ASSERT_TRUE(host.Exchange(JobStartPacket300(4000, 4000)));
  EXPECT_EQ(Swath(host, 1, kDataBytes, 0x01, 0), 1);  // small drops on every first row
  EXPECT_EQ(Swath(host, 3, kDataBytes, 0x30, 1), 1);  // a number skipped: a violation
  EXPECT_EQ(Swath(host, 4, 0, 0, 0), 1);              // a paper advance
  EXPECT_EQ(Swath(host, 5, 6400 + 100, 0x03, 0), 1);  // not a multiple of 320: a violation
  ASSERT_TRUE(host.Exchange(Packet64(5)));

  const auto reports = printer.Reports();
  ASSERT_EQ(reports.size(), 1u);
  const JobReport& r = reports[0];
  ASSERT_EQ(r.swaths.size(), 4u);
  EXPECT_EQ(r.swaths[1].number, 3u);
  EXPECT_EQ(r.swaths[1].direction, 1);
  EXPECT_EQ(r.swaths[3].dataBytes, 6500u);
  EXPECT_EQ(r.totals.swathsPrinted, 4u);
  EXPECT_EQ(r.totals.dataSwaths, 3u);
  EXPECT_EQ(r.totals.emptySwaths, 1u);
  EXPECT_EQ(r.totals.dataBytes, 2u * kDataBytes + 6500u);
  EXPECT_EQ(r.totals.printedLines, 4u * 399u);
  EXPECT_EQ(CountKind(r.violations, "swath-number-gap"), 1u);
  EXPECT_EQ(CountKind(r.violations, "swath-data-length"), 1u);
  EXPECT_EQ(r.violations.size(), 2u);
  ASSERT_FALSE(r.reportPath.empty());
  EXPECT_TRUE(std::filesystem::exists(r.reportPath));

  if (rebuild) {
    ASSERT_FALSE(r.pagePath.empty());
    EXPECT_TRUE(std::filesystem::exists(r.pagePath));
    auto page = printer.Page(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Stats().dataSwaths, 3u);
    EXPECT_EQ(page->Stats().undecodedSwaths, 1u);  // the odd length fits no row width
    EXPECT_GT(r.pageLines, 0u);
    EXPECT_GT(r.drops[0] + r.drops[1] + r.drops[2] + r.drops[3], 0u);
  } else {
    EXPECT_TRUE(r.pagePath.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "job-001.png"));
    EXPECT_EQ(printer.Page(1), nullptr);
    EXPECT_EQ(r.pageLines, 0u);
    for (int plane = 0; plane < kDecodedPlanes; ++plane) EXPECT_EQ(r.drops[plane], 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Rebuild, PageRebuildOption, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithPage" : "WithoutPage"; });

}  // namespace
}  // namespace velmora::vprinter::test
