// velmoractl print: runs one print job as the window's job thread does, shows its progress and
// cancels it on Ctrl-C as the Stop button does.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/job_options.h"
#include "app/job_progress.h"
#include "app/velmoractl/commands.h"
#include "link/log.h"
#include "link/transmit.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/job_link.h"
#include "pipeline/vent_holes.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace velmora::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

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

// One line for a terminal: a bar, the percentage and the copy.
void DrawBar(const PrintJob& job) {
  const JobProgress p = ComputeJobProgress(job);
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(p.percent * kWidth / 100);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %6.2f%%  copy %u/%u  %.2f m", bar.c_str(), p.percent, p.copyShown,
               static_cast<unsigned>(job.copies), p.doneMm / 1000);
  std::fflush(stderr);
}

// The progress text on one line, for logs and pipes; printed when it changes.
void PrintProgressText(const PrintJob& job, std::string& last) {
  std::string text = JobProgressText(job, platform::IsChineseUi());
  for (size_t pos; (pos = text.find("\r\n")) != std::string::npos;) text.replace(pos, 2, "  ");
  if (text != last) {
    std::fprintf(stderr, "%s\n", text.c_str());
    last = text;
  }
}

// Whether a job that raised no error printed what it was asked to: a file that could not be
// opened or read ends the job quietly (only the log says why).
bool JobPrintedSomething(const PrintJob& job) { return job.imageLines != 0 && job.linesTaken != 0; }

}  // namespace

int RunPrintCommand(const CliArgs& args) {
  if (args.words.size() != 2) {
    std::fprintf(stderr, "velmoractl: print takes one FILE\n");
    return kExitUsage;
  }
  JobOptions options;
  options.path = args.words[1];
  const std::string rip = args.Value("rip").value_or("");
  if (!ParseRip(rip, options.ripKind)) {
    std::fprintf(stderr, "velmoractl: --rip must be wasatch, photoprint, aicolor or parvex\n");
    return kExitUsage;
  }
  const auto copies = args.Value("copies");
  const auto length = args.Value("length");
  if (copies && length) {
    std::fprintf(stderr, "velmoractl: --copies and --length exclude each other\n");
    return kExitUsage;
  }
  options.copiesText = copies.value_or("1");
  options.byLength = length.has_value();
  options.lengthText = length.value_or("");
  options.seamless = args.Has("seamless");

  PrintJob& job = CurrentJob();
  if (const auto vent = args.Value("vent-holes")) {
    if (options.ripKind != RipKind::Parvex) {
      std::fprintf(stderr, "velmoractl: --vent-holes translates Parvex files only\n");
      return kExitUsage;
    }
    std::fprintf(stderr, "Translating %s with vent holes %s ...\n", options.path.c_str(),
                 vent->c_str());
    if (TranslateVentHoles(job, ParseVentHoleFields(*vent), options.path.c_str()) != 1) {
      std::fprintf(stderr, "velmoractl: the vent-hole translation failed\n");
      return kExitFailed;
    }
    std::fprintf(stderr, "Translation written to %s\n", platform::TranslationFile().c_str());
    options.translated = true;
  }

  if (!FillJobFromOptions(job, options)) {
    std::fprintf(stderr, "velmoractl: the file path is too long\n");
    return kExitUsage;
  }

  TransmitLink link;
  SetActiveLink(&link);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  std::atomic<bool> finished{false};
  std::thread worker = platform::StartThread([&] {
    RunPrintFile(job);
    finished = true;
  });

  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::string lastText;
  bool cancelSent = false;
  for (unsigned tick = 0; !finished; ++tick) {
    if (gInterrupted && !cancelSent) {
      std::fprintf(stderr, "\nCancelling the job ...\n");
      NoteJobState(job, 0, 1, 0);
      cancelSent = true;
    }
    // The geometry the texts use is written by the reader and the print base setup before the
    // buffers are allocated and not changed while they are; reading it only then (with acquire
    // order on the flag) never races the job thread.
    const bool geometryReady = job.buffersAllocated.load(std::memory_order_acquire) == 1;
    if (tick % 10 == 0 && geometryReady) terminal ? DrawBar(job) : PrintProgressText(job, lastText);
    platform::SleepMs(100);
  }
  worker.join();
  if (terminal) DrawBar(job), std::fputc('\n', stderr);
  PrintProgressText(job, lastText);
  signal(SIGINT, SIG_DFL);
  SetActiveLink(nullptr);

  if (job.logPath[0] != '\0') std::fprintf(stderr, "Job log: %s\n", job.logPath);
  const uint8_t code = job.errorCode;
  if (code != 0) {
    std::fprintf(stderr, "velmoractl: the job failed: %s\n", ErrorText(code));
    return kExitFailed;
  }
  if (job.hostCancel == 1 || job.printerCancel == 1) {
    std::fprintf(stderr, "velmoractl: the job was cancelled\n");
    return kExitFailed;
  }
  if (!JobPrintedSomething(job)) {
    std::fprintf(stderr, "velmoractl: nothing was printed; the job log says why\n");
    return kExitFailed;
  }
  std::fprintf(stderr, "Job done.\n");
  return kExitOk;
}

}  // namespace velmora::cli
