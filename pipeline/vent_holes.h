// Vent-hole translation: rewrites a Parvex print file into a raster print file (48-byte header,
// 2-bit planes, read later as a PhotoPrint file) in which a regular pattern of slots is left
// without ink, so that the print lets air through.
//
// The pattern cell is 2A x 2A (A = the area setting) and holds four slots, one per quarter,
// alternating across and along. The white plane (plane 4 and above) gets slots widened by the
// widening setting on every side, clamped to the quarter.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "pipeline/print_job.h"

namespace velmora {

// The four settings as typed into the main dialog (decimal text; at most 15 characters are read,
// text that is not a number reads as 0).
struct VentHoleFields {
  std::string area;    // pattern area, 0.1 mm
  std::string width;   // slot width, 0.1 mm
  std::string length;  // slot length, 0.1 mm
  std::string shrink;  // white widening, 0.01 mm
};

// Splits "AREA,WIDTH,LENGTH,SHRINK" (command-line form) into the four fields; missing fields stay
// empty. Any thread.
VentHoleFields ParseVentHoleFields(std::string_view text);

// A slot: lines [lineFrom, lineTo) of every line period and pixels [pixelFrom, pixelTo) of every
// pixel period.
struct VentHoleSlot {
  int32_t lineFrom, lineTo;
  int32_t pixelFrom, pixelTo;
};

// The bounds in 0.01 mm and the pattern on the image grid.
struct VentHolePattern {
  int32_t area, width, length, widening;             // A, W, L, e
  int32_t lengthFrom, lengthTo, widthFrom, widthTo;  // sL, eL, sW, eW
  int32_t whiteLengthFrom, whiteLengthTo;            // sL', eL'
  int32_t whiteWidthFrom, whiteWidthTo;              // sW', eW'
  int32_t periodPixels, periodLines;                 // Px, Py (each at least 1)
  VentHoleSlot colour[4];                            // planes 0..3
  VentHoleSlot white[4];                             // planes 4 and above
};

// Largest accepted area or widening, 0.01 mm (10 m): keeps every bound well inside 32 bits.
constexpr int32_t kVentHoleMaxHundredthsMm = 1000000;

// Reads the four fields and computes the pattern for the X and Y resolution. False, with a log
// line, when a value is negative or too large, or the slot width or length exceeds the area.
// Translation thread (any thread; it only logs).
bool ReadVentHoleSettings(PrintJob& job, const VentHoleFields& fields, uint32_t xResolution,
                          uint32_t yResolution, VentHolePattern* pattern);

// Clears, in place, the pixels of stored line `lineNumber` of plane `plane` (`lineBytes` bytes,
// 4 pixels per byte, leftmost in the top bits) that lie in a slot of that plane. Any thread.
void CutVentHoles(uint8_t* line, uint32_t lineBytes, uint32_t plane, uint32_t lineNumber,
                  const VentHolePattern& pattern);

// Progress of the running or last translation: lines in all and lines written. Written by the
// translation thread, read by the GUI timer.
struct TranslationProgress {
  std::atomic<uint32_t> totalLines{0};
  std::atomic<uint32_t> linesDone{0};
};
TranslationProgress& VentHoleProgress();

// Translates the Parvex file `path` into platform::TranslationFile() with the pattern of
// `fields`. 1 on success; 0 when the file does not initialise, the settings are refused, a line
// cannot be decoded or the output cannot be written completely. Logs through `job`.
// Translation thread (one translation at a time: the parser library keeps one reading).
uint32_t TranslateVentHoles(PrintJob& job, const VentHoleFields& fields, const char* path);

// What the translation needs of the main dialog. The translation thread calls these; an
// implementation hands the button changes to its GUI thread.
class VentHoleDialog {
 public:
  virtual ~VentHoleDialog() = default;
  virtual VentHoleFields ReadFields() = 0;
  virtual void EnableVentHoleButton(bool enabled) = 0;
  virtual void EnablePrintButton(bool enabled) = 0;
};

// What the main dialog hands to the translation thread; kept alive until the thread ends.
struct TranslationRequest {
  char path[512];          // Parvex file, NUL-terminated
  VentHoleDialog* dialog;  // the main dialog
};

// Thread entry: disables the vent-hole and print buttons, translates, enables the print button
// only on success, enables the vent-hole button again. Returns the translation's result.
// Translation thread.
uint32_t TranslationThread(PrintJob& job, const TranslationRequest& request);

}  // namespace velmora
