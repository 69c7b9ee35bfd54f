// The wizard test images: synthetic images that exist only as a geometry record and a line
// generator and go through the normal line intake, so the calibration values under test (paper
// feed step and fine value, bidirectional value, head gaps) are applied as in a real job.
//
// Each print takes the values its wizard page shows. Text fields are passed as the text typed
// (read as at most 7 characters, converted as a signed decimal; text that is not a number gives
// 0), list selections as their index. Each print clears `job`, reads the printer's parameters
// into `block`, opens a job, runs its generator and ends the job: true, or false when the
// parameter block could not be read (no log, no job).
//
// Threads: the GUI thread (wizard pages, velmoractl's main thread); the transmit thread sends
// the swaths meanwhile and the generator blocks in the line intake when the queue is full.
#pragma once

#include <cstdint>
#include <string>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"

namespace velmora {

// A page's text field as a number: at most 7 characters, leading blanks, an optional sign, then
// digits up to the first other character; no digits give 0. Any thread.
int32_t PageFieldValue(const std::string& text);

// Step 3, vertical axis (page 144).
struct VerticalAxisPage {
  uint8_t passIndex = 0;  // pass list (1280): 0..4 for 2, 3, 4, 6, 8 passes
  std::string stepText;   // step field (1331): feedCalibration
  std::string fineText;   // fine field (1277): feedCorrection
};
// Bidirectional steps (pages 143 and 157).
struct BidirPage {
  uint8_t resolutionIndex = 0;  // resolution list (1282): 270, 300, 360, 450 dpi
  std::string valueText;        // value field (1257): bidirOffset
  std::string fineText;         // fine field (1339): bidirFine (low byte)
};
// Horizontal head gap (page 145).
struct HeadGapHorizontalPage {
  uint8_t resolutionIndex = 0;
  std::string forwardText;  // L->R field (1277): headBOffsetForward (low byte)
  std::string reverseText;  // R->L field (1278): headBOffsetReverse (low byte)
  uint8_t direction = 0;    // 0 L->R, 1 R->L: the direction of every pass
};
// Vertical head gap (page 146).
struct HeadGapVerticalPage {
  uint8_t passIndex = 0;
  std::string valueText;  // value field (1278): headBVerticalOffset (low byte)
};
// Comprehensive print (page 154): the values come from the parameter block.
struct ComprehensivePage {
  uint8_t resolutionIndex = 0;
  uint8_t passIndex = 0;  // the page lists pass indexes 0..3
};

// The six prints; `ripKind` is the main window's RIP selection. GUI thread.
bool PrintVerticalAxis(PrintJob& job, PrinterParameters& block, const VerticalAxisPage& page,
                       uint8_t ripKind = RipKindValue(RipKind::Parvex));
bool PrintBidirSingleHead(PrintJob& job, PrinterParameters& block, const BidirPage& page,
                          uint8_t ripKind = RipKindValue(RipKind::Parvex));
bool PrintHeadGapHorizontal(PrintJob& job, PrinterParameters& block,
                            const HeadGapHorizontalPage& page,
                            uint8_t ripKind = RipKindValue(RipKind::Parvex));
bool PrintHeadGapVertical(PrintJob& job, PrinterParameters& block, const HeadGapVerticalPage& page,
                          uint8_t ripKind = RipKindValue(RipKind::Parvex));
bool PrintBidirTwoHead(PrintJob& job, PrinterParameters& block, const BidirPage& page,
                       uint8_t ripKind = RipKindValue(RipKind::Parvex));
bool PrintComprehensive(PrintJob& job, PrinterParameters& block, const ComprehensivePage& page,
                        uint8_t ripKind = RipKindValue(RipKind::Parvex));

// The generators: each hands the image's plane lines to the line intake until the image is done,
// the intake refuses a line or the job must stop. GUI thread, job started.
void VerticalAxisImage(PrintJob& job);
void BidirImage(PrintJob& job);
void HeadGapHorizontalImage(PrintJob& job);
void HeadGapVerticalImage(PrintJob& job);
void BidirTwoHeadImage(PrintJob& job);
void ComprehensiveImage(PrintJob& job);

// Seeds the noise of the vertical axis and comprehensive images with `seed` instead of the tick
// count, so that their prints come out the same every time (0 = the tick count again). Any
// thread; takes effect at the next image.
void SetImageNoiseSeed(uint32_t seed);

// The 32 two-bit dot levels of the comprehensive background.
extern const uint8_t kDitherLevels[32];

// Bytes of the scratch buffer a generator builds each plane line in.
constexpr uint32_t kImageScratchBytes = 204800;

}  // namespace velmora
