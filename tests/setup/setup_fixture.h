// The engineer's windows against the virtual printer in process: the program's own parameter
// commands go through the USB transport to the printer's block, which a test reads back. Message
// boxes and modal dialogs are scripted; the interface is English unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/usb_transport.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "setup/save_review.h"
#include "setup/setup_windows.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/dialog.h"
#include "ui/scripted_dialog_host.h"
#include "ui/scripted_ui.h"
#include "vprinter/virtual_printer.h"

namespace velmora::setup_test {

using vprinter::ParameterBlock;

// A stand-in for the main window: the owner the windows are opened over.
inline constexpr ui::DialogTemplate kOwnerTemplate{129, "Velmora Tool", nullptr, {}};
class OwnerWindow final : public ui::Dialog {
 public:
  OwnerWindow() : ui::Dialog(kOwnerTemplate) {}
};

// A path to the printer that refuses every command (no printer connected).
class NoPrinter final : public ParamCommandChannel {
 public:
  bool SendParamCommand(uint8_t, uint8_t*, uint8_t*, size_t) override { return false; }
};

// A block whose set-up fields hold distinct values that an untouched set-up form saves back
// unchanged: the suction values agree with the cap height and time, the ink supply nibble is 0xF,
// one head of a one-head machine.
inline ParameterBlock ConsistentBlock() {
  ParameterBlock b = vprinter::DefaultParameterBlock();
  PrinterParameters p;
  std::memcpy(p.raw, b.data(), b.size());
  p.setCleanFlags(0x10);
  p.setPanelFlags(0x02);
  p.setSuctionLevel(6);
  p.setSuctionStandard(6);
  p.setSuctionCount(6);
  p.setSuctionLevel2(6);
  p.setSuctionTime(9);
  p.setSuctionTime2(9);
  p.setSuctionTime3(9);
  p.setSuctionTime4(9);
  p.setHeadConfig(0x10);      // Dx11, one head
  p.setHeadSelectByte(0x13);  // head A, low nibble 3 carried
  p.setSecondaryInkEnable(0xAF);
  p.setDeviceFlags(0x22);
  p.setPumpInterval(21);
  p.setSeparationDelay(22);
  p.setWipeDelay(23);
  p.setCleanArea(1234);
  p.setCleanSpitCount(24);
  p.setPrintSpitCount(25);
  p.setMoistureSpitCount(26);
  p.setHeadWidth(54);
  p.setHeadSpacing(27);
  p.setSecondaryInkSpeed(28);
  p.setSecondaryInkMaxTime(29);
  p.setWiperSpeed(30);
  p.setWiperDistance(31);
  p.setWiperDepth(32);
  p.setSuctionDepth(33);
  p.setStationTop(34);
  p.setWhiteInkRate(35);
  p.setDryingDelay(36);
  p.setJetStartPoint(300);
  p.setNozzleTestCount(37);
  p.setUnwindDelay(38);
  p.setTakeUpDelay(39);
  p.setSpitDelay(40);
  p.setIdleSpit(41);
  p.setUnwindForce(42);
  p.setMachineCode(0x12AB);
  p.setMainBoardSerial(42);
  std::memcpy(b.data(), p.raw, b.size());
  return b;
}

// The printer and the program's link to it, with scripted message boxes. Modal dialogs go to the
// host installed before (the Qt tests' window system).
class PrinterSetupFixture : public ::testing::Test {
 protected:
  PrinterSetupFixture()
      : home_("velmora-setup"),
        lcAll_("LC_ALL", "C"),
        clock_(20),
        scopedClock_(clock_),
        backend_(printer_),
        scopedBackend_(backend_),
        scopedChannel_(channel_) {
    ClearJob(CurrentJob());
    std::memset(CurrentParameters().raw, 0, kParameterBlockBytes);
    // The plain saves; the review has tests of its own.
    SetReviewChangesBeforeSave(false);
  }

  void SetUp() override {
    ASSERT_EQ(OpenJobLog(CurrentJob()), 0);
    SetUsbIds(CurrentJob());
  }

  ~PrinterSetupFixture() override {
    ClosePrinterDevice(CurrentJob());
    SetReviewChangesBeforeSave(true);
    SetWaveformDialogOpener(nullptr);
    SetConnectionReporter(nullptr);
  }

  // The printer starts with `block`, and the program reads it as the main window does before it
  // opens one of the windows.
  void StartWith(const ParameterBlock& block) {
    printer_.SetParameters(block);
    ASSERT_TRUE(ReadParameters(CurrentParameters(), CurrentJob()));
  }

  PrinterParameters& Held() { return CurrentParameters(); }

  // The printer's committed block as a PrinterParameters for its accessors.
  PrinterParameters Stored() const {
    const ParameterBlock b = printer_.Parameters();
    PrinterParameters p;
    std::memcpy(p.raw, b.data(), b.size());
    return p;
  }

  // Offsets at which the printer's block differs from `before`.
  std::vector<size_t> ChangedOffsets(const ParameterBlock& before) const {
    const ParameterBlock now = printer_.Parameters();
    std::vector<size_t> changed;
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] != before[i]) changed.push_back(i);
    }
    return changed;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  testing::TempHome home_;
  testing::ScopedEnv lcAll_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  vprinter::VirtualPrinter printer_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  UsbParamChannel channel_{CurrentJob()};
  ScopedParamChannel scopedChannel_;
  OwnerWindow mainWindow_;
};

// The same with modal dialogs driven by scripts.
class SetupFixture : public PrinterSetupFixture {
 protected:
  ui::ScriptedDialogHost host_;
};

}  // namespace velmora::setup_test
