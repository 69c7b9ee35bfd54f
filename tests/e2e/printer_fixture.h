// The host set-up of HostFixture with the virtual printer: every job goes through the framed
// transport and the command protocol to the printer, which checks what it receives and rebuilds
// the page. PrinterFixture reaches it through the in-process USB backend; other fixtures put
// another way to the same printer in its place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "link/inprocess_device.h"
#include "link/usb_device.h"
#include "vprinter/virtual_printer.h"

namespace velmora::e2e {

class VirtualPrinterFixture : public HostFixture {
 protected:
  // The printer's report of its latest job; fails the test when it has none.
  vprinter::JobReport LastReport() {
    const std::vector<vprinter::JobReport> reports = printer_.Reports();
    if (reports.empty()) {
      ADD_FAILURE() << "the printer has no job";
      return {};
    }
    return reports.back();
  }

  static std::string Describe(const std::vector<vprinter::Violation>& violations) {
    std::string text;
    for (const auto& v : violations) text += v.kind + ": " + v.detail + "\n";
    return text;
  }

  // The report lists every swath the host queued exactly once, numbered 1, 2, ... in order.
  void ExpectEverySwathOnceInOrder(const vprinter::JobReport& report) {
    ASSERT_GT(job().swathNumber.load(), 0u);
    EXPECT_EQ(report.swaths.size(), job().swathNumber.load());
    for (size_t i = 0; i < report.swaths.size(); ++i) {
      EXPECT_EQ(report.swaths[i].number, i + 1) << "swath " << i << " of the report";
    }
    EXPECT_EQ(report.totals.swathsPrinted, report.swaths.size());
  }

  // The page the printer rebuilt for its latest job equals the source planes, every drop of the
  // head data found its place and no pixel was inked by two swaths.
  void ExpectPageEqualsSource() {
    const std::shared_ptr<const HeadDataDecoder> rebuilt = printer_.Page(LastReport().jobNumber);
    ASSERT_NE(rebuilt, nullptr) << "the printer kept no page of its latest job";
    const DecodeStats& stats = rebuilt->Stats();
    EXPECT_EQ(stats.undecodedSwaths, 0u);
    EXPECT_EQ(stats.badHeaders, 0u);
    EXPECT_EQ(stats.invalidCodes, 0u);
    EXPECT_EQ(stats.dropsWithoutInk, 0u);
    EXPECT_EQ(stats.dropsOutsideRow, 0u);
    for (int plane = 0; plane < kDecodedPlanes; ++plane) {
      EXPECT_EQ(stats.overprintedPixels[plane], 0u)
          << "pixels of plane " << plane << " inked by two swaths";
    }
    const std::vector<std::string> mismatches = ComparePage(rebuilt->Page(), planes_, Layout());
    EXPECT_TRUE(mismatches.empty()) << [&] {
      std::string all;
      for (const auto& m : mismatches) all += m + "\n";
      return all;
    }();
  }

  // A whole job that must succeed: the file printed, the job ended normally, every swath once and
  // in order, no protocol violation, no message box, the page equal to the source.
  void ExpectCleanJob(uint32_t result) {
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(job().errorCode.load(), 0) << JobLog();
    EXPECT_EQ(job().buffersAllocated.load(), 0);
    EXPECT_GT(job().linesTaken.load(), 0u);
    const vprinter::JobReport report = LastReport();
    EXPECT_EQ(report.outcome, vprinter::JobOutcome::Ended);
    EXPECT_TRUE(report.violations.empty()) << Describe(report.violations);
    ExpectEverySwathOnceInOrder(report);
    ExpectPageEqualsSource();
  }

  vprinter::VirtualPrinter printer_;
};

class PrinterFixture : public VirtualPrinterFixture {
 protected:
  PrinterFixture() : backend_(printer_), scopedBackend_(backend_) {}

  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
};

}  // namespace velmora::e2e
