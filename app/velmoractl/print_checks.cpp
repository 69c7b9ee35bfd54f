/*
 * Fills a PrintFileCheck from the file itself, and after a job works out line totals from the
 * PrintJob alone. CheckPrintFile makes the file-system tests and then takes one of two paths:
 * CheckRaster reads the header from the stream already open, while a Parvex file is closed and
 * opened again by name through ZykOpens. A refusal leaves usable false and puts the text in
 * reason, so callers test usable first. The two totals at the end open no file; the print command
 * uses them to tell a complete job from one that ended early or printed nothing.
 */
#include "app/velmoractl/print_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/velmoractl/cli_text.h"
#include "base/byte_order.h"
#include "pipeline/rip_readers.h"
#include "zykreader/include/zykreader.h"

namespace velmora::cli {

namespace {

// The attribute lets the compiler check arguments against a literal format: the format is
// parameter 1, its values start at parameter 2. It sits on a separate declaration because GCC does
// not take it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer text is cut at 1023 characters, which a very long path can reach.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const char* RipName(RipKind rip) {
  switch (rip) {
    case RipKind::Wasatch:
      return "Wasatch";
    case RipKind::PhotoPrint:
      return "PhotoPrint";
    case RipKind::Aicolor:
      return "AICOLOR";
    case RipKind::Parvex:
      return "Parvex";
  }
  return "?";
}

// The default also covers Parvex, but CheckPrintFile does not send Parvex files to the raster
// check.
uint8_t LineFormatOf(RipKind rip) {
  switch (rip) {
    case RipKind::Wasatch:
      return kLineFormatWasatch;
    case RipKind::PhotoPrint:
      return kLineFormatPhotoPrint;
    default:
      return kLineFormatAicolor;
  }
}

// True when the Zyk library opens `path`; the reading is closed again.
bool ZykOpens(const std::string& path, PrintFileCheck* check) {
  const bool opened = InitFromFile(path.c_str()) != 0;
  if (opened && check != nullptr) {
    int32_t lineBits = 0, lines = 0, bits = 0;
    GetInfo(&lineBits, &lines, &bits);
    // A negative count becomes 0. linesHeld is set to the same number, so the warning about a file
    // holding fewer lines than claimed does not arise for Parvex.
    check->imageLines = lines < 0 ? 0 : static_cast<uint32_t>(lines);
    check->linesHeld = check->imageLines;
  }
  // Called after a failed open as well, so each InitFromFile is paired with one UninitFromFile.
  UninitFromFile();
  return opened;
}

void CheckRaster(const std::string& path, RipKind rip, FILE* f, uint64_t size,
                 PrintFileCheck& check) {
  const char* name = path.c_str();
  uint8_t head[kRasterHeaderBytes] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  // Tested before the length, so that even a PNG shorter than 48 bytes is named as what it is.
  if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    check.reason = Format(Tr("%s is a PNG image, not a print file (velmora-rasterize makes one)",
                             "%s 是 PNG 图像, 不是打印文件 (可用 velmora-rasterize 生成)"),
                          name);
    return;
  }
  if (got < sizeof head) {
    check.reason = Format(Tr("%s is too short for a print file: %zu bytes, the header has 48",
                             "%s 太短, 不是打印文件: %zu 字节, 文件头需要 48"),
                          name, got);
    return;
  }
  const uint16_t xRes = GetU16(head + 4);
  const uint16_t yRes = GetU16(head + 8);
  const uint32_t rowBytes = GetU32(head + 12);
  const uint32_t lines = GetU32(head + 16);
  // Read as signed, so a field with its top bit set turns negative and is refused below instead of
  // passing as a huge width.
  const int32_t width = static_cast<int32_t>(GetU32(head + 20));
  const uint8_t planes = head[28];
  const uint32_t bits = GetU32(head + 32);
  const uint64_t lineBits = width > 0 ? static_cast<uint64_t>(width) * bits : 0;
  const uint64_t stored = StoredLineBytes(LineFormatOf(rip), lineBits, rowBytes);
  // Rounds up to whole bytes: a width of 1001 at 2 bits is 2002 bits, which needs 251 bytes.
  const uint64_t needed = (lineBits + 7) / 8;
  // A stored line may exceed the bytes its pixels need only by the permitted padding, and must fit
  // the reader's buffer. Passing this test also means planes is 5 and stored at least 1, which the
  // division further down depends on.
  if (planes != 5 || bits != 2 || xRes == 0 || yRes == 0 || lines == 0 || width <= 0 ||
      stored < needed || stored > needed + kMaxLinePaddingBytes ||
      stored > kReaderLineBufferBytes) {
    std::string hint;
    // Tried only once the header has failed, to add a hint about the option; nullptr because the
    // line counts are not wanted here.
    if (ZykOpens(path, nullptr))
      hint = Tr("; it is a Parvex Zyk file: use --rip parvex",
                "; 这是 Parvex Zyk 文件: 请用 --rip parvex");
    check.reason = Format(Tr("%s does not have the header of a %s print file (planes %u, bits %u, "
                             "%ux%u dpi, %u lines, width %d)%s",
                             "%s 不是 %s 打印文件的文件头 (颜色 %u, 位数 %u, %ux%u dpi, %u 行, "
                             "宽 %d)%s"),
                          name, RipName(rip), planes, bits, xRes, yRes, lines, width, hint.c_str());
    return;
  }
  check.imageLines = lines;
  const uint64_t lineOfPlanes = stored * planes;
  // A line takes stored bytes for each plane, and a partial last line is not counted: with 251
  // bytes and 5 planes a line is 1255 bytes, so 13150 bytes after the header hold 10 lines. Fewer
  // lines than the header claims do not make the file unusable.
  check.linesHeld = (size - kRasterHeaderBytes) / lineOfPlanes;
  check.usable = true;
}

}  // namespace

PrintFileCheck CheckPrintFile(const std::string& path, RipKind rip) {
  PrintFileCheck check;
  const char* name = path.c_str();
  struct stat st {};
  if (stat(name, &st) != 0) {
    check.reason = Format(Tr("cannot open %s: %s", "无法打开 %s: %s"), name, std::strerror(errno));
    return check;
  }
  if (!S_ISREG(st.st_mode)) {
    check.reason = Format(Tr("%s is not a file", "%s 不是文件"), name);
    return check;
  }
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) {
    check.reason = Format(Tr("cannot open %s: %s", "无法打开 %s: %s"), name, std::strerror(errno));
    return check;
  }
  if (rip != RipKind::Parvex) {
    CheckRaster(path, rip, f, static_cast<uint64_t>(st.st_size), check);
    std::fclose(f);
    return check;
  }
  // The stream served only to prove that the file opens, with errno to explain a failure; the Zyk
  // library takes the path, not the stream.
  std::fclose(f);
  if (!ZykOpens(path, &check)) {
    check.reason = Format(Tr("the Zyk library cannot open %s: it is not a Parvex Zyk file",
                             "Zyk 库无法打开 %s: 不是 Parvex Zyk 文件"),
                          name);
    return check;
  }
  check.usable = true;
  return check;
}

uint64_t LinesOfWholeJob(const PrintJob& job) {
  if (job.copies == 0) return job.totalLines;
  // The translated file is read as PhotoPrint; Wasatch and AICOLOR copies stop before the
  // image's last line (a one-line image still gives its line).
  const RipKind rip = static_cast<RipKind>(job.ripKind);
  const bool shortCopy =
      job.translatedInput == 0 && (rip == RipKind::Wasatch || rip == RipKind::Aicolor);
  // Three copies of a 1000-line image give 3 * 999 = 2997 lines for Wasatch and 3000 for
  // PhotoPrint.
  uint64_t perCopy = job.imageLines;
  if (shortCopy && perCopy > 1) perCopy -= 1;
  return perCopy * job.copies;
}

// Every finished copy counts its lines plus the gap after it, unless the job is seamless. With
// 1000 lines, a gap of 50, 2 copies done and 300 lines into the third, the result is 2 * 1050 +
// 300 = 2400, or 2300 when seamless. Without image lines only the count of the current copy is
// left.
uint64_t PrinterReportedLines(const PrintJob& job) {
  const uint64_t copyLines =
      job.seamless == 1 ? uint64_t{job.imageLines} : uint64_t{job.imageLines} + job.copyGapLines;
  const uint64_t copies = job.imageLines != 0 && copyLines != 0 ? job.copiesPrinted.load() : 0;
  return copies * copyLines + job.printedLinesInCopy.load();
}

}  // namespace velmora::cli
