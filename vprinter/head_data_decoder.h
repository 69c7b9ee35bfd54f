// Rebuilds the printed page from the swaths a printer receives.
//
// A swath is a 36-byte header and head data organised by pixel column: column X is bytes
// X * 1600 .. X * 1600 + 1599, 100 groups of 16 bytes (bytes 0..3 head A first nozzle slot, one
// byte per lane 0..3; 4..7 head A second slot; 8..11 and 12..15 the same for head B). In a lane
// byte, bits 0-1 hold the pair's first row in half 0, bits 2-3 the first row in half 1, bits 4-5
// the second row in half 0, bits 6-7 the second row in half 1. Drop codes: 01 small, 11 large
// (10 is not a drop code and is counted as invalid).
//
// The decoder undoes that layout: for every drop it finds head, nozzle row and nozzle, then the
// place on the paper:
//   - ink: a head A row carries the ink of its code in head A's colour sequence (0 cyan ->
//     plane 1, 1 magenta -> plane 2, 2 yellow -> plane 3, 3 black -> plane 0; any other code:
//     no ink, the drop is counted in dropsWithoutInk); every head B row carries white (plane 4).
//   - line: originLine + paper advanced before the swath + nozzle x passCount, plus, with a
//     double head (headLayout 0x30), layerDelayLines for head A and headBVerticalOffset for
//     head B. The advance is the header's line count (offset 16) for a swath with data; for a
//     swath without data it is its motor steps (offset 28) converted with the lines-per-steps
//     ratio of the data swaths.
//   - pixel: the pixel index within a pass-buffer row (0 .. 4 x rowStride - 1; the stored image
//     line begins at pixel 4 x rowLeadBytes). A row's offset is rowOffset[row] in a forward
//     pass and rowOffset[0] - rowOffset[row] + bidirOffset in a reverse one; with a double head
//     head A adds 10 and head B headBOffsetForward / headBOffsetReverse. Forward: pixel =
//     column - offset; reverse (header byte 2 = 1): pixel = 4 x rowStride - 1 - (column - offset).
//
// Value of a pixel of a plane (2 bits): from all drops of that plane's ink that landed on it,
// L large and S small: L >= 2 -> 3, L = 1 -> 2, otherwise S >= 1 -> 1. So in one pass a small drop
// on either row of a pair gives 1, a large drop on one row 2, large drops on both rows 3. A pixel
// inked by more than one swath is counted as over-printed. The page holds at most 4 Mi lines
// below originLine; drops beyond are counted as outside the row.
//
// Usage (one page, one thread):
//   DecoderGeometry g = DecoderGeometryFromJob(job);   // or ...FromPrinter(create, start, block)
//   g.originLine = firstSwathPassNumber * job.stepLines - job.historyRows;   // optional alignment
//   HeadDataDecoder decoder(g);
//   for (each swath sent) decoder.AddSwath(header, data, dataLength);
//   decoder.Page().Value(plane, line, pixel); decoder.Stats().overprintedPixels[plane];
//   WritePagePng(decoder.Page(), "page.png");
//
// A HeadDataDecoder and its page belong to the thread that uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/print_job.h"

namespace velmora {

constexpr int kDecodedPlanes = 5;  // 0 black, 1 cyan, 2 magenta, 3 yellow, 4 white

constexpr uint32_t kHeadNozzles = 400;  // nozzles of one row

// The key of a nozzle in DecoderGeometry::deadNozzles: head (0 A, 1 B), row 0..7, nozzle 0..399.
constexpr uint32_t DeadNozzleKey(uint32_t headB, uint32_t row, uint32_t nozzle) {
  return (headB * 8 + row) * kHeadNozzles + nozzle;
}

// The job geometry the decoder needs.
struct DecoderGeometry {
  uint16_t xResolution = 0;
  uint16_t yResolution = 0;
  uint8_t passCount = 0;              // P: the nozzles of a row are P image lines apart
  uint8_t headLayout = 0;             // parameter byte 90 & 0xF0; 0x30 = double head
  uint8_t headCountIndex = 0;         // parameter byte 91 & 0x0F (informational)
  uint8_t nozzleType = 0;             // parameter byte 91 >> 4 (informational)
  uint16_t rowOffset[8] = {};         // column offsets of the eight nozzle rows
  uint8_t colourSequence[2][8] = {};  // colour codes of the rows of heads A and B
  uint16_t bidirOffset = 0;
  uint16_t headBOffsetForward = 0;
  uint16_t headBOffsetReverse = 0;
  uint16_t headBVerticalOffset = 0;
  int32_t layerDelayLines = 0;
  uint8_t dotClockDiv = 0;  // needed only to derive rowStride from a swath's data length
  uint32_t rowStride = 0;   // bytes of a pass-buffer row; 0 = derive from each data swath
  uint16_t stepLines = 0;   // 0 = learn the lines-per-steps ratio from the data swaths
  uint32_t stepMotorSteps = 0;
  int64_t originLine = 0;  // image line of pass-buffer row 0 in the first swath received
  // Machine state (vprinter/mechanics.h): the true paper advance per motor step in lines (0 =
  // each swath's line count, or for swaths without data the step ratio) and the head's lean in
  // pixels to the right per line below its first nozzle (0 = upright).
  double linesPerStep = 0;
  double skewPerLine = 0;
  // Nozzles that do not fire, each DeadNozzleKey(headB, row, nozzle); their drops land nowhere
  // and are counted in dropsOnDeadNozzles (empty = every nozzle fires).
  std::vector<uint32_t> deadNozzles;
  // Pixels of each line the page keeps from its left edge and lines it keeps from its top (0 =
  // all). Drops beyond are counted as outside the row.
  uint32_t pageWidth = 0;
  uint32_t pageLines = 0;

  bool DoubleHead() const { return headLayout == 0x30; }
};

// The geometry of a job after its print base setup.
DecoderGeometry DecoderGeometryFromJob(const PrintJob& job);

// The geometry as the printer knows it: the 64-byte "Job create" and "Job start" packets and the
// 252-byte parameter block it answered "Job create" with. rowStride and the step ratio are left
// 0 (derived from the swaths).
DecoderGeometry DecoderGeometryFromPrinter(const uint8_t jobCreate[64], const uint8_t jobStart[64],
                                           const uint8_t parameters[252]);

// The rowStride that a data swath of `dataLength` bytes implies: dataLength is
// (swathSpan + 2 x rowStride + 128) x 3200 with swathSpan from rowOffset[0] and dotClockDiv: a
// print file's span first, then the spans of the test patterns drawn straight into head data
// (which may also fit the first form and then give a row a few bytes short). 0 when the length
// fits none of them or the geometry lacks dotClockDiv.
uint32_t RowStrideFromDataLength(const DecoderGeometry& geometry, size_t dataLength);

struct DecodeStats {
  uint32_t swaths = 0;                  // every AddSwath
  uint32_t dataSwaths = 0;              // swaths with head data
  uint32_t emptySwaths = 0;             // paper-advance swaths (no data)
  uint32_t undecodedSwaths = 0;         // data swaths whose row width could not be determined
  uint32_t unknownAdvance = 0;          // empty swaths before the step ratio was known (no advance)
  uint32_t badHeaders = 0;              // direction byte other than 0/1, or a non-zero zero field
  uint64_t drops[kDecodedPlanes] = {};  // drops decoded per plane
  uint64_t overprintedPixels[kDecodedPlanes] = {};  // pixels inked by two or more swaths
  uint64_t invalidCodes = 0;                        // 2-bit codes 10
  uint64_t dropsWithoutInk = 0;     // drops on head A rows whose colour code is not an ink
  uint64_t dropsOutsideRow = 0;     // drops whose pixel lies outside the pass-buffer row
  uint64_t dropsOnDeadNozzles = 0;  // drops on the page sent to nozzles that do not fire
};

// The decoded page: for each plane, line and pixel the value and the number of swaths that
// inked it. Lines run from FirstLine() to FirstLine() + LineCount() - 1; reads outside give 0.
class DecodedPage {
 public:
  int64_t FirstLine() const { return firstLine_; }
  uint32_t LineCount() const { return static_cast<uint32_t>(rows_.size()); }
  uint32_t Width() const { return width_; }

  uint8_t Value(int plane, int64_t line, int64_t pixel) const;
  uint8_t Passes(int plane, int64_t line, int64_t pixel) const;
  // Values of `count` pixels from `first` packed 4 to a byte, first pixel in the top bits (the
  // form of a print file's plane line and of a pass-buffer row).
  std::vector<uint8_t> PackedLine(int plane, int64_t line, int64_t first, uint32_t count) const;
  // First and last line with a non-zero pixel in `plane`; false when the plane is empty.
  bool InkedLines(int plane, int64_t& first, int64_t& last) const;
  // Frees the lines above `line` once they are written out: they read as 0 from then on, and
  // drops that would land on them are counted as outside the row. LineCount() stays.
  void ReleaseLinesBefore(int64_t line);
  // Bytes of page lines held in memory.
  size_t BytesHeld() const { return heldBytes_; }

 private:
  friend class HeadDataDecoder;
  friend void RenderPageRow(const DecodedPage& page, int64_t line, uint8_t* rgb);
  // A line holds each plane's values packed 32 to a 64-bit word, pixel i in bits 2(i % 32) and
  // up of word i / 32. Once a pixel of a line is inked by a second swath the line gets a byte per
  // pixel and plane counting the swaths beyond the first (0 = one swath, if inked at all).
  const uint64_t* LineAt(int64_t line) const;

  static constexpr int64_t kMaxLines = int64_t{1} << 22;  // drops further down are refused

  int64_t firstLine_ = 0;
  int64_t released_ = 0;  // rows 0 .. released_ - 1 are freed
  uint32_t width_ = 0;
  uint32_t words_ = 0;                               // words of a plane in a line
  size_t heldBytes_ = 0;                             // bytes of the lines and pass counts allocated
  std::vector<std::unique_ptr<uint64_t[]>> rows_;    // kDecodedPlanes x words_ per line
  std::vector<std::unique_ptr<uint8_t[]>> repeats_;  // kDecodedPlanes x width_, or nullptr
};

class HeadDataDecoder {
 public:
  explicit HeadDataDecoder(const DecoderGeometry& geometry);

  // Decodes one swath: `header` is its 36-byte header, `data` its head data. Returns false when
  // its data could not be placed (unknown row width); its paper advance is applied all the same.
  bool AddSwath(const uint8_t header[36], const uint8_t* data, size_t dataLength);
  bool AddSwath(const Swath& swath) { return AddSwath(swath.header, swath.data, swath.dataLength); }

  const DecodedPage& Page() const { return page_; }
  // The page for a writer that frees the lines it has written (DecodedPage::ReleaseLinesBefore).
  DecodedPage& PageForWriting() { return page_; }
  const DecodeStats& Stats() const { return stats_; }
  // Lines of paper advanced so far.
  int64_t AdvancedLines() const { return advanced_; }

 private:
  // Where one 2-bit field of a column lands, fixed by the geometry: its plane (-1 none), the
  // index of its head and row (head B rows 8..15), its nozzle, and its line below the swath's
  // first line.
  struct FieldTarget {
    int64_t line;
    int8_t plane;
    uint8_t headRow;
    uint16_t nozzle;
    int32_t skewShift;  // pixels the lean of the head moves this nozzle
    bool dead;          // the nozzle does not fire
  };
  void AddLinesThrough(int64_t index);
  void SetWidth(uint32_t width);
  // Puts the 2-bit states of 32 pixels from pixel `first` onto the swath's line of `slot`.
  void Place(size_t slot, int64_t first, uint64_t states);
  // Lays the swath's lines onto the page; `rowBase` is the page row of the swath's first line.
  void MergeSwath(int64_t rowBase);
  // Moves the paper by a swath's advance.
  void Advance(uint16_t lines, uint32_t steps);

  DecoderGeometry geometry_;
  std::vector<FieldTarget> targets_;  // 4 per column byte
  DecodedPage page_;
  DecodeStats stats_;
  int64_t advanced_ = 0;
  double fedLines_ = 0;    // with linesPerStep: the exact advance, advanced_ rounds it
  int64_t lineLimit_ = 0;  // lines the page may hold
  uint32_t ratioLines_ = 0;
  uint32_t ratioSteps_ = 0;
  // The swath being decoded, before it is laid onto the page: one line per nozzle and plane
  // (slot nozzle x kDecodedPlanes + plane; a nozzle of a head prints one line per plane in a
  // swath), packed like a page line but word by word (word w of every slot, then word w + 1),
  // with the range of words written.
  std::vector<uint64_t> swathLines_;
  std::vector<std::pair<uint32_t, uint32_t>> dirty_;  // per slot: first word, end word
  int64_t slotLine_[2] = {};  // line below the swath's first line of nozzle 0 of head A, B
};

// Writes the page as an 8-bit RGB PNG: on the left the four colour planes on white paper, on the
// right (after a grey gap) the white plane on a dark background; a value v covers v/3 of a pixel.
// False when the page is empty or the file cannot be written.
bool WritePagePng(const DecodedPage& page, const std::string& path);

// The picture's layout: grey gap between the colour planes and the white plane, and its width.
constexpr uint32_t kPageGap = 8;
inline uint32_t PagePictureWidth(const DecodedPage& page) {
  return 2 * page.Width() + kPageGap;
}
// The picture's colour of a pixel with `values` (planes 0..4) on the colour side and on the white
// side, as RenderPageRow draws it.
void PixelColours(const uint8_t values[kDecodedPlanes], uint8_t colour[3], uint8_t white[3]);
// Draws page line `line` as PagePictureWidth() RGB pixels into `rgb`, as WritePagePng does.
void RenderPageRow(const DecodedPage& page, int64_t line, uint8_t* rgb);

}  // namespace velmora
