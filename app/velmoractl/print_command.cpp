// velmoractl print: checks the options and the file, runs one print job as the window's job
// thread does, shows its progress and cancels it on Ctrl-C as the Stop button does, and judges
// the job by what the printer reported.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/job_options.h"
#include "app/job_progress.h"
#include "app/velmoractl/cli_text.h"
#include "app/velmoractl/commands.h"
#include "app/velmoractl/number_args.h"
#include "app/velmoractl/print_checks.h"
#include "app/velmoractl/print_display.h"
#include "app/velmoractl/reconnect_watch.h"
#include "link/log.h"
#include "link/transmit.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/job_link.h"
#include "pipeline/line_intake.h"
#include "pipeline/rip_readers.h"
#include "pipeline/vent_holes.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace velmora::cli {

namespace {

constexpr uint64_t kMaxCopies = 65535;      // the job's copy count is 16 bits
constexpr uint64_t kMaxLengthMm = 1000000;  // one kilometre
// The first three vent-hole fields are given in 0.1 mm while the limit is in 0.01 mm, hence the
// division.
constexpr uint64_t kMaxVentTenths = kVentHoleMaxHundredthsMm / 10;
constexpr int kLogLinesShown = 6;

// The type the language lets a signal handler write; volatile makes the wait loop read it anew on
// each pass.
volatile std::sig_atomic_t gInterrupted = 0;

// Whether the printer took the job: the reader's JobStart, watched through the reader pipeline.
std::atomic<bool> gJobStarted{false};

// Runs on the worker thread while JudgeJob reads the flag on the main thread. The result is passed
// on unchanged, so the reader behaves as it would with JobStart itself.
bool StartAndNote(PrintJob& job) {
  const bool started = JobStart(job);
  gJobStarted = started;
  return started;
}

// Only the first step is replaced. The table has static storage because its address is handed to
// the reader code.
const ReaderPipeline kWatchedPipeline = {StartAndNote, JobEnd, LineIntake, FlushLastSwaths};

// Sets the flag and nothing else, since very few functions may be called from a signal handler.
// The wait loop in RunPrintCommand does the actual cancelling.
void OnInterrupt(int) {
  gInterrupted = 1;
}

// The match is exact and in lower case. On false, kind keeps its value.
bool ParseRip(const std::string& text, RipKind& kind) {
  if (text == "wasatch") {
    kind = RipKind::Wasatch;
  } else if (text == "photoprint") {
    kind = RipKind::PhotoPrint;
  } else if (text == "aicolor") {
    kind = RipKind::Aicolor;
  } else if (text == "parvex") {
    kind = RipKind::Parvex;
  } else {
    return false;
  }
  return true;
}

// "AREA,WIDTH,LENGTH,SHRINK": four whole numbers, the slot no larger than the area.
bool VentHolesValid(const std::string& text) {
  // Starts with one empty field and adds another at each comma, so "50,10,20," also has four
  // fields; its empty last one is then refused by ParseWholeNumber.
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != 4) return false;
  uint64_t v[4] = {};
  for (int i = 0; i < 4; ++i) {
    // SHRINK, the last field, is in 0.01 mm and may use the full limit; the other three are in 0.1
    // mm.
    const uint64_t max = i == 3 ? uint64_t{kVentHoleMaxHundredthsMm} : kMaxVentTenths;
    if (!ParseWholeNumber(fields[static_cast<size_t>(i)], 0, max, v[i])) return false;
  }
  return v[1] <= v[0] && v[2] <= v[0];
}

// The log lines that explain a failure: the last lines that name an error or a failure, else the
// last lines of the log.
void ShowLogTail(const PrintJob& job) {
  if (job.logPath[0] == '\0') return;
  std::ifstream in(job.logPath, std::ios::binary);
  std::vector<std::string> lines;
  std::vector<std::string> telling;
  // Keeps a sliding window: once a seventh line is added the oldest goes, so a long log never
  // piles up in memory.
  const auto keep = [](std::vector<std::string>& v, const std::string& line) {
    v.push_back(line);
    if (v.size() > kLogLinesShown) v.erase(v.begin());
  };
  // Binary mode keeps the carriage return of a CR LF line ending, so it is stripped before the
  // line is tested for being empty.
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    keep(lines, line);
    // The search is case-sensitive, which is why both spellings are listed. The break keeps a line
    // that holds two of the words from being stored twice.
    for (const char* word : {"error", "Error", "fail", "Fail", "错误", "失败"}) {
      if (line.find(word) != std::string::npos) {
        keep(telling, line);
        break;
      }
    }
  }
  const std::vector<std::string>& shown = telling.empty() ? lines : telling;
  // A log that cannot be opened yields no lines, so nothing is printed, not even the heading.
  if (shown.empty()) return;
  Say(Tr("from the job log %s:\n", "作业日志 %s 中:\n"), job.logPath);
  for (const auto& line : shown) Say("  | %s\n", line.c_str());
}

// Says once when the job log could not be written: a folder that cannot be made, or a full or
// read-only disk that leaves no log or an empty one.
void CheckJobLog(const PrintJob& job) {
  struct stat st {};
  if (job.logPath[0] != '\0' && stat(job.logPath, &st) == 0 && st.st_size > 0) {
    Say(Tr("Job log: %s\n", "作业日志: %s\n"), job.logPath);
    return;
  }
  // Making the folder is tried again here to find out whether it is the cause. If that works,
  // nothing is said, because the job may have ended before a log was due.
  const std::string folder = platform::LogFolder();
  if (job.logPath[0] == '\0') {
    // No log was opened: either none was due (the link did not start) or its folder failed.
    if (platform::MakeFolders(folder) != 0) {
      Complain(Tr("no job log was written: the folder %s cannot be made",
                  "未写入作业日志: 无法创建文件夹 %s"),
               folder.c_str());
    }
  } else {
    // A path was set, so a log was meant to be there, but the file is missing or has no bytes.
    Complain(Tr("no job log was written in %s (is the disk full or read-only?)",
                "未在 %s 写入作业日志 (磁盘已满或只读?)"),
             folder.c_str());
  }
}

int Usage(const char* message) {
  Complain("%s", message);
  return kExitUsage;
}

// The checks of the command line; kExitOk when all hold.
int CheckOptions(const CliArgs& args, JobOptions& options) {
  if (args.words.size() != 2) {
    return Usage(Tr("print takes one FILE", "print 需要一个文件"));
  }
  options.path = args.words[1];
  // A missing --rip becomes an empty text, which ParseRip refuses, so the option is mandatory
  // without a check of its own.
  if (!ParseRip(args.Value("rip").value_or(""), options.ripKind)) {
    return Usage(Tr("--rip must be wasatch, photoprint, aicolor or parvex",
                    "--rip 必须是 wasatch, photoprint, aicolor 或 parvex"));
  }
  const auto copies = args.Value("copies");
  const auto length = args.Value("length");
  if (copies && length) {
    return Usage(
        Tr("--copies and --length exclude each other", "--copies 和 --length 不能同时使用"));
  }
  // Holds the parsed number only for the range check; the options carry the texts on to
  // FillJobFromOptions.
  uint64_t value = 0;
  if (copies && !ParseWholeNumber(*copies, 1, kMaxCopies, value)) {
    Complain(Tr("--copies '%s': give a whole number from 1 to 65535",
                "--copies '%s': 请给出 1 到 65535 的整数"),
             copies->c_str());
    return kExitUsage;
  }
  if (length && !ParseWholeNumber(*length, 1, kMaxLengthMm, value)) {
    Complain(Tr("--length '%s': give a whole number of millimetres from 1 to 1000000",
                "--length '%s': 请给出 1 到 1000000 的整数毫米"),
             length->c_str());
    return kExitUsage;
  }
  // Without either option the job is one copy. With --length this text is "1" as well, and
  // byLength marks which of the two applies.
  options.copiesText = copies.value_or("1");
  options.byLength = length.has_value();
  options.lengthText = length.value_or("");
  options.seamless = args.Has("seamless");
  if (const auto vent = args.Value("vent-holes")) {
    if (options.ripKind != RipKind::Parvex) {
      return Usage(
          Tr("--vent-holes translates Parvex files only", "--vent-holes 只能转换 Parvex 文件"));
    }
    if (!VentHolesValid(*vent)) {
      Complain(Tr("--vent-holes '%s': give AREA,WIDTH,LENGTH,SHRINK as four whole numbers "
                  "(0.1 mm, 0.1 mm, 0.1 mm, 0.01 mm), width and length not above the area",
                  "--vent-holes '%s': 请给出 区域,宽,长,扩展 四个整数 "
                  "(0.1 mm, 0.1 mm, 0.1 mm, 0.01 mm), 宽和长不大于区域"),
               vent->c_str());
      return kExitUsage;
    }
  }
  return kExitOk;
}

// The exit code of a job that ran, with its reason on stderr.
int JudgeJob(const PrintJob& job, const PrintFileCheck& check, unsigned reconnections) {
  // The order of the tests decides which reason is given. Ctrl-C comes first, so a job the user
  // stopped is called cancelled whatever error code it ended with.
  if (gInterrupted) {
    Complain("%s", Tr("the job was cancelled (Ctrl-C)", "作业已取消 (Ctrl-C)"));
    ShowLogTail(job);
    return kExitJobFailed;
  }
  const uint8_t code = job.errorCode;
  // Must come before the general error test, which would report this code as an ordinary failure
  // and hide that the link had been lost in between.
  if (code == kErrorPrinterUserCancel && reconnections > 0) {
    // The printer that answered after the reconnection no longer knew the job.
    Complain("%s", Tr("the printer came back after the link was lost but no longer had the job "
                      "(it restarted): the job did not print to its end",
                      "连接中断后打印机回来了, 但已没有这个作业 (打印机重启过): 作业没有打印完"));
    ShowLogTail(job);
    return kExitJobFailed;
  }
  if (code != kErrorNone) {
    Complain(Tr("the job failed: %s", "作业失败: %s"), ErrorText(code, platform::IsChineseUi()));
    ShowLogTail(job);
    // Only a failed device link counts as no printer; the other error codes are failures of the
    // job.
    return code == kErrorDeviceLinkFail ? kExitNoPrinter : kExitJobFailed;
  }
  if (job.hostCancel == 1 || job.printerCancel == 1) {
    Complain("%s", Tr("the job was cancelled", "作业已取消"));
    return kExitJobFailed;
  }
  // No error code and no cancel, yet JobStart did not succeed: without this test the job would be
  // reported below as a file that ended early.
  if (!gJobStarted) {
    Complain("%s", Tr("the job did not start: the printer or the print base setup refused it",
                      "作业未开始: 打印机或打印基础设置拒绝了作业"));
    ShowLogTail(job);
    return kExitJobFailed;
  }
  // Lines the job should have read, lines the reader took, and lines the printer says it printed.
  // Three Wasatch copies of 1000 lines want 2997; if 2500 were taken, the file ended early and the
  // code is 5.
  const uint64_t wanted = LinesOfWholeJob(job);
  const uint64_t taken = job.linesTaken;
  const uint64_t reported = PrinterReportedLines(job);
  if (job.imageLines != 0 && taken < wanted) {
    Complain(Tr("the print file ended early: %llu of the %llu lines of the job were read, the "
                "printer printed %llu lines",
                "打印文件提前结束: 读取了 %llu 行 (作业共 %llu 行), 打印机打印了 %llu 行"),
             static_cast<unsigned long long>(taken), static_cast<unsigned long long>(wanted),
             static_cast<unsigned long long>(reported));
    // Adds the cause when the check before the job had already found fewer whole lines than the
    // header claims.
    if (check.linesHeld < check.imageLines) {
      Say(Tr("  the file holds %llu whole lines, its header claims %u\n",
             "  文件含 %llu 整行, 文件头声称 %u 行\n"),
          static_cast<unsigned long long>(check.linesHeld), check.imageLines);
    }
    ShowLogTail(job);
    return kExitInputEnded;
  }
  // With a known image height and at least one line wanted, zero lines taken already ended in the
  // branch above. This catches the job that has no such total to compare with.
  if (taken == 0) {
    Complain("%s", Tr("the job did not start; the job log says why", "作业未开始; 原因见作业日志"));
    ShowLogTail(job);
    return kExitJobFailed;
  }
  // Reading the whole file is not proof of printing, so success also needs at least one line
  // reported by the printer.
  if (reported == 0) {
    Complain("%s", Tr("the printer reported no line printed: it did not print the job",
                      "打印机报告未打印任何行: 作业没有打印"));
    ShowLogTail(job);
    return kExitJobFailed;
  }
  Say("%s", Tr("Job done.\n", "作业完成.\n"));
  return kExitOk;
}

}  // namespace

int RunPrintCommand(const CliArgs& args) {
  JobOptions options;
  // Options and file are checked before the job is touched, so these early returns have no link,
  // handler or thread to undo.
  if (const int rc = CheckOptions(args, options); rc != kExitOk) return rc;

  PrintFileCheck check = CheckPrintFile(options.path, options.ripKind);
  if (!check.usable) {
    Complain("%s", check.reason.c_str());
    return kExitFileRefused;
  }
  // Only a warning: the lines that are there still print, and JudgeJob repeats the two numbers
  // when the job has ended early.
  if (check.linesHeld < check.imageLines) {
    Say(Tr("warning: %s holds %llu whole lines, its header claims %u: the job will end early\n",
           "警告: %s 含 %llu 整行, 文件头声称 %u 行: 作业将提前结束\n"),
        options.path.c_str(), static_cast<unsigned long long>(check.linesHeld), check.imageLines);
  }

  PrintJob& job = CurrentJob();
  if (const auto vent = args.Value("vent-holes")) {
    Say(Tr("Translating %s with vent holes %s ...\n", "正在转换 %s, 透气孔 %s ...\n"),
        options.path.c_str(), vent->c_str());
    // Runs on the main thread before the SIGINT handler is installed, so Ctrl-C at this point is
    // not turned into a job cancel.
    if (TranslateVentHoles(job, ParseVentHoleFields(*vent), options.path.c_str()) != 1) {
      Complain("%s", Tr("the vent-hole translation failed", "透气孔转换失败"));
      ShowLogTail(job);
      return kExitJobFailed;
    }
    Say(Tr("Translation written to %s\n", "转换结果写入 %s\n"),
        platform::TranslationFile().c_str());
    options.translated = true;
    // From here on the job reads the translated file, so the line counts that JudgeJob uses must
    // come from that file and not from the Parvex original.
    check = CheckPrintFile(platform::TranslationFile(), RipKind::PhotoPrint);
  }

  if (!FillJobFromOptions(job, options)) {
    return Usage(Tr("the file path is too long", "文件路径太长"));
  }

  // Lives on this stack while the worker uses it. The join and SetActiveLink(nullptr) below must
  // both come before the function returns.
  TransmitLink link;
  SetActiveLink(&link);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  std::atomic<bool> finished{false};
  // The flag is reset and the watching pipeline set before the thread starts; otherwise an early
  // JobStart could be missed or its result overwritten.
  gJobStarted = false;
  SetReaderPipeline(&kWatchedPipeline);
  // The lambda captures by reference, so job and finished must outlive the thread, which the join
  // ensures. finished is set after RunPrintFile returns and is what ends the wait loop.
  std::thread worker = platform::StartThread([&] {
    RunPrintFile(job);
    finished = true;
  });

  ProgressDisplay display(isatty(STDERR_FILENO) != 0, platform::IsChineseUi());
  ReconnectWatch reconnect;
  bool cancelSent = false;
  // One tick is about 100 ms: the flags are looked at each time, the link every 5 ticks or half a
  // second, the progress every 10 or one second.
  for (unsigned tick = 0; !finished; ++tick) {
    if (gInterrupted && !cancelSent) {
      Say("%s", Tr("\nCancelling the job ...\n", "\n正在取消作业 ...\n"));
      // Sent once, guarded by cancelSent. The loop then goes on waiting, because the worker still
      // has to end the job in its own way.
      NoteJobState(job, 0, 1, 0);
      cancelSent = true;
    }
    if (tick % 5 == 0) {
      const std::string linkNote = reconnect.Update(platform::IsChineseUi());
      if (!linkNote.empty()) display.Note(linkNote);
    }
    if (tick % 10 == 0) display.Update(job, platform::TickMs());
    platform::SleepMs(100);
  }
  // After the join nothing on the worker changes the job any more, so the final display and
  // JudgeJob see settled counters. The normal pipeline comes back only now, when the reader no
  // longer uses the watched one.
  worker.join();
  SetReaderPipeline(nullptr);
  // Link events of the last moments of the job.
  if (const std::string linkNote = reconnect.Update(platform::IsChineseUi()); !linkNote.empty()) {
    display.Note(linkNote);
  }
  display.Finish(job);
  // From here Ctrl-C ends the process again, as no loop is left to act on the flag.
  signal(SIGINT, SIG_DFL);
  SetActiveLink(nullptr);

  // Says where the log is before JudgeJob quotes lines from it.
  CheckJobLog(job);
  return JudgeJob(job, check, reconnect.Reconnections());
}

}  // namespace velmora::cli
