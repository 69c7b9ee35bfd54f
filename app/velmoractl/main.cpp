// velmoractl: the command-line front end of Velmora Tool.
#include <cstdio>
#include <string>

#include "app/velmoractl/cli_text.h"
#include "app/velmoractl/cli_ui.h"
#include "app/velmoractl/commands.h"
#include "link/usb_device.h"

namespace velmora::cli {

// The extern declaration in commands.h gives this constant external linkage, which a const at
// namespace scope would otherwise lack. The numbers are typed by hand, so a change to a kExit
// constant has to be made here and in the Chinese table too.
const char kExitCodeHelp[] =
    "exit codes:\n"
    "  0  done; for print: the printer printed the whole file\n"
    "  1  the job or command failed, was cancelled, or a question was answered no\n"
    "  2  bad command line; nothing was sent\n"
    "  3  a file was refused before anything was sent (missing, unreadable, not of the kind)\n"
    "  4  no printer answered\n"
    "  5  the print file ended before the job was complete\n";
const char kExitCodeHelpChinese[] =
    "退出码:\n"
    "  0  完成; print: 打印机打印了整个文件\n"
    "  1  作业或命令失败、被取消, 或问题被回答为否\n"
    "  2  命令行错误; 未发送任何内容\n"
    "  3  发送前拒绝了文件 (不存在、无法读取、类型不符)\n"
    "  4  打印机没有应答\n"
    "  5  打印文件在作业完成前结束\n";

}  // namespace velmora::cli

namespace {

// The limits are plain text, not built from the constants the commands check against: 65535 copies
// and 1000000 mm are tested in the print command, tables 0..31 in the params command. A changed
// limit must be changed here as well.
const char kUsage[] =
    "usage: velmoractl [--device DEVICE] [--yes|--no] COMMAND ...\n"
    "  print FILE --rip wasatch|photoprint|aicolor|parvex [--copies N | --length MM]\n"
    "        [--seamless] [--vent-holes AREA,WIDTH,LENGTH,SHRINK]\n"
    "  params show\n"
    "  params export FILE --table N\n"
    "  params import FILE --table N\n"
    "  wave load FILE\n"
    "  devices\n"
    "  test-print KIND [--rip RIP] [page values], KIND and its values:\n"
    "        nozzle-check, verticality [--head-a] [--head-b] [--rtl]\n"
    "        vertical-axis [--passes 2|3|4|6|8] [--step N] [--fine N]\n"
    "        bidir, bidir-two-head [--resolution R] [--value N] [--fine N]\n"
    "        head-gap-horizontal [--resolution R] [--forward N] [--reverse N]\n"
    "                            [--direction l2r|r2l]\n"
    "        head-gap-vertical [--passes P] [--value N]\n"
    "        comprehensive [--resolution R] [--passes P]\n"
    "        R: 0..3 or 270|300|360|450; a value not given is the printer's stored one\n"
    "DEVICE: usb (default), sim:unix:PATH or sim:tcp:127.0.0.1:PORT; VELMORA_DEVICE sets the "
    "default.\n"
    "N copies: 1..65535; MM: 1..1000000; table N: 0..31. Questions are answered by --yes or --no,\n"
    "else asked on a terminal, else answered no.\n";
// Shown in place of kUsage when Tr picks Chinese, so a new option needs a line in both texts.
// Option names and keywords stay in English because they are typed as they stand.
const char kUsageChinese[] =
    "用法: velmoractl [--device 设备] [--yes|--no] 命令 ...\n"
    "  print 文件 --rip wasatch|photoprint|aicolor|parvex [--copies 份数 | --length 毫米]\n"
    "        [--seamless] [--vent-holes 区域,宽,长,扩展]\n"
    "  params show\n"
    "  params export 文件 --table N\n"
    "  params import 文件 --table N\n"
    "  wave load 文件\n"
    "  devices\n"
    "  test-print 类型 [--rip RIP] [页面值], 类型及其值:\n"
    "        nozzle-check, verticality [--head-a] [--head-b] [--rtl]\n"
    "        vertical-axis [--passes 2|3|4|6|8] [--step N] [--fine N]\n"
    "        bidir, bidir-two-head [--resolution R] [--value N] [--fine N]\n"
    "        head-gap-horizontal [--resolution R] [--forward N] [--reverse N]\n"
    "                            [--direction l2r|r2l]\n"
    "        head-gap-vertical [--passes P] [--value N]\n"
    "        comprehensive [--resolution R] [--passes P]\n"
    "        R: 0..3 或 270|300|360|450; 未给出的值为打印机中保存的值\n"
    "设备: usb (默认), sim:unix:路径 或 sim:tcp:127.0.0.1:端口; VELMORA_DEVICE 设定默认值.\n"
    "份数: 1..65535; 毫米: 1..1000000; 参数表 N: 0..31. 问题由 --yes 或 --no 回答,\n"
    "否则在终端上询问, 否则回答否.\n";

// The stream is the caller's choice: --help was asked for and goes to stdout, while a bad command
// line goes to stderr and leaves stdout empty for a script that reads it.
void PrintUsage(FILE* to, bool withExitCodes) {
  using velmora::cli::Tr;
  std::fputs(Tr(kUsage, kUsageChinese), to);
  if (withExitCodes) {
    std::fputs(Tr(velmora::cli::kExitCodeHelp, velmora::cli::kExitCodeHelpChinese), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  using cli::Complain;
  using cli::Tr;
  cli::CliArgs args;
  std::string error;
  // Options that take a value come first, bare flags second. One pair of lists serves all
  // commands, so a new option of any command must be added here before its Run function can ask
  // for it.
  if (!cli::ParseArgs(argc, argv,
                      {"device", "rip", "copies", "length", "vent-holes", "table", "passes", "step",
                       "fine", "resolution", "value", "forward", "reverse", "direction"},
                      {"seamless", "yes", "no", "help", "head-a", "head-b", "rtl"}, args, error)) {
    Complain("%s", error.c_str());
    PrintUsage(stderr, false);
    return cli::kExitUsage;
  }
  // Tested before the command word and the other options, so --help works alone and also beside an
  // otherwise bad command line.
  if (args.Has("help")) {
    PrintUsage(stdout, true);
    return cli::kExitOk;
  }
  if (args.words.empty()) {
    PrintUsage(stderr, true);
    return cli::kExitUsage;
  }
  if (args.Has("yes") && args.Has("no")) {
    Complain("%s", Tr("--yes and --no exclude each other", "--yes 和 --no 不能同时使用"));
    return cli::kExitUsage;
  }
  // The address is set before any command runs, since the commands look up their device through
  // it. It is validated first: a bad one ends with kExitUsage and is never set.
  if (auto device = args.Value("device")) {
    std::string why;
    if (!ValidDeviceAddress(*device, &why)) {
      Complain("--device %s: %s", device->c_str(), why.c_str());
      return cli::kExitUsage;
    }
    SetDeviceAddress(*device);
  }

  // Three states: true for --yes, false for --no, and empty when neither was given, which leaves
  // the question to the terminal.
  std::optional<bool> answer;
  if (args.Has("yes")) answer = true;
  if (args.Has("no")) answer = false;
  // File choosers of the table commands return the FILE of the command line.
  std::optional<std::string> file;
  // Word 0 is the command, word 1 its subcommand and word 2 the FILE, as in "params export FILE".
  // With "print FILE" there are only two words and the value stays empty.
  if (args.words.size() >= 3) file = args.words[2];
  cli::CliUi ui(answer, file);
  // The same object is registered twice, once for the shared code that asks through the ui layer
  // and once for the commands that read its counters through TheCliUi.
  ui::SetUi(&ui);
  cli::SetCliUi(&ui);

  const std::string& command = args.words[0];
  int rc;
  if (command == "print") {
    rc = cli::RunPrintCommand(args);
  } else if (command == "params") {
    rc = cli::RunParamsCommand(args);
  } else if (command == "wave") {
    rc = cli::RunWaveCommand(args);
  } else if (command == "devices") {
    rc = cli::RunDevicesCommand(args);
  } else if (command == "test-print") {
    rc = cli::RunTestPrintCommand(args);
  } else {
    // Sets rc instead of returning, so that the two registrations below are still undone.
    Complain(Tr("unknown command '%s'", "未知命令 '%s'"), command.c_str());
    PrintUsage(stderr, false);
    rc = cli::kExitUsage;
  }
  // Both registrations point at a local object, so they are cleared before main returns and
  // destroys it.
  cli::SetCliUi(nullptr);
  ui::SetUi(nullptr);
  return rc;
}
