// The commands of velmoractl. Each returns the process exit code: 0 done, 1 bad usage, 2 failed.
#pragma once

#include "app/velmoractl/cli_args.h"

namespace velmora::cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;

int RunPrintCommand(const CliArgs& args);
int RunParamsCommand(const CliArgs& args);
int RunWaveCommand(const CliArgs& args);
int RunDevicesCommand(const CliArgs& args);
int RunTestPrintCommand(const CliArgs& args);

}  // namespace velmora::cli
