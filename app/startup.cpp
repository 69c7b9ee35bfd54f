/*
 * Turns the command line into a device address, then runs the main window around the shared job
 * record. RunVelmoraTool sets the address first, resets the record, and installs the parameter
 * channel and transmit link before it reads the printer's parameters. The dialog exists only if
 * that read succeeds, and its threads are joined before the device closes.
 */
#include "app/startup.h"

#include <cstring>
#include <string_view>

#include "app/main_window.h"
#include "link/command_packet.h"
#include "link/transmit.h"
#include "link/usb_device.h"
#include "link/usb_transport.h"
#include "params/param_channel.h"
#include "params/param_messages.h"
#include "params/printer_parameters.h"
#include "pipeline/job_link.h"
#include "ui/ui_services.h"

namespace velmora {

bool ParseStartupArgs(int argc, const char* const* argv, StartupArgs& out, std::string& error) {
  out = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--device") {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = "--device needs a device address";
        return false;
      }
      // The increment consumes the address, so the loop does not parse it as an argument: for
      // `--device usb`, i goes from 1 to 2.
      out.device = argv[++i];
    } else if (arg.starts_with("--device=")) {
      out.device = arg.substr(std::strlen("--device="));
    } else {
      error = "unknown argument '" + std::string(arg) + "'";
      return false;
    }
  }
  std::string why;
  // An empty address, which `--device=` also gives, skips this check and later leaves the default
  // in place.
  if (!out.device.empty() && !ValidDeviceAddress(out.device, &why)) {
    error = "--device " + out.device + ": " + why;
    return false;
  }
  return true;
}

const char* StartupUsage() {
  return "usage: velmoratool [--device DEVICE]\n"
         "DEVICE: usb (default), sim:unix:PATH or sim:tcp:127.0.0.1:PORT; VELMORA_DEVICE sets the "
         "default.\n";
}

int RunVelmoraTool(WindowSystem& windows, const StartupArgs& args,
                   const std::function<void(MainDialog&)>& prepare) {
  if (!args.device.empty()) SetDeviceAddress(args.device);
  JobRequest& request = GetJobRequest();
  // Clears by raw bytes, so JobRequest has to stay a trivially copyable type.
  std::memset(&request, 0, sizeof request);
  PrintJob& job = CurrentJob();
  ClosePrinterDevice(job);
  ClearJob(job);
  SetUsbIds(job);

  // The window's parameter editors talk to the printer directly; its jobs through the transmit
  // thread.
  UsbParamChannel channel(CurrentJob());
  // Declared after the channel, so it is destroyed while the channel still exists.
  ScopedParamChannel scopedChannel(channel);
  TransmitLink link;
  SetActiveLink(&link);

  int result = 1;
  if (!ReadParameters(CurrentParameters(), job)) {
    ui::Ui().ShowMessage({nullptr, ParamMessageText(ParamMessage::SnapFail), "TIP", ui::Buttons::Ok,
                          ui::Icon::Information});
  } else {
    MainDialog dialog(true, job, CurrentParameters());
    InstallMainWindowHooks(dialog.hooks);
    if (prepare) prepare(dialog);
    windows.ShowModeless(dialog);
    result = windows.Run();
    // A window closed while a job ran waits here for the job thread.
    dialog.JoinJobThread();
    dialog.JoinTranslationThread();
    dialog.JoinPreview();
  }
  // The dialog has left its block by now, so its threads have ended. The link is a local, so it is
  // unregistered before it goes out of scope.
  ClosePrinterDevice(job);
  SetActiveLink(nullptr);
  return result;
}

}  // namespace velmora
