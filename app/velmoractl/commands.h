// The commands of velmoractl. Each returns the process exit code of the table below.
#pragma once

#include "app/velmoractl/cli_args.h"

namespace velmora::cli {

// Exit codes (also in the usage text and the README).
constexpr int kExitOk = 0;           // done; for print: the printer printed the whole file
constexpr int kExitJobFailed = 1;    // the job or command failed, was cancelled or declined
constexpr int kExitUsage = 2;        // bad command line: nothing was sent
constexpr int kExitFileRefused = 3;  // a file was refused before anything was sent
constexpr int kExitNoPrinter = 4;    // no printer answered
constexpr int kExitInputEnded = 5;   // the print file ended before the job was complete

// The exit-code table of the usage text.
extern const char kExitCodeHelp[];
extern const char kExitCodeHelpChinese[];

int RunPrintCommand(const CliArgs& args);
int RunParamsCommand(const CliArgs& args);
int RunWaveCommand(const CliArgs& args);
int RunDevicesCommand(const CliArgs& args);
int RunTestPrintCommand(const CliArgs& args);

}  // namespace velmora::cli
