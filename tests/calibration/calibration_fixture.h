// The virtual printer in process behind the real transmit thread, transport and parameter
// channel; a virtual clock, a scripted user interface and a private home. Calibration prints run
// on the test's thread as they run on the GUI thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "pipeline/job_link.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"
#include "vprinter/virtual_printer.h"

namespace velmora::calibration_test {

class CalibrationFixture : public ::testing::Test {
 protected:
  CalibrationFixture()
      : home_("velmora-calibration"),
        lcAll_("LC_ALL", "C"),
        scopedClock_(clock_),
        backend_(printer_),
        scopedBackend_(backend_),
        scopedChannel_(channel_) {
    SetActiveLink(&link_);
  }
  ~CalibrationFixture() override { SetActiveLink(nullptr); }

  PrintJob& job() { return CurrentJob(); }
  PrinterParameters& block() { return CurrentParameters(); }

  // Changes the printer's committed parameter block.
  template <typename Edit>
  void EditPrinterBlock(Edit edit) {
    vprinter::ParameterBlock raw = printer_.Parameters();
    PrinterParameters p{};
    std::copy(raw.begin(), raw.end(), p.raw);
    edit(p);
    std::copy(std::begin(p.raw), std::end(p.raw), raw.begin());
    printer_.SetParameters(raw);
  }

  // The page of the printer's latest closed job; fails the test when there is none.
  std::shared_ptr<const HeadDataDecoder> LastPage() {
    const auto reports = printer_.Reports();
    if (reports.empty()) {
      ADD_FAILURE() << "the printer has no closed job";
      return nullptr;
    }
    auto page = printer_.Page(reports.back().jobNumber);
    if (!page) ADD_FAILURE() << "no page was rebuilt for job " << reports.back().jobNumber;
    return page;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  std::string Violations() const {
    std::string text;
    for (const auto& v : printer_.Violations()) text += v.kind + ": " + v.detail + "\n";
    return text;
  }

  testing::TempHome home_;
  testing::ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  // Only the latest page is kept: the pages of wide patterns are large.
  static vprinter::VirtualPrinterConfig PrinterConfig() {
    vprinter::VirtualPrinterConfig config;
    config.keptPages = 1;
    return config;
  }
  vprinter::VirtualPrinter printer_{PrinterConfig()};
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  UsbParamChannel channel_{CurrentJob()};
  ScopedParamChannel scopedChannel_;
  TransmitLink link_;
};

}  // namespace velmora::calibration_test
