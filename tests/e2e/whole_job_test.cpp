// Whole print jobs in one process: a print file made by the rasterizer goes through the job
// options, the dispatcher, the reader of its RIP, the pass and swath building, the transmit
// thread, the framed USB transport and the in-process backend to the virtual printer, which
// rebuilds the page.
#include <gtest/gtest.h>

#include "e2e/printer_fixture.h"

namespace velmora::e2e {
namespace {

struct RipCase {
  const char* name;
  RipKind kind;
  uint16_t xResolution;
  uint16_t yResolution;
  const char* copies;
};

const RipCase kRipCases[] = {
    {"Wasatch", RipKind::Wasatch, 360, 1800, "1"},
    {"PhotoPrint", RipKind::PhotoPrint, 300, 1200, "1"},
    {"AicolorTwoCopies", RipKind::Aicolor, 450, 600, "2"},
    {"Parvex", RipKind::Parvex, 270, 1200, "1"},
    {"PhotoPrintThreeCopies", RipKind::PhotoPrint, 360, 600, "3"},
};

void PrintTo(const RipCase& c, std::ostream* os) {
  *os << c.name;
}

class WholeJob : public PrinterFixture, public ::testing::WithParamInterface<RipCase> {};

TEST_P(WholeJob, ThePrinterRebuildsTheImage) {
  const RipCase& c = GetParam();
  const std::string path = MakeFile(c.kind, c.xResolution, c.yResolution);
  ExpectCleanJob(PrintFile(path, c.kind, c.copies));

  const vprinter::JobReport report = LastReport();
  EXPECT_EQ(report.xResolution, c.xResolution);
  EXPECT_EQ(report.yResolution, c.yResolution);
  EXPECT_EQ(report.imageLines, job().imageLines);
  EXPECT_TRUE(report.duplicates.empty());
  EXPECT_TRUE(report.refused.empty());
  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
  EXPECT_EQ(ui_.MessageCount(), 0u);
  // The printer's progress came back to the host.
  EXPECT_GT(job().printedLines.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryRip, WholeJob, ::testing::ValuesIn(kRipCases),
                         [](const ::testing::TestParamInfo<RipCase>& p) {
                           return std::string(p.param.name);
                         });

// A machine with heads A and B in two layers: head B prints the white plane under the colours,
// offset across and along the paper.
TEST_F(PrinterFixture, TwoHeadsPrintTheWhitePlaneToo) {
  vprinter::ParameterBlock block = printer_.Parameters();
  block[90] = 0x30;  // heads A and B
  block[91] = 0x01;  // two heads
  block[45] = 7;     // head B vertical offset at 600 dpi, lines
  block[52] = 5;     // head B offset of forward passes at 360 dpi, pixels
  block[61] = 9;     // head B offset of reverse passes at 360 dpi, pixels
  printer_.SetParameters(block);
  const std::string path =
      MakeFile(RipKind::PhotoPrint, 360, 600, kChartHeight, /*whiteFromAlpha=*/true);
  ExpectCleanJob(PrintFile(path, RipKind::PhotoPrint));
  EXPECT_EQ(job().doubleHead, 1);
  const auto rebuilt = printer_.Page(LastReport().jobNumber);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_GT(rebuilt->Stats().drops[4], 0u) << "the white plane was printed";
}

TEST_F(PrinterFixture, JobsFollowEachOtherOnOnePrinter) {
  const std::string photo = MakeFile(RipKind::PhotoPrint);
  ExpectCleanJob(PrintFile(photo, RipKind::PhotoPrint));
  const std::string wasatch = MakeFile(RipKind::Wasatch, 300, 1200);
  ExpectCleanJob(PrintFile(wasatch, RipKind::Wasatch));
  const std::vector<vprinter::JobReport> reports = printer_.Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].jobNumber + 1, reports[1].jobNumber);
  EXPECT_EQ(reports[1].yResolution, 1200);
  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
}

}  // namespace
}  // namespace velmora::e2e
