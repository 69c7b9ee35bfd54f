// The program's calibration prints run in process on a virtual printer with a chosen mechanical
// state, the way a test runs them: virtual time, message boxes answered by a script, logs and
// settings in a private folder that is removed afterwards.
//
// Threads: create, use and destroy a studio on one thread (it takes the roles of the GUI thread);
// the transmit thread of each print runs behind it. One studio per process at a time: it installs
// the process-wide clock, USB backend, parameter channel, link and user interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "pipeline/job_link.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"
#include "ui/scripted_ui.h"
#include "vprinter/head_data_decoder.h"
#include "vprinter/mechanics.h"
#include "vprinter/virtual_printer.h"

namespace velmora::pictures {

class PictureStudio {
 public:
  PictureStudio();
  ~PictureStudio();
  PictureStudio(const PictureStudio&) = delete;
  PictureStudio& operator=(const PictureStudio&) = delete;

  // Makes the printer a machine with heads A and B (head selection 0x30, two heads).
  void MakeTwoHeadMachine();
  // Runs `print` (one of the calibration prints, given the job and block it must use) on a
  // machine with `mechanics`, keeping `pixels` x `lines` of the page (0 = all). Returns the page
  // rebuilt from what the printer received, or nullptr with `why` set when the print failed or
  // raised a message box.
  std::shared_ptr<const HeadDataDecoder> Print(
      const vprinter::Mechanics& mechanics, uint32_t pixels, uint32_t lines,
      const std::function<bool(PrintJob&, PrinterParameters&)>& print, std::string* why);

 private:
  std::string home_;
  std::string oldHome_;
  bool hadHome_ = false;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_{clock_};
  ui::ScriptedUi ui_;
  vprinter::VirtualPrinter printer_;
  InProcessBackend backend_{printer_};
  ScopedUsbBackend scopedBackend_{backend_};
  UsbParamChannel channel_{CurrentJob()};
  ScopedParamChannel scopedChannel_{channel_};
  TransmitLink link_;
};

}  // namespace velmora::pictures
