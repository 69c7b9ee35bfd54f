// Api_BuildPrintBase and the tables it draws on: resolutions, dot clock, speed, row offsets.
#include "pipeline/print_base.h"

#include <algorithm>
#include <cstring>

#include "link/log.h"
#include "params/printer_parameters.h"
#include "pipeline/rip_readers.h"
#include "ui/ui_services.h"

namespace velmora {

namespace {

// The position in this table also indexes the dot clock tables and, as xResIndex, the head gap and
// bidirectional parameters, so the order must stay in step with them.
constexpr uint16_t kXResolutions[4] = {270, 300, 360, 450};

// Dot clock multiplier / divider by X resolution index: pixel positions times mul / div are
// positions in 1/150 inch.
constexpr uint8_t kDotClockMul[4] = {5, 1, 5, 1};
// One inch gives 150 at each resolution: 270 x 5 / 9, 300 x 1 / 2, 360 x 5 / 12 and 450 x 1 / 3.
constexpr uint8_t kDotClockDiv[4] = {9, 2, 12, 3};

// Percent of the base speed for speed levels 1..9.
constexpr uint8_t kSpeedPercent[9] = {35, 40, 45, 55, 60, 75, 85, 90, 95};

// Nozzle-row offsets in hundredths of a row pitch unit, rows 0..7.
constexpr uint32_t kRowOffsetFactor[8] = {150, 144, 102, 96, 54, 48, 6, 0};

void ShowResolutionError(const char* text) {
  ui::MessageBoxRequest box;
  box.text = text;
  box.caption = "Error";
  box.buttons = ui::Buttons::Ok;
  box.icon = ui::Icon::Error;
  ui::Ui().ShowMessage(box);
}

void LogWorkTemperature(PrintJob& job, const PrinterParameters& pp) {
  if (pp.temperatureValid() != 255) return;
  const int t = pp.workTemperature();
  switch (pp.temperatureSource()) {
    case 0:
      Log(job, "工作温度(手动输入):%d", t);
      break;
    case 1:
      Log(job, "工作温度(主板感应):%d", t);
      break;
    case 2:
      Log(job, "工作温度(小车板感应):%d", t);
      break;
    default:
      break;
  }
}

// Fields that a calibration pattern job sets itself; a print file takes them from the block.
void TakePrintFileFields(PrintJob& job, const PrinterParameters& pp) {
  // Feed and vertical gap are looked up by Y resolution through t, the horizontal offsets by X
  // resolution. xResIndex must therefore be set before this runs.
  const uint8_t t = PassTableIndex(job.yResolution);
  job.headLayout = pp.headSelect();
  job.headCountIndex = pp.headCountIndex();
  job.feedCalibration = pp.stepValue();
  job.feedCorrection = GetStepFine(pp, t);
  job.headBVerticalOffset = pp.headGapVertical(t);
  job.headBOffsetForward = pp.headGapForward(job.xResIndex);
  job.headBOffsetReverse = pp.headGapReverse(job.xResIndex);
  job.bidirOffset = pp.bidirValue(job.xResIndex);
  job.whiteRate = pp.whiteInkRate();
}

// Reads headLayout and headCountIndex, which come from the block for a print file and from the job
// itself for a pattern. twoHeads is only set, not cleared, so the job must start out cleared.
void SetHeadArrangement(PrintJob& job, const PrinterParameters& pp) {
  job.nozzleType = pp.headType();
  if (job.headCountIndex == 1) job.twoHeads = 1;
  job.headFocus = 4;
  // Both bits alone (0x30) mean a double head and keep focus 4. Otherwise 0x10 gives focus 0 and
  // is tested first, 0x20 gives 1, and neither leaves 4. The comparison is exact: 0x31 is no
  // double head and gets focus 0.
  if (job.headLayout == 0x30) {
    job.doubleHead = 1;
  } else {
    job.doubleHead = 0;
    if (job.headLayout & 0x10) {
      job.headFocus = 0;
    } else if (job.headLayout & 0x20) {
      job.headFocus = 1;
    }
  }
  Log(job, "Nozzle, type:%d, num:%d, double:%d,focus:%d", job.nozzleType, job.headCountIndex,
      job.doubleHead, job.headFocus);
}

void SetGeometryBase(PrintJob& job, const PrinterParameters& pp) {
  // The minimum of 60 mm keeps startMm - 25 from wrapping below zero. The factor 1500 / 254 turns
  // millimetres into 1/150 inch: 60 mm gives 35 x 1500 / 254 = 206.
  const uint32_t startMm = std::max<uint32_t>(60, uint32_t{pp.jetStartPoint()} + pp.headSpacing());
  job.carriageOffset = static_cast<uint16_t>((startMm - 25) * 1500 / 254);
  // At 360 dpi q is 240, so row 0 gets 240 x 150 / 100 = 360, row 6 gets 14 (14.4 cut off) and row
  // 7 gets 0.
  const uint32_t q = uint32_t{job.xResolution} * 100 / 150;
  for (int i = 0; i < 8; ++i)
    job.rowOffset[i] = static_cast<uint16_t>(q * kRowOffsetFactor[i] / 100);
}

void LogMachine(PrintJob& job, const PrinterParameters& pp) {
  Log(job, "===============\r\n主板:%03d/%X,  编号:%4d", job.mainBoardVersion, job.mainBoardCode,
      pp.mainBoardSerial());
  Log(job, "小车:%03d/%X,  编号:%4d", job.carriageBoardVersion, job.carriageBoardCode,
      job.carriageBoardSerial);
  Log(job, "速度: %d-%d", pp.speedLevel(), job.carriageSpeed);
  Log(job, "水平: MinW-%04d, MaxW-%d, Db-%d", 0, 0, job.headBOffsetForward);
  if (job.headCountIndex == 1) {
    Log(job, "2pheads:   PHAB,hori-%d(%d),Veri-%d", job.headBOffsetForward, job.headBOffsetForward,
        job.headBVerticalOffset);
  }
  Log(job, "喷头: %d-%d, 0x%02X", job.headCountIndex, job.nozzleType, job.headLayout);
}

// Both heads' sequences are copied whatever the layout; the layout bits decide only which are
// logged.
void TakeColourSequence(PrintJob& job, const PrinterParameters& pp) {
  std::memcpy(job.colourSequence, pp.raw + 9, sizeof job.colourSequence);
  const uint8_t* a = job.colourSequence[0];
  const uint8_t* b = job.colourSequence[1];
  if (job.headLayout & 0x10)
    Log(job, "PHA:%d-%d, %d-%d, %d-%d", a[0], a[1], a[2], a[3], a[4], a[5]);
  if (job.headLayout & 0x20)
    Log(job, "PHB:%d-%d, %d-%d, %d-%d", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Rounds the bit count up to the word size of the format: 70 bits take 3 words or 12 bytes for
// Parvex, but 2 words or 16 bytes for Wasatch. The sum is made in 64 bits so that a huge lineBits
// cannot wrap while rounding.
void SetLineBytes(PrintJob& job) {
  switch (job.lineFormat) {
    case kLineFormatAicolor:
    case kLineFormatPhotoPrint:
      job.lineBytes = job.fileRowBytes;
      break;
    case kLineFormatParvex:  // whole 32-bit words
      job.lineBytes = static_cast<uint32_t>((uint64_t{job.lineBits} + 31) / 32 * 4);
      break;
    case kLineFormatWasatch:  // whole 64-bit words
      job.lineBytes = static_cast<uint32_t>((uint64_t{job.lineBits} + 63) / 64 * 8);
      break;
    default:
      break;  // a reader of another kind has set lineBytes itself
  }
}

// Row layout of the pass buffers: colour bars and margin in front of the line, the row rounded
// up to whole dot-clock units of three bytes. False when the row cannot be addressed.
bool SetRowLayout(PrintJob& job, const PrinterParameters& pp) {
  // Whole pixels per millimetre, then four 2-bit pixels to a byte, both rounded down: 360 dpi
  // gives 14 pixels and 3 bytes.
  const uint32_t bytesPerMm = (uint32_t{job.xResolution} * 10 / 254) / 4;
  if (job.patternJob) {
    job.colourBarBytes = 0;
    job.marginBytes = 0;
  } else {
    job.colourBarBytes = bytesPerMm * pp.colourBarWidth();
    job.marginBytes = bytesPerMm * pp.colourBarMargin();
  }
  // The lead holds four bar widths and one margin. At 3 bytes per mm, a bar of 2 mm and a margin
  // of 5 mm give 4 x 6 + 15 = 39 bytes.
  job.rowLeadBytes = job.marginBytes + 4 * job.colourBarBytes;
  // At 360 dpi the divider is 12, so the unit is 36 bytes: a lead of 39 and a line of 1000 make
  // 1039, rounded up to a stride of 1044 with a tail of 5.
  const uint64_t unit = 3u * job.dotClockDivB;
  const uint64_t stride = (uint64_t{job.rowLeadBytes} + job.lineBytes + unit - 1) / unit * unit;
  if (stride > UINT32_MAX) return false;
  job.rowStride = static_cast<uint32_t>(stride);
  job.rowTailBytes = job.rowStride - job.rowLeadBytes - job.lineBytes;
  return true;
}

}  // namespace

uint8_t PassTableIndex(uint16_t yResolution) {
  return PassIndexOf(yResolution / 300u);
}

// Both divisions cut off: at 300 dpi the base is 14040 / 300 = 46, and level 5 takes 60 percent of
// it, 27. A zero resolution returns the level itself, which avoids dividing by zero.
uint8_t CarriageSpeedFor(uint16_t xResolution, uint8_t level) {
  if (xResolution == 0) return level;
  const uint32_t base = xResolution <= 300 ? 14040u / xResolution : 15480u / xResolution;
  if (level >= 1 && level <= 9) return static_cast<uint8_t>(base * kSpeedPercent[level - 1] / 100);
  if (level == 10) return static_cast<uint8_t>(base);
  return level;
}

size_t PassBufferBytes(const PrintJob& job) {
  return size_t{job.passCount} * job.rowStride * 4000;
}

// passCount is yResolution / 300, so 1200 gives 4. A Y resolution of 900 has a PassTableIndex of
// its own but is refused here.
bool CheckResolution(PrintJob& job) {
  int xi = -1;
  for (int i = 0; i < 4; ++i) {
    if (kXResolutions[i] == job.xResolution) xi = i;
  }
  if (xi < 0) {
    ShowResolutionError("Fail Pixel X");
    return false;
  }
  job.clockLead = 20;
  switch (job.yResolution) {
    case 600:
      job.passCount = 2;
      break;
    case 1200:
      job.passCount = 4;
      break;
    case 1800:
      job.passCount = 6;
      break;
    case 2400:
      job.passCount = 8;
      break;
    default:
      ShowResolutionError("Pixel Y Fail");
      return false;
  }
  job.dotClockMul = job.dotClockMulB = kDotClockMul[xi];
  job.dotClockDiv = job.dotClockDivB = kDotClockDiv[xi];
  return true;
}

bool Api_BuildPrintBase(PrintJob& job, const uint8_t* block, uint32_t length) {
  Log(job, "Api_BuildPrintBase");
  if (block == nullptr || length < kPrintBaseBlockBytes) {
    Log(job, "Api_BuildPrintBase: parameter block too short (%u)", length);
    return false;
  }
  PrinterParameters& pp = CurrentParameters();
  // The getters of pp used below read this shared block, so it is filled first. It keeps the new
  // values even if a later step fails.
  std::memcpy(pp.raw, block, kPrintBaseBlockBytes);
  DumpPrinterInfo(job, pp.raw, kPrintBaseBlockBytes);
  LogWorkTemperature(job, pp);

  CopyBoardIdentity(pp, job);

  // An unknown resolution leaves index 0, which keeps the lookups below within their tables until
  // CheckResolution refuses the job.
  job.xResIndex = 0;
  for (uint8_t i = 0; i < 4; ++i) {
    if (kXResolutions[i] == job.xResolution) job.xResIndex = i;
  }
  // The default for pattern jobs; a print file overwrites it in TakePrintFileFields.
  job.whiteRate = 100;
  if (job.patternJob == 0) TakePrintFileFields(job, pp);
  SetHeadArrangement(job, pp);
  job.bidirectional = pp.bidirectional();
  // Bit 5 alone gives the direction, 0 or 1, that NextDirection uses when the job is not
  // bidirectional.
  job.fixedDirection = (pp.directionFlags() >> 5) & 1;

  // Must come before ImageGeometry, which needs passCount; FeedGeometry in turn needs the
  // stepLines set there.
  if (!CheckResolution(job)) return false;
  job.carriageSpeed = CarriageSpeedFor(job.xResolution, pp.speedLevel());
  SetGeometryBase(job, pp);
  job.spitLength = pp.spitLength();
  job.spitInterval = pp.spitInterval();
  job.featherLevel = pp.featherLevel();
  LogMachine(job, pp);

  if (!ImageGeometry(job)) {
    SetError(job, kErrorDriverOrRipModeInvalid);
    return false;
  }
  if (!CheckMaxWidth(job, pp.raw)) {
    Log(job, "打印图像超出机器最大宽度 %d", job.maxPrintWidthMm);
    SetError(job, kErrorOverflowPrintWidth);
    return false;
  }
  if (!FeedGeometry(job)) {
    SetError(job, kErrorVerticalAxisInvalid);
    return false;
  }
  TakeColourSequence(job, pp);
  Log(job, "纵轴(pass%d):%d(%d), %0.2f, swathsteps:%d", job.yResolution / 300, job.feedCalibration,
      job.feedCorrection, job.stepsPerLine, job.stepMotorSteps);

  // The order is fixed: the row layout needs lineBytes, and AllocateBuffers sizes the pass buffers
  // from the resulting rowStride.
  SetLineBytes(job);
  if (!SetRowLayout(job, pp)) {
    Log(job, "mem: malloc pJob->Mem.pPassBuffer fail %d-%d!", 0, -1);
    SetError(job, kErrorOverflowDataBuffer);
    return false;
  }
  if (!AllocateBuffers(job)) return false;
  Log(job, "===============\r\n");
  return true;
}

}  // namespace velmora
