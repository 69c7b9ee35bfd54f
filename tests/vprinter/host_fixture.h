// The program's own link code talking to the virtual printer through the in-process backend: a
// temporary home with an open job log, a virtual clock, a scripted user interface and a fresh
// job record.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"
#include "vprinter/virtual_printer.h"

namespace velmora::vprinter::test {

// The temporary VELMORA_HOME of a virtual-printer test.
class ScopedHome : public velmora::testing::TempHome {
 public:
  ScopedHome() : TempHome("velmora-vprinter") {}
};

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(VirtualPrinterConfig config = {})
      : clock_(20),
        scopedClock_(clock_),
        printer_(std::make_unique<VirtualPrinter>(std::move(config))),
        backend_(*printer_),
        scopedBackend_(backend_),
        job_(std::make_unique<PrintJob>()),
        channel_(*job_),
        scopedChannel_(channel_) {
    ClearJob(*job_);
    std::memset(GetPrinterParameters()->raw, 0, kParameterBlockBytes);
  }

  void SetUp() override {
    ASSERT_EQ(OpenJobLog(*job_), 0);
    SetUsbIds(*job_);
  }

  ~HostFixture() override { ClosePrinterDevice(*job_); }

  ScopedHome home_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  std::unique_ptr<VirtualPrinter> printer_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  std::unique_ptr<PrintJob> job_;
  UsbParamChannel channel_;
  ScopedParamChannel scopedChannel_;
};

}  // namespace velmora::vprinter::test
