// Flash spitting: which swaths carry a spit, where and how long.
//
// Far-end spitting (parameter flag) spits beyond the end of the carriage travel on forward
// passes every spitInterval swaths. Near-end spitting spits at the start on passes towards the
// station: every third swath while the first passes run, then for a colour that fired too few
// dots (anti-clog), and at least every spitInterval swaths.
#include "link/log.h"
#include "link/swath.h"
#include "link/transmit.h"
#include "params/printer_parameters.h"

namespace velmora {

namespace {

constexpr uint8_t kFarEndSpitMode = 0x8F;
constexpr uint8_t kNearEndSpitMode = 0x1F;
constexpr uint8_t kAntiClogAfterSwaths = 3;
constexpr uint32_t kAntiClogDotsPerUnit = 800;

void MarkSpit(LinkJob& job, Swath& slot, uint32_t length, uint8_t mode) {
  SetSwathSpitLength(slot, static_cast<uint16_t>(length));
  SetSwathSpitMode(slot, mode);
  job.spitCounter = 0;
}

void DecideFarEnd(LinkJob& job, Swath& slot, const PrinterParameters& params) {
  if (SwathEndPos(slot) < SwathStartPos(slot)) return;
  const uint8_t counter = static_cast<uint8_t>(job.spitCounter + 1);
  job.spitCounter = counter;
  if (counter < job.spitInterval) return;
  const uint32_t travelMm = params.carriageTravel() * 254u / 6000u;
  if (travelMm <= job.spitLength) return;  // the counter keeps its value
  const uint32_t length = travelMm - job.spitLength;
  MarkSpit(job, slot, length, kFarEndSpitMode);
  Log(job, "闪喷spit:%dmm-%d, mode:0x%X", length, job.spitInterval, kFarEndSpitMode);
}

void DecideNearEnd(LinkJob& job, Swath& slot, const PrinterParameters& params, SpitState& state) {
  if (SwathEndPos(slot) > SwathStartPos(slot)) return;
  const uint32_t length = job.spitLength * 6000u / 254u;
  if (job.firstPasses == 1) {
    ++state.firstPassCounter;
    if (state.firstPassCounter % 3 == 0) {
      MarkSpit(job, slot, length, kNearEndSpitMode);
      Log(job, "启动初始打印闪喷spit:%d-%d, mode:0x%X", length, job.spitInterval, kNearEndSpitMode);
    }
    return;
  }
  const uint8_t counter = static_cast<uint8_t>(job.spitCounter + 1);
  job.spitCounter = counter;
  if (counter >= kAntiClogAfterSwaths) {
    const uint32_t threshold = params.headGapC(3) * kAntiClogDotsPerUnit;
    for (int i = 0; i < 4; ++i) {
      const bool starved = job.dotCount[i] < threshold;
      job.dotCount[i] = 0;
      if (starved) {
        MarkSpit(job, slot, length, kNearEndSpitMode);
        Log(job, "启动防聚墨闪喷spit:%d-%d, mode:0x%X - %d-%d", length, job.spitInterval,
            kNearEndSpitMode, 0, i);
        return;
      }
    }
  }
  if (job.spitCounter >= job.spitInterval) {
    MarkSpit(job, slot, length, kNearEndSpitMode);
    Log(job, "启动闪喷spit:%d-%d, mode:0x%X", length, job.spitInterval, kNearEndSpitMode);
  }
}

}  // namespace

SpitState& ProgramSpitState() {
  static SpitState state;
  return state;
}

void DecideSpit(LinkJob& job, Swath& slot, SpitState& state) {
  SetSwathSpitMode(slot, 0);
  if (slot.dataLength == 0 || job.spitInterval == 0) return;
  const PrinterParameters& params = *GetPrinterParameters();
  if ((params.deviceFlags() & kDeviceFarEndSpit) != 0) {
    DecideFarEnd(job, slot, params);
  } else {
    DecideNearEnd(job, slot, params, state);
  }
}

}  // namespace velmora
