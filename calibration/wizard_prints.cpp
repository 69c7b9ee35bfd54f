#include "calibration/wizard_prints.h"

#include <atomic>
#include <cstdio>

namespace velmora::calibration {
namespace {

// Used while no print driver is installed: every print is refused.
class NoCalibrationPrinter final : public CalibrationPrinter {
 public:
  bool PrintNozzleCheck(HeadBoxes) override { return Refuse("nozzle check"); }
  bool PrintVerticality(HeadBoxes, bool) override { return Refuse("verticality"); }
  bool PrintTestPattern(uint8_t) override { return Refuse("test pattern"); }
  bool PrintVerticalAxis(uint8_t, int32_t, int32_t) override { return Refuse("vertical axis"); }
  bool PrintBidirSingleHead(uint8_t, int32_t, int32_t) override { return Refuse("bidirectional"); }
  bool PrintHeadGapHorizontal(uint8_t, int32_t, int32_t, uint8_t) override {
    return Refuse("horizontal head gap");
  }
  bool PrintHeadGapVertical(uint8_t, int32_t) override { return Refuse("vertical head gap"); }
  bool PrintBidirTwoHead(uint8_t, int32_t, int32_t) override { return Refuse("bidirectional"); }
  bool PrintComprehensive(uint8_t, uint8_t) override { return Refuse("comprehensive"); }

 private:
  static bool Refuse(const char* what) {
    std::fprintf(stderr, "no calibration print driver is installed: %s print not started\n", what);
    return false;
  }
};

NoCalibrationPrinter noPrinter;
std::atomic<CalibrationPrinter*> installed{nullptr};

}  // namespace

CalibrationPrinter& ActiveCalibrationPrinter() {
  CalibrationPrinter* printer = installed.load(std::memory_order_acquire);
  return printer != nullptr ? *printer : noPrinter;
}

void SetCalibrationPrinter(CalibrationPrinter* printer) {
  installed.store(printer, std::memory_order_release);
}

}  // namespace velmora::calibration
