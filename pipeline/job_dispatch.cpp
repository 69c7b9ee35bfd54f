// The job dispatcher: link, job log, title line and the reader of the file's RIP.
#include <cstring>

#include "link/log.h"
#include "link/usb_transport.h"
#include "pipeline/job_lifecycle.h"
#include "pipeline/job_link.h"
#include "pipeline/rip_readers.h"

namespace velmora {

namespace {

// Keeps a RIP's title formats beside its reader, so one lookup picks all three. The conversions
// must match what RunPrintFile passes: a string and two integers for copiesTitle, a string and one
// integer for lengthTitle.
struct ReaderEntry {
  const char* copiesTitle;  // filePath, copy number, copies
  const char* lengthTitle;  // filePath, length in mm
  uint32_t (*read)(PrintJob&);
};

// An unknown ripKind gets the Parvex entry, so the lookup cannot fail. The entries are static,
// which keeps the returned reference valid.
const ReaderEntry& ReaderFor(uint8_t ripKind) {
  static const ReaderEntry kWasatch{"Wt作业:%s\r\ncopys:%d/%d", "Wt作业:%s\r\n%dmm", ReadWasatch};
  static const ReaderEntry kPhotoPrint{"PP作业:%s\r\ncopys:%d/%d", "PP作业:%s\r\n%dmm",
                                       ReadPhotoPrint};
  static const ReaderEntry kAicolor{"AICOLOR 作业:%s\r\ncopys:%d/%d", "AICOLOR 作业:%s\r\n%dmm",
                                    ReadAicolor};
  static const ReaderEntry kParvex{"Px作业:%s\r\ncopys:%d/%d", "Px作业:%s\r\n%dmm", ReadParvex};
  switch (static_cast<RipKind>(ripKind)) {
    case RipKind::Wasatch:
      return kWasatch;
    case RipKind::PhotoPrint:
      return kPhotoPrint;
    case RipKind::Aicolor:
      return kAicolor;
    default:
      return kParvex;
  }
}

}  // namespace

uint32_t RunPrintFile(PrintJob& job) {
  // FlushLastSwaths skips its rounds once swathNumber reaches swathLimit; the largest value keeps
  // a file job clear of that.
  job.swathLimit = 0xFFFFFFFF;
  SetUsbIds(job);
  // With fileJob 1, JobEnd neither flushes nor stops the link: the reader flushes, and this
  // function stops the link.
  job.fileJob = 1;
  job.patternJob = 0;
  job.linesTaken = 0;
  job.copyIndex = 0;
  job.printedLines = 0;
  job.copiesPrinted = 0;
  job.printedLinesInCopy = 0;

  JobLink* link = ActiveLink();
  if (link == nullptr || !link->LinkStart(job)) return 1;
  OpenJobLog(job);

  // The translated temporary file is always a PhotoPrint raster file.
  if (job.translatedInput == 1) job.ripKind = RipKindValue(RipKind::PhotoPrint);

  job.filePath[sizeof job.filePath - 1] = '\0';
  const ReaderEntry& reader = ReaderFor(job.ripKind);
  if (job.lengthMm == 0) {
    Log(job, reader.copiesTitle, job.filePath, job.copyIndex + 1, job.copies);
  } else {
    Log(job, reader.lengthTitle, job.filePath, job.lengthMm);
  }
  // The reader's status is dropped: a file that fails to open still ends with the link stopped and
  // 0 returned.
  reader.read(job);

  job.jobClosing = 1;
  link->LinkStop(job);
  return 0;
}

}  // namespace velmora
