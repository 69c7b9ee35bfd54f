// velmoractl params: show the printer's parameter block, export it into a table file, import a
// table, data or text file into the printer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/job_options.h"
#include "app/velmoractl/cli_text.h"
#include "app/velmoractl/cli_ui.h"
#include "app/velmoractl/commands.h"
#include "app/velmoractl/number_args.h"
#include "link/command_packet.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "params/table_files.h"
#include "params/table_format.h"
#include "pipeline/print_job.h"

namespace velmora::cli {

namespace {

// Prints the decoded fields first and the raw bytes after them, so that a decoded value can be
// compared with the block it came from.
void ShowBlock(const PrinterParameters& block) {
  char id[64];
  MachineIdText(block, id, sizeof id);
  std::printf("machine id        %s\n", id);
  std::printf("main board        version %u, code 0x%04X, serial %u\n", block.mainBoardVersion(),
              block.mainBoardCode(), block.mainBoardSerial());
  std::printf("carriage board    version %u, code 0x%04X, serial %u\n",
              block.carriageBoardVersion(), block.carriageBoardCode(), block.carriageBoardSerial());
  std::printf("heads             type %u, count index %u, select 0x%02X\n", block.headType(),
              block.headCountIndex(), block.headSelect());
  std::printf("speed level       %u\n", block.speedLevel());
  std::printf("bidirectional     %u\n", block.bidirectional());
  std::printf("feathering        %u\n", block.featherLevel());
  std::printf("spit interval     %u, length %u\n", block.spitInterval(), block.spitLength());
  std::printf("start position    %u mm\n", GetStartPositionMm(block));
  std::printf("carriage travel   %u\n", block.carriageTravel());
  std::printf("block (252 bytes):\n");
  // The row label is the decimal offset of its first byte. The second bound of the inner loop ends
  // a short last row: of 252 bytes, the row at 240 holds 12.
  for (size_t row = 0; row < kParameterBlockBytes; row += 16) {
    std::printf("  %3zu:", row);
    for (size_t i = row; i < row + 16 && i < kParameterBlockBytes; ++i) {
      std::printf(" %02X", block.raw[i]);
    }
    std::printf("\n");
  }
}

// A missing --table and a bad number both give false and leave index alone; the caller prints the
// one message that fits both.
bool TableIndex(const CliArgs& args, size_t& index) {
  uint64_t value = 0;
  const auto text = args.Value("table");
  if (!text || !ParseWholeNumber(*text, 0, 31, value)) return false;
  index = static_cast<size_t>(value);
  return true;
}

// "a/b.lsd" gives "a", "b.lsd" gives "." and "/b.lsd" gives "/". The root needs its own case
// because cutting at position 0 would leave an empty folder name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The export target's folder exists and takes a new file.
bool ExportTargetUsable(const std::string& path) {
  // The checks and messages work on the name with its ending. Only the last path component is
  // searched for a dot, so "out.d/table" still becomes "out.d/table.lsd".
  std::string written = path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find('.') == std::string::npos) written += ".lsd";
  const std::string folder = FolderOf(written);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Complain(Tr("cannot write %s: the folder %s does not exist", "无法写入 %s: 文件夹 %s 不存在"),
             written.c_str(), folder.c_str());
    return false;
  }
  // Creating a file needs write permission on the folder, so that is tested here rather than the
  // permissions of the file itself.
  if (access(folder.c_str(), W_OK) != 0) {
    Complain(Tr("cannot write %s: %s", "无法写入 %s: %s"), written.c_str(), std::strerror(errno));
    return false;
  }
  // A failing stat is no obstacle here, as the file may not exist yet. An existing regular file
  // passes too; whether it may be changed is asked later, during the export.
  if (stat(written.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Complain(Tr("cannot write %s: it is not a file", "无法写入 %s: 不是文件"), written.c_str());
    return false;
  }
  return true;
}

// The import source opens; a text file carries the marker its reader looks for.
bool ImportSourceUsable(const std::string& path) {
  struct stat st {};
  // The type is tested before fopen, so a directory or a pipe is never opened. For those stat
  // succeeds and sets no error, and the message below then relies on errno having been cleared by
  // RunParamsCommand to say "not a file".
  std::FILE* f = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                     ? std::fopen(path.c_str(), "rb")
                     : nullptr;
  if (f == nullptr) {
    Complain(Tr("cannot open %s: %s", "无法打开 %s: %s"), path.c_str(),
             errno != 0 ? std::strerror(errno) : "not a file");
    return false;
  }
  char text[1025] = {};
  const size_t got = std::fread(text, 1, 1024, f);
  std::fclose(f);
  // The marker has to lie wholly within the first 1024 bytes. The string is built with the length
  // read, so a zero byte in the file does not end the search early. Other kinds of file only have
  // to open.
  if (TableFileKindOf(path) == TableFileKind::Text &&
      std::string(text, got).find("@Printer info@") == std::string::npos) {
    Complain(Tr("%s is not a parameter text file: it has no \"@Printer info@\" marker",
                "%s 不是参数文本文件: 没有 \"@Printer info@\" 标记"),
             path.c_str());
    return false;
  }
  return true;
}

int NoPrinter() {
  Complain("%s", Tr("no printer answered: its parameters cannot be read",
                    "打印机没有应答: 无法读取参数"));
  return kExitNoPrinter;
}

// The target is checked before the printer is read, so a bad path costs no device traffic. The
// path itself is not handed to ExportParameterTable: the CliUi that main registered answers its
// file chooser with the same FILE.
int Export(size_t index, const std::string& file, PrinterParameters& block, PrintJob& job) {
  if (!ExportTargetUsable(file)) return kExitFileRefused;
  if (!ReadParameters(block, job)) return NoPrinter();
  // ExportParameterTable tells only success or failure. Comparing the two counters from before and
  // after the call shows whether a question was answered no or a message already appeared.
  const unsigned declinedBefore = TheCliUi() ? TheCliUi()->QuestionsDeclined() : 0;
  const unsigned shownBefore = TheCliUi() ? TheCliUi()->MessagesShown() : 0;
  if (ExportParameterTable(nullptr, index, block, job)) return kExitOk;
  if (TheCliUi() && TheCliUi()->QuestionsDeclined() != declinedBefore) {
    // The Chinese text names the file before the table. Its numbered placeholders let both
    // languages share one argument order.
    Complain(Tr("table %zu is kept in %s already; nothing was written (--yes replaces it)",
                "%2$s 中已有参数表 %1$zu; 未写入 (--yes 替换它)"),
             index, file.c_str());
  } else if (!TheCliUi() || TheCliUi()->MessagesShown() == shownBefore) {
    // Reached only when the export showed no message of its own, or when there is no CliUi to ask,
    // so the user does not read two reasons for one failure.
    Complain(Tr("%s could not be written: %s", "无法写入 %s: %s"), file.c_str(),
             errno != 0 ? std::strerror(errno) : "?");
  }
  return kExitJobFailed;
}

// The import step runs even after a failed read, but the missing printer then decides the exit
// code, whatever that step returned. Code 0 needs both the read and the import to succeed.
int Import(size_t index, const std::string& file, PrinterParameters& block, PrintJob& job) {
  if (!ImportSourceUsable(file)) return kExitFileRefused;
  const bool printer = ReadParameters(block, job);
  const bool ok = ImportParameterTable(nullptr, index, block, job);
  if (!printer) {
    Complain("%s", Tr("no printer answered: nothing was imported into a printer",
                      "打印机没有应答: 没有导入到打印机"));
    return kExitNoPrinter;
  }
  if (!ok) {
    Complain(Tr("%s was not imported", "%s 未导入"), file.c_str());
    return kExitJobFailed;
  }
  return kExitOk;
}

}  // namespace

// Word counts are exact: "show" takes no FILE, the other two take just one. The command line is
// fully checked before the channel is made, so kExitUsage means that the printer was not
// addressed.
int RunParamsCommand(const CliArgs& args) {
  const std::string sub = args.words.size() >= 2 ? args.words[1] : "";
  const bool known = (sub == "show" && args.words.size() == 2) ||
                     ((sub == "export" || sub == "import") && args.words.size() == 3);
  if (!known) {
    Complain("%s", Tr("params show | params export FILE --table N | params import FILE --table N",
                      "params show | params export 文件 --table N | params import 文件 --table N"));
    return kExitUsage;
  }
  size_t index = 0;
  if (sub != "show" && !TableIndex(args, index)) {
    Complain("%s", Tr("--table takes a table number 0..31", "--table 需要参数表编号 0..31"));
    return kExitUsage;
  }
  // The scope is declared after the channel it is given and is therefore destroyed before it.
  UsbParamChannel channel(CurrentJob());
  ScopedParamChannel scope(channel);
  PrintJob& job = CurrentJob();
  PrinterParameters& block = CurrentParameters();
  SetUsbIds(job);
  int rc = kExitOk;
  // The helpers below report errno after a failure; clearing it keeps an older error from being
  // shown as the reason.
  errno = 0;
  if (sub == "show") {
    if (ReadParameters(block, job)) {
      ShowBlock(block);
    } else {
      rc = NoPrinter();
    }
  } else if (sub == "export") {
    rc = Export(index, args.words[2], block, job);
  } else {
    rc = Import(index, args.words[2], block, job);
  }
  // All three subcommands come through here with their code in rc. A return from inside a branch
  // above would skip the close.
  ClosePrinterDevice(job);
  return rc;
}

}  // namespace velmora::cli
