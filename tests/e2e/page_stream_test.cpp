// The virtual printer writing its page while the job runs: the picture is the one drawn from the
// whole page at the end, the lines held in memory do not grow with the number of copies, and an
// output that cannot be written is reported instead of leaving empty files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/e2e_fixture.h"
#include "link/inprocess_device.h"
#include "link/usb_device.h"
#include "tools/rasterize/rasterize.h"
#include "vprinter/virtual_printer.h"

namespace velmora::e2e {
namespace {

class PageStream : public HostFixture {
 protected:
  // Prints `copies` of the tall chart on a printer writing to `outDir`; returns its report.
  vprinter::JobReport Print(const std::string& outDir, bool stream, const std::string& copies,
                            std::vector<std::string>* failures = nullptr) {
    vprinter::VirtualPrinterConfig config;
    config.outputDir = outDir;
    config.streamPage = stream;
    vprinter::VirtualPrinter printer(config);
    InProcessBackend backend(printer);
    ScopedUsbBackend installed(backend);
    const std::string path = MakeFile(RipKind::PhotoPrint, 360, 600, kTallChartHeight);
    EXPECT_EQ(PrintFile(path, RipKind::PhotoPrint, copies), 0u);
    EXPECT_EQ(job().errorCode.load(), 0) << JobLog();
    printer.Shutdown();
    if (stream) {
      EXPECT_EQ(printer.Page(1), nullptr) << "a streamed page is not kept";
    }
    if (failures != nullptr) *failures = printer.OutputFailures();
    const auto reports = printer.Reports();
    return reports.empty() ? vprinter::JobReport{} : reports.back();
  }

  static rasterize::Image Load(const std::string& path) {
    rasterize::Image image;
    std::string error;
    EXPECT_TRUE(rasterize::LoadPng(path, &image, &error)) << error;
    return image;
  }
};

TEST_F(PageStream, TheStreamedPictureIsTheWholePagePicture) {
  const vprinter::JobReport whole = Print(home_.Path() + "/whole", false, "3");
  const vprinter::JobReport streamed = Print(home_.Path() + "/streamed", true, "3");
  ASSERT_FALSE(streamed.pagePath.empty()) << streamed.pageError;
  EXPECT_EQ(streamed.pageError, "");
  EXPECT_EQ(streamed.pageLines, whole.pageLines);
  const rasterize::Image a = Load(whole.pagePath);
  const rasterize::Image b = Load(streamed.pagePath);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_TRUE(a.rgba == b.rgba) << "the pictures differ";
}

TEST_F(PageStream, LinesHeldDoNotGrowWithTheCopies) {
  const vprinter::JobReport one = Print(home_.Path() + "/one", true, "1");
  const vprinter::JobReport two = Print(home_.Path() + "/two", true, "2");
  const vprinter::JobReport five = Print(home_.Path() + "/five", true, "5");
  ASSERT_GT(one.pagePeakLinesHeld, 0u);
  EXPECT_GT(five.pageLines, 4 * one.pageLines);
  // One copy holds at most the lines one swath reaches (400 nozzles, passCount lines apart);
  // more copies add the gap between copies once, whatever their number.
  const uint32_t reach = 400u * job().passCount;
  EXPECT_LE(one.pagePeakLinesHeld, reach);
  EXPECT_LE(two.pagePeakLinesHeld, reach + job().copyGapLines + reach / 2);
  EXPECT_EQ(five.pagePeakLinesHeld, two.pagePeakLinesHeld);
  EXPECT_LT(five.pagePeakLinesHeld, five.pageLines / 3);
}

TEST_F(PageStream, AnOutputThatCannotBeWrittenIsReported) {
  // A folder below a file cannot be created.
  std::vector<std::string> failures;
  const std::string blocked = home_.Path() + "/file";
  std::ofstream(blocked) << "x";
  const vprinter::JobReport report = Print(blocked + "/out", true, "1", &failures);
  EXPECT_TRUE(report.pagePath.empty());
  EXPECT_NE(report.pageError, "");
  ASSERT_EQ(failures.size(), 2u);  // the page and the report
  EXPECT_NE(failures[0].find("job-001.png"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("job-001.json"), std::string::npos) << failures[1];
  EXPECT_FALSE(std::filesystem::exists(blocked + "/out"));
}

}  // namespace
}  // namespace velmora::e2e
