// Set-up of the calibration window tests: a temporary home (the local settings file lands
// there), English texts unless a test switches, a virtual clock, scripted message boxes and
// modal dialogs, the virtual printer in process behind the program's own parameter commands,
// and a recording calibration printer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_windows.h"
#include "calibration/wizard_prints.h"
#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "params/local_settings.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "recording_printer.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/dialog.h"
#include "ui/scripted_dialog_host.h"
#include "ui/scripted_ui.h"
#include "vprinter/virtual_printer.h"

namespace velmora::calibration::test {

using vprinter::ParameterBlock;

// The main window as far as the calibration windows see it: the owner of their pages.
inline constexpr ui::DialogTemplate kOwnerTemplate{129, "Velmora Tool", nullptr, {}};

class ScopedCalibrationPrinter {
 public:
  explicit ScopedCalibrationPrinter(CalibrationPrinter& printer) {
    SetCalibrationPrinter(&printer);
  }
  ~ScopedCalibrationPrinter() { SetCalibrationPrinter(nullptr); }
  ScopedCalibrationPrinter(const ScopedCalibrationPrinter&) = delete;
  ScopedCalibrationPrinter& operator=(const ScopedCalibrationPrinter&) = delete;
};

// A parameter channel that refuses every command (the printer does not answer).
class DeadChannel final : public ParamCommandChannel {
 public:
  bool SendParamCommand(uint8_t, uint8_t*, uint8_t*, size_t) override {
    ++commands;
    return false;
  }
  int commands = 0;
};

class CalibrationFixture : public ::testing::Test {
 protected:
  explicit CalibrationFixture(vprinter::VirtualPrinterConfig config = {})
      : home_("velmora-calibration-ui"),
        language_("LC_ALL", "C"),
        clock_(20),
        scopedClock_(clock_),
        printer_(std::make_unique<vprinter::VirtualPrinter>(std::move(config))),
        backend_(*printer_),
        scopedBackend_(backend_),
        scopedChannel_(channel_),
        scopedPrinter_(recorder_),
        owner_(kOwnerTemplate) {
    ClearJob(CurrentJob());
    std::memset(CurrentParameters().raw, 0, kParameterBlockBytes);
  }

  void SetUp() override {
    ASSERT_EQ(OpenJobLog(CurrentJob()), 0);
    SetUsbIds(CurrentJob());
  }

  ~CalibrationFixture() override { ClosePrinterDevice(CurrentJob()); }

  // The default block of the virtual printer: one head (A) only.
  static ParameterBlock OneHeadBlock() { return vprinter::DefaultParameterBlock(); }
  // Heads A and B as two heads.
  static ParameterBlock TwoHeadBlock() {
    ParameterBlock block = vprinter::DefaultParameterBlock();
    block[90] = static_cast<uint8_t>((block[90] & 0x0F) | 0x30);
    block[91] = static_cast<uint8_t>((block[91] & 0xF0) | 0x01);
    return block;
  }

  // The printer holds `block`; the block is read as the main window does before opening a
  // calibration window.
  void StartWith(const ParameterBlock& block) {
    printer_->SetParameters(block);
    ASSERT_TRUE(ReadParameters(CurrentParameters(), CurrentJob()));
  }

  // The printer's committed block.
  ParameterBlock Stored() const { return printer_->Parameters(); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  // Public, so that the helpers of the tests reach them.
 public:
  testing::TempHome home_;
  testing::ScopedEnv language_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  ui::ScriptedDialogHost host_;
  std::unique_ptr<vprinter::VirtualPrinter> printer_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  UsbParamChannel channel_{CurrentJob()};
  ScopedParamChannel scopedChannel_;
  RecordingPrinter recorder_;
  ScopedCalibrationPrinter scopedPrinter_;
  ui::Dialog owner_;
};

}  // namespace velmora::calibration::test
