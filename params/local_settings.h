// The local settings file "Dravo.dat": what the operator chose in the main window between runs,
// the resolution of the last print job and the bidirectional fine value of every resolution.
//
// The file is one LocalSettings record of 1060 bytes, little-endian, exactly as it lies in memory.
// Every field update reads the whole file, changes the record and writes it back. Writing goes to
// a temporary file beside the settings file that is then renamed over it, so a crash or a full
// disk never leaves a half-written settings file behind.
//
// Threads: the GUI thread and the job thread both call these functions; the read-modify-write
// operations are serialised inside this process, so any thread may call any of them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "params/printer_parameters.h"

namespace velmora {

constexpr size_t kLocalSettingsBytes = 1060;

struct LocalSettings {
  uint8_t whiteRate;          // 2 when the white-rate box was checked at exit, else 0
  uint8_t ripKind;            // RipKind
  uint8_t byCopies;           // 1 = print by copies, 0 = print by length
  uint8_t noMargin;           // 1 = seamless tiling checked
  uint32_t lengthMm;          // print length in mm
  char path[1024];            // print file path, NUL-terminated
  uint8_t inkType;            // ink-type list selection
  uint8_t paperType;          // paper-type list selection (parameter table index)
  uint16_t copies;            // number of copies
  uint16_t lastXResolution;   // X resolution of the last print job, dpi
  uint16_t lastYResolution;   // Y resolution of the last print job, dpi
  uint8_t bidirFine[4];       // bidirectional fine value by resolution index 0..3
  uint8_t reserved[8];        // not used; kept as read
  uint32_t ventHole;          // 1 = vent holes checked
  uint8_t ventHoleValues[4];  // area size, line width, line length (0.1 mm), edge shrink (0.01 mm)
};

static_assert(std::endian::native == std::endian::little, "the file is the record in memory");
static_assert(sizeof(LocalSettings) == kLocalSettingsBytes);
static_assert(offsetof(LocalSettings, lengthMm) == 4);
static_assert(offsetof(LocalSettings, path) == 8);
static_assert(offsetof(LocalSettings, inkType) == 1032);
static_assert(offsetof(LocalSettings, copies) == 1034);
static_assert(offsetof(LocalSettings, lastXResolution) == 1036);
static_assert(offsetof(LocalSettings, lastYResolution) == 1038);
static_assert(offsetof(LocalSettings, bidirFine) == 1040);
static_assert(offsetof(LocalSettings, reserved) == 1044);
static_assert(offsetof(LocalSettings, ventHole) == 1052);
static_assert(offsetof(LocalSettings, ventHoleValues) == 1056);

// The record the main window starts from when the file is missing or empty: all zero except
// byCopies = 1 and copies = 1.
LocalSettings DefaultLocalSettings();

// The settings file's full path; false when it cannot be determined.
bool LocalSettingsPath(std::string& path);

// Reads up to 1060 bytes of the file into `record`; true when at least one byte was read. A
// shorter file fills only its bytes and leaves the rest of `record` as the caller prepared it.
bool LoadLocalSettings(LocalSettings& record);

// Writes `record` as the whole file (creating its folder when missing); false when the file
// could not be written completely, in which case the previous file is left untouched.
bool StoreLocalSettings(const LocalSettings& record);

// Stores the bidirectional fine value of a resolution index (above 3 counts as 3), keeping the
// file's other bytes (an all-zero record when the file cannot be read). Returns the store's result.
bool SetBidirFineSlot(size_t resolutionIndex, uint8_t value);

// The file's bidirectional fine value of a resolution index (above 3 counts as 3); the block's
// bidirFine byte when the file cannot be read or is too short to hold the slot.
uint8_t GetBidirFineSlot(const PrinterParameters& block, size_t resolutionIndex);

// Records the resolutions of the print job being started.
bool StoreLastResolution(uint16_t xResolution, uint16_t yResolution);

// The 32-bit word of the last resolutions: X in the low half, Y in the high half; 0 when the file
// cannot be read.
uint32_t GetLastResolution();

}  // namespace velmora
