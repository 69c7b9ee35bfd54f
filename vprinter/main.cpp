// velmora-vprinter: the virtual printer on a socket, for velmoratool's sim: device backends.
//
//   velmora-vprinter --listen unix:PATH|tcp:127.0.0.1:PORT [--params FILE.DAT] [--out DIR]
//                    [--realtime] [--no-page] [fault options] [machine options]
//
// Prints "velmora-vprinter: listening on ADDRESS" once it accepts connections; SIGINT or SIGTERM
// end it after the job in progress (if any) has been written out as abandoned.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/default_parameters.h"
#include "vprinter/fault_plan.h"
#include "vprinter/mechanics.h"
#include "vprinter/sim_server.h"
#include "vprinter/virtual_printer.h"

namespace {

// A signal handler gets no context argument, so it reaches the server through this pointer. It is
// null except while main has the server listening, and the handler then does nothing.
velmora::vprinter::SimServer* gServer = nullptr;

void OnSignal(int) {
  if (gServer != nullptr) gServer->Stop();
}

void Usage(FILE* out) {
  std::fprintf(
      out,
      "usage: velmora-vprinter --listen unix:PATH|tcp:127.0.0.1:PORT [--params FILE.DAT]\n"
      "                        [--out DIR] [--realtime] [--no-page] [fault options]\n"
      "                        [machine options]\n"
      "  --listen ADDRESS         where to accept the host (loopback TCP only; port 0 picks one)\n"
      "  --params FILE.DAT        the parameter block to start with (252 raw bytes)\n"
      "  --out DIR                write job-NNN.json, job-NNN.png and parameters.dat there; each\n"
      "                           page is written while it is printed, and the program ends\n"
      "                           with 1 when a page or report could not be written\n"
      "  --realtime               take as long as the carriage would for every pass\n"
      "  --no-page                do not rebuild the page (no job-NNN.png); swaths are still\n"
      "                           checked and reported\n"
      "fault options:\n%s%s",
      velmora::vprinter::FaultOptionsHelp(), velmora::vprinter::MechanicsOptionsHelp());
}

}  // namespace

// Returns 2 for a mistake on the command line, 1 when the address cannot be opened or some output
// was not written, and 0 otherwise. Options are applied in the order given, so a repeated --listen
// or --out keeps its last value.
int main(int argc, char** argv) {
  using namespace velmora::vprinter;
  VirtualPrinterConfig config;
  std::string listen;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (!arg.starts_with("--")) {
      std::fprintf(stderr, "velmora-vprinter: unexpected argument %s\n", argv[i]);
      Usage(stderr);
      return 2;
    }
    std::string name(arg.substr(2));
    std::string value;
    // Both "--out=DIR" and "--out DIR" work. Only the first '=' splits, so "--out=a=b" gives the
    // value "a=b". The value is copied before the name is cut short, since both come from the same
    // string.
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (name != "realtime" && name != "no-page" && !FaultOptionIsFlag(name)) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "velmora-vprinter: --%s needs a value\n", name.c_str());
        return 2;
      }
      // The next argument is taken whatever it starts with, which lets "--head-skew -0.5" pass a
      // negative number.
      value = argv[++i];
    }
    std::string why;
    if (name == "listen") {
      listen = value;
    } else if (name == "params") {
      if (!LoadParameterFile(value, config.parameters, &why)) {
        std::fprintf(stderr, "velmora-vprinter: %s\n", why.c_str());
        return 2;
      }
    } else if (name == "out") {
      config.outputDir = value;
      config.streamPage = true;  // pages go to their files as they are printed
    } else if (name == "realtime") {
      config.realtime = true;
    } else if (name == "no-page") {
      config.rebuildPage = false;
    } else if (IsMechanicsOption(name)) {
      if (!ApplyMechanicsOption(name, value, config.mechanics, &why)) {
        std::fprintf(stderr, "velmora-vprinter: %s\n", why.c_str());
        return 2;
      }
    } else if (!ApplyFaultOption(name, value, config.faults, &why)) {
      // Each name not matched by a branch above ends in ApplyFaultOption, so an option of another
      // kind needs its own branch ahead of it.
      std::fprintf(stderr, "velmora-vprinter: %s\n", why.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Checked after the loop because --listen may stand anywhere; "--listen=" with nothing behind it
  // is caught here too.
  if (listen.empty()) {
    std::fprintf(stderr, "velmora-vprinter: --listen is required\n");
    Usage(stderr);
    return 2;
  }

  // Declared before the server, and so destroyed after it, because the server is built on this
  // printer.
  VirtualPrinter printer(config);
  SimServer server(printer);
  std::string why;
  if (!server.Listen(listen, &why)) {
    std::fprintf(stderr, "velmora-vprinter: cannot listen on %s: %s\n", listen.c_str(),
                 why.c_str());
    return 1;
  }
  // Set before the handlers are installed, so that the first signal they catch already finds the
  // server.
  gServer = &server;
  // The braces zero sa_flags. SA_RESTART is therefore off, and a blocking call that a signal
  // interrupts can return with EINTR instead of being resumed.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection the host has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  std::printf("velmora-vprinter: listening on %s\n", server.Address().c_str());
  // Stdout is normally fully buffered when it is a pipe, so without the flush a program waiting
  // for this line might not see it while the server runs.
  std::fflush(stdout);
  server.Run();
  // From here on a further signal finds null and no longer calls Stop.
  gServer = nullptr;
  // Must come before the reports, violations and failures are read, as closing a job still in
  // progress can add to them.
  printer.Shutdown();
  const auto violations = printer.Violations();
  std::printf("velmora-vprinter: stopped; %zu job(s), %zu protocol violation(s)\n",
              printer.Reports().size(), violations.size());
  // Violations inside a job are in its report; the others are listed here.
  for (const Violation& v : printer.ViolationsOutsideJobs()) {
    std::printf("velmora-vprinter: outside a job: %s: %s\n", v.kind.c_str(), v.detail.c_str());
  }
  // The page and the report are what the program is for: say once when they were not written.
  const std::vector<std::string> failures = printer.OutputFailures();
  for (const std::string& failure : failures) {
    std::fprintf(stderr, "velmora-vprinter: not written: %s\n", failure.c_str());
  }
  return failures.empty() ? 0 : 1;
}
