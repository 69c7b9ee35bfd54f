// The bidirectional fine value: the printer's block holds one (byte 185, the last one saved for
// any resolution); the local settings file keeps one per resolution index.
#include "params/local_settings.h"
#include "params/printer_parameters.h"

namespace velmora {

uint8_t GetBidirFine(const PrinterParameters& block, size_t resolutionIndex) {
  return GetBidirFineSlot(block, resolutionIndex);
}

bool SetBidirFine(PrinterParameters& block, size_t resolutionIndex, uint8_t value) {
  const bool stored = SetBidirFineSlot(resolutionIndex, value);
  block.setBidirFineByte(value);
  return stored;
}

}  // namespace velmora
