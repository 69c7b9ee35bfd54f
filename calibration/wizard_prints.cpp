/*
 * Holds one process-wide pointer, null at first and not owned; release and acquire make the
 * object's earlier setup visible to the loading thread.
 */
#include "calibration/wizard_prints.h"

#include <atomic>

namespace velmora::calibration {
namespace {

std::atomic<CalibrationPrinter*> installed{nullptr};

}  // namespace

CalibrationPrinter* InstalledCalibrationPrinter() {
  return installed.load(std::memory_order_acquire);
}

void SetCalibrationPrinter(CalibrationPrinter* printer) {
  installed.store(printer, std::memory_order_release);
}

}  // namespace velmora::calibration
