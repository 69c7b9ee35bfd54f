// The windows printing for real: without an installed calibration printer the pages print
// through the test-print driver and the wizard test images, on their print worker, into the
// virtual printer behind the real transmit thread.
#include <gtest/gtest.h>

#include "calibration/calibration_dialog.h"
#include "calibration/wizard_page.h"
#include "calibration_fixture.h"
#include "link/transmit.h"
#include "pipeline/job_link.h"
#include "resources/templates/calibration_dialog.h"
#include "resources/templates/wizard_ids.h"

namespace velmora::calibration::test {
namespace {

using namespace wizard_ids;

vprinter::VirtualPrinterConfig QuickPrinter() {
  vprinter::VirtualPrinterConfig config;
  config.rebuildPage = false;  // the pages are not read here
  return config;
}

class WizardPipeline : public CalibrationFixture {
 protected:
  WizardPipeline() : CalibrationFixture(QuickPrinter()) {
    SetCalibrationPrinter(nullptr);
    SetActiveLink(&link_);
  }
  ~WizardPipeline() override { SetActiveLink(nullptr); }

  TransmitLink link_;
};

TEST_F(WizardPipeline, PagesPrintIntoThePrinterFromTheirWorker) {
  StartWith(TwoHeadBlock());
  host_.Queue(153, [](ui::Dialog& d) {
    auto& page = static_cast<WizardPage&>(d);
    ASSERT_TRUE(page.Click(kPrint));
    page.WaitForPrint();
    EXPECT_TRUE(page.LastPrintResult());
    page.Click(kStep3);
  });
  host_.Queue(144, [](ui::Dialog& d) {
    auto& page = static_cast<WizardPage&>(d);
    ASSERT_TRUE(page.Choose(kPassList, 0));  // two passes, 600 dpi
    ASSERT_TRUE(page.Click(kPrint));
    page.WaitForPrint();
    EXPECT_TRUE(page.LastPrintResult());
    page.RequestClose();
  });
  OpenCalibrationWizard(owner_, 360, 1200);
  EXPECT_EQ(host_.Pending(), 0u);
  const auto reports = printer_->Reports();
  ASSERT_EQ(reports.size(), 2u) << "the nozzle check and the vertical axis print";
  EXPECT_EQ(reports[0].xResolution, 360) << "the nozzle check";
  EXPECT_EQ(reports[1].xResolution, 450) << "the vertical axis print";
  EXPECT_EQ(reports[1].yResolution, 600);
  for (const auto& report : reports) EXPECT_GT(report.swaths.size(), 0u);
  // (The nozzle check's own swath speed is the driver's business and not checked here.)
  EXPECT_TRUE(reports[1].violations.empty());
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(WizardPipeline, TheDialogsCodesAreRefusedAtJobCreate) {
  StartWith(OneHeadBlock());
  host_.Queue(131, [](ui::Dialog& d) {
    auto& dialog = static_cast<CalibrationDialog&>(d);
    ASSERT_TRUE(dialog.Click(calibration_dialog_ids::kNozzleDots));
    dialog.WaitForPrint();
    dialog.Click(calibration_dialog_ids::kBack);
  });
  OpenCalibrationDialog(owner_);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Pixel Y Fail"});
  EXPECT_TRUE(printer_->Violations().empty());
}

}  // namespace
}  // namespace velmora::calibration::test
