/*
 * Follows one print job from its create packet to its report, checking on the way what the host
 * sends. ReadJobCreate and ReadJobStart store the packets' values in the report and compare them
 * with the printer's tables and parameter block; CheckSwath later builds on those stored values.
 * Start creates the decoder when a page is wanted, StreamPageTo may then attach a PNG, and Print
 * feeds both with each swath while it counts lines and steps. Deviations are collected as
 * violations and never stop the work.
 */
#include "vprinter/printer_job.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "vprinter/frame_codec.h"

namespace velmora::vprinter {

namespace {

// Appends a violation when the check fails and returns either way, so one packet can yield
// several.
void Expect(std::vector<Violation>& v, bool ok, const char* kind, const std::string& detail) {
  if (!ok) v.push_back({kind, detail});
}

std::string Field(const char* name, uint32_t seen, uint32_t expected) {
  return std::string(name) + " is " + std::to_string(seen) + ", " + std::to_string(expected) +
         " expected";
}

// Dot clock of an X resolution: {multiplier, divisor}; {0, 0} for one the printer lacks.
std::pair<uint8_t, uint8_t> DotClock(uint16_t xResolution) {
  // Each fraction is 150 / X resolution in lowest terms: 150 / 360 = 5/12.
  switch (xResolution) {
    case 270:
      return {5, 9};
    case 300:
      return {1, 2};
    case 360:
      return {5, 12};
    case 450:
      return {1, 3};
    default:
      return {0, 0};
  }
}

// One pass per 300 dpi, but only for the listed resolutions; 0 marks the others.
uint8_t PassesOf(uint16_t yResolution) {
  switch (yResolution) {
    case 600:
      return 2;
    case 1200:
      return 4;
    case 1800:
      return 6;
    case 2400:
      return 8;
    default:
      return 0;
  }
}

// The carriage speed of a speed level at an X resolution (the printer's own table).
uint32_t CarriageSpeed(uint8_t level, uint16_t xResolution) {
  if (xResolution == 0) return 0;
  // Whole-number division at each step, which must stay as it is to match the expected byte: at
  // 360 dpi the base is 43, and level 5 gives 43 * 60 / 100 = 25.
  const uint32_t base = xResolution <= 300 ? 14040u / xResolution : 15480u / xResolution;
  static const uint32_t kPercent[9] = {35, 40, 45, 55, 60, 75, 85, 90, 95};
  if (level >= 1 && level <= 9) return base * kPercent[level - 1] / 100;
  if (level == 10) return base;
  // Level 0 and levels above 10 are not in the table and pass through as the speed itself.
  return level;
}

// Usable carriage travel in 1/150 inch.
uint32_t TravelPositions(const ParameterBlock& parameters) {
  const uint32_t travel = GetU32(parameters.data() + 192);  // 1/600 inch
  // A block without a travel value falls back to 2150 mm: 2150 * 6000 / 254 = 50787 in 1/600 inch,
  // divided by 4 gives 12696.
  return travel != 0 ? travel / 4 : 2150u * 6000u / 254u / 4u;
}

}  // namespace

// Must run before ReadJobStart, which compares its resolutions with the ones stored here and
// derives the image width from lineBits.
void ReadJobCreate(const uint8_t* p, JobReport& r, std::vector<Violation>& v) {
  r.xResolution = GetU16(p + 16);
  r.yResolution = GetU16(p + 18);
  r.lineBits = GetU32(p + 20);
  r.totalLines = GetU32(p + 24);
  Expect(v, p[4] == 0, "job-create-field", Field("byte 4", p[4], 0));
  Expect(v, p[7] == 0, "job-create-field", Field("byte 7", p[7], 0));
  Expect(v, p[8] == static_cast<uint8_t>(r.yResolution / 300), "job-create-field",
         Field("byte 8 (Y resolution / 300)", p[8], r.yResolution / 300));
  Expect(v, p[10] == 15, "job-create-field", Field("byte 10 (step overlap)", p[10], 15));
  Expect(v, r.lineBits != 0, "job-create-field", "a line of 0 bits");
}

// Stores what the host sent, even where it is wrong, and checks it against values worked out
// afresh. `parameters` supplies the speed level and the UV settings the host should have used.
void ReadJobStart(const uint8_t* p, const ParameterBlock& parameters, JobReport& r,
                  std::vector<Violation>& v) {
  r.started = true;
  r.passCount = p[8];
  r.carriageSpeed = p[9];
  r.bidirFine = p[13];
  r.dotClockMul = p[28];
  r.dotClockDiv = p[29];
  r.imageWidthMm = GetU32(p + 20);
  r.imageLines = GetU32(p + 24);
  const uint16_t x = GetU16(p + 16);
  const uint16_t y = GetU16(p + 18);
  Expect(v, x == r.xResolution, "job-start-field", Field("X resolution", x, r.xResolution));
  Expect(v, y == r.yResolution, "job-start-field", Field("Y resolution", y, r.yResolution));
  Expect(v, p[4] == 0, "job-start-field", Field("byte 4", p[4], 0));
  const auto [mul, div] = DotClock(x);
  if (mul == 0) {
    v.push_back({"job-start-resolution",
                 "X resolution " + std::to_string(x) + " is not one of the printer's"});
  } else {
    Expect(v, p[28] == mul && p[29] == div, "job-start-field",
           "dot clock " + std::to_string(p[28]) + "/" + std::to_string(p[29]) + ", " +
               std::to_string(mul) + "/" + std::to_string(div) + " expected");
    // Both parts are packed less one, the divisor above the low three bits: 5/12 gives 11 * 8 | 4
    // = 92.
    const uint8_t clockByte = static_cast<uint8_t>(((div - 1) * 8) | (mul - 1));
    Expect(v, p[7] == clockByte, "job-start-field", Field("byte 7 (dot clock)", p[7], clockByte));
  }
  const uint8_t passes = PassesOf(y);
  if (passes == 0) {
    v.push_back({"job-start-resolution",
                 "Y resolution " + std::to_string(y) + " is not one of the printer's"});
  } else {
    Expect(v, p[8] == passes, "job-start-field", Field("byte 8 (passes)", p[8], passes));
  }
  const uint32_t speed = CarriageSpeed(parameters[82], x);
  // The packet has one byte for the speed, so only the low byte of the computed value is compared.
  Expect(v, p[9] == static_cast<uint8_t>(speed), "job-start-field",
         Field("byte 9 (carriage speed)", p[9], speed));
  Expect(v, p[10] == 20 && p[11] == 1 && p[12] == 1, "job-start-field",
         "bytes 10..12 are not 20, 1, 1");
  Expect(v, GetU16(p + 14) == 1000, "job-start-field",
         Field("carriage shift length", GetU16(p + 14), 1000));
  Expect(v, p[41] == 15, "job-start-field", Field("byte 41", p[41], 15));
  if (x != 0) {
    // A line of 7200 bits at 360 dpi gives (182880 + 10) / 720 = 254 mm; 253 to 255 pass.
    const double mm =
        (static_cast<double>(r.lineBits) * 25.4 + 10.0) / (static_cast<double>(x) * 2.0);
    const uint32_t expected = static_cast<uint32_t>(mm) & 0xFFFF;
    const uint32_t seen = r.imageWidthMm;
    // The tolerance of 1 is written with additions because expected - 1 would wrap around at 0.
    Expect(v, seen + 1 >= expected && seen <= expected + 1, "job-start-field",
           Field("image width (mm)", seen, expected));
  }
  // Guards the divisions below: byte 9 and, through mul, the divisor are then not zero.
  if (p[9] != 0 && mul != 0) {
    // The OR binds last, after the truncating divisions. Speed 25 at 5/12: 48000000 / 3750 =
    // 12800, times 5 / 12 = 5333, with the bits of 0x600000 set on top.
    const uint32_t clock = (48000000u / (p[9] * 150u)) * mul / div | 0x600000u;
    Expect(v, GetU32(p + 36) == clock, "job-start-field",
           Field("dot clock word", GetU32(p + 36), clock));
  }
  // Parameter byte 63 at zero means UV is off, and the packet's UV bytes are then not looked at.
  if (parameters[63] != 0) {
    r.uvOn = true;
    Expect(v,
           p[42] == parameters[63] && p[43] == parameters[64] && p[44] == parameters[65] &&
               p[45] == parameters[66],
           "job-start-field", "the UV settings differ from the parameter block");
  }
}

// The create packet is copied because Start needs it again for the decoder geometry.
PrinterJob::PrinterJob(uint32_t number, const uint8_t* createPacket) {
  report_.jobNumber = number;
  std::memcpy(create_.data(), createPacket, kPacketBytes);
}

// Without rebuildPage no decoder is made, and the page steps in StreamPageTo, FinishPage,
// SummarisePage and Print then do nothing.
void PrinterJob::Start(const uint8_t* packet, const ParameterBlock& parameters, bool rebuildPage,
                       const Mechanics& mechanics, uint32_t pageWidth, uint32_t pageLines) {
  std::memcpy(start_.data(), packet, kPacketBytes);
  if (!rebuildPage) return;
  DecoderGeometry geometry =
      DecoderGeometryFromPrinter(create_.data(), start_.data(), parameters.data());
  // Comes after the geometry is derived from the packets and parameters, so that the mechanical
  // values set explicitly replace the derived ones.
  ApplyMechanics(mechanics, geometry);
  geometry.pageWidth = pageWidth;
  geometry.pageLines = pageLines;
  decoder_ = std::make_shared<HeadDataDecoder>(geometry);
}

void PrinterJob::StreamPageTo(const std::string& path) {
  if (decoder_) stream_ = std::make_unique<PagePngStream>(path);
}

// False with an empty `why` means there was no page to write; false with a text means that writing
// failed.
bool PrinterJob::FinishPage(std::string* why) {
  why->clear();
  if (!stream_ || !decoder_) return false;
  DecodedPage& page = decoder_->PageForWriting();
  if (page.LineCount() == 0) return false;
  const bool written = stream_->Finish(page);
  if (!written) *why = stream_->Error();
  // The peak, like the error text above, has to be read before the reset destroys the stream. A
  // second call then finds no stream and returns false.
  report_.pagePeakLinesHeld = stream_->PeakLinesHeld();
  stream_.reset();
  return written;
}

// Copies the decoder's figures into the report, which can then be read without the decoder.
void PrinterJob::SummarisePage() {
  if (!decoder_) return;
  const DecodedPage& page = decoder_->Page();
  const DecodeStats& stats = decoder_->Stats();
  report_.pageFirstLine = page.FirstLine();
  report_.pageLines = page.LineCount();
  report_.pageWidth = page.Width();
  report_.undecodedSwaths = stats.undecodedSwaths;
  for (int plane = 0; plane < kDecodedPlanes; ++plane) {
    report_.drops[plane] = stats.drops[plane];
    report_.overprintedPixels[plane] = stats.overprintedPixels[plane];
  }
}

// Only collects violations and changes nothing in the job; whether to print the swath is left to
// the caller. Needs the report filled by ReadJobCreate and ReadJobStart.
void PrinterJob::CheckSwath(const uint8_t* h, uint32_t dataLength, const ParameterBlock& parameters,
                            std::vector<Violation>& v) const {
  const uint32_t number = GetU32(h + 20);
  const std::string at = "swath " + std::to_string(number) + ": ";
  Expect(v, h[0] == 0 && h[1] == 0, "swath-header", at + "bytes 0..1 are not zero");
  Expect(v, h[3] <= 1, "swath-header", at + Field("last flag", h[3], 0));
  Expect(v, GetU16(h + 12) == 0 && GetU16(h + 18) == 0 && GetU16(h + 24) == 0, "swath-header",
         at + "a reserved field (12, 18 or 24) is not zero");
  Expect(v, number != 0, "swath-header", "swath number 0");
  if (dataLength == 0) return;  // a paper advance: only the number and the steps mean something
  Expect(v, h[2] <= 1, "swath-header", at + Field("direction", h[2], 0));
  Expect(v, dataLength % 320 == 0, "swath-data-length",
         at + std::to_string(dataLength) + " bytes, not a multiple of 320");
  Expect(v, h[4] == parameters[216], "swath-header",
         at + Field("print mode", h[4], parameters[216]));
  Expect(v, h[5] == 0 || h[5] == 0x1F || h[5] == 0x8F, "swath-header",
         at + Field("spit mode", h[5], 0));
  // Measured against the speed the host itself sent in Job start, so a wrong speed there is not
  // reported again for each swath. Speed 25 gives 15000.
  const uint16_t speed = static_cast<uint16_t>(report_.carriageSpeed * 600u);
  Expect(v, GetU16(h + 6) == speed, "swath-header", at + Field("speed", GetU16(h + 6), speed));
  const uint16_t start = GetU16(h + 8);
  const uint16_t end = GetU16(h + 10);
  // Positions rise in a forward pass and fall in a reverse one; equal ends pass in both.
  if (h[2] == 0) {
    Expect(v, start <= end, "swath-position",
           at + "a forward pass from " + std::to_string(start) + " to " + std::to_string(end));
  } else {
    Expect(v, start >= end, "swath-position",
           at + "a reverse pass from " + std::to_string(start) + " to " + std::to_string(end));
  }
  const uint32_t travel = TravelPositions(parameters);
  Expect(v, std::max(start, end) <= travel, "swath-position",
         at + "position " + std::to_string(std::max(start, end)) + " beyond the carriage travel " +
             std::to_string(travel));
  // A total of 0 sets no limit on the lines fed.
  if (report_.totalLines != 0) {
    Expect(v, GetU32(h + 32) <= report_.totalLines, "swath-lines-fed",
           at + Field("lines fed", GetU32(h + 32), report_.totalLines));
  }
}

// The total counts every repeat, while the list keeps one record per swath number with its own
// count, starting at 1.
void PrinterJob::NoteRepeat(uint32_t number) {
  ++report_.totals.duplicates;
  for (RepeatRecord& r : report_.duplicates) {
    if (r.number == number) {
      ++r.times;
      return;
    }
  }
  report_.duplicates.push_back({number, 1});
}

// Takes a swath as printed even when its number is out of order, and returns the lines printed so
// far.
uint32_t PrinterJob::Print(const uint8_t* h, std::span<const uint8_t> data,
                           std::vector<Violation>& v) {
  SwathRecord s;
  s.number = GetU32(h + 20);
  s.dataBytes = static_cast<uint32_t>(data.size());
  s.direction = h[2];
  s.lastFlag = h[3];
  s.printMode = h[4];
  s.spitMode = h[5];
  s.speed = GetU16(h + 6);
  s.startPosition = GetU16(h + 8);
  s.endPosition = GetU16(h + 10);
  s.spitLength = GetU16(h + 14);
  s.advanceLines = GetU16(h + 16);
  s.advanceSteps = GetU32(h + 28);
  s.linesFed = GetU32(h + 32);

  // After swath 4, number 6 is a gap, while 3 or a second 4 is out of order.
  if (s.number != highest_ + 1) {
    v.push_back({s.number > highest_ ? "swath-number-gap" : "swath-number-order",
                 "swath " + std::to_string(s.number) + " after swath " + std::to_string(highest_)});
  }
  // A late lower number must not pull highest_ back, or the next regular swath would count as a
  // gap.
  highest_ = std::max(highest_, s.number);
  printed_[s.number] = true;

  if (decoder_) {
    decoder_->AddSwath(h, data.data(), data.size());
    // No later swath reaches above the paper advanced so far.
    DecodedPage& page = decoder_->PageForWriting();
    if (stream_) stream_->WriteLinesBefore(page, page.FirstLine() + decoder_->AdvancedLines());
  }

  JobTotals& t = report_.totals;
  ++t.swathsPrinted;
  t.advanceSteps += s.advanceSteps;
  uint64_t lines = 0;
  if (!data.empty()) {
    ++t.dataSwaths;
    t.dataBytes += data.size();
    lines = s.advanceLines;
    // Remembers the latest lines-to-steps ratio, for empty swaths whose advance is known only in
    // steps.
    if (s.advanceSteps != 0 && s.advanceLines != 0) {
      ratioLines_ = s.advanceLines;
      ratioSteps_ = s.advanceSteps;
    }
  } else {
    ++t.emptySwaths;
    // If the last data swath moved 128 lines in 1000 steps, an empty one of 250 steps adds 32.
    // Before any ratio is known it adds none.
    if (ratioSteps_ != 0) lines = static_cast<uint64_t>(s.advanceSteps) * ratioLines_ / ratioSteps_;
  }
  linesFed_ += lines;
  uint64_t printed = linesFed_;
  // Only the reported figure is held to the job's total; linesFed_ goes on counting the whole
  // advance.
  if (report_.totalLines != 0) printed = std::min<uint64_t>(printed, report_.totalLines);
  t.printedLines = static_cast<uint32_t>(std::min<uint64_t>(printed, UINT32_MAX));
  s.printedLinesAfter = t.printedLines;
  report_.swaths.push_back(s);
  return t.printedLines;
}

uint32_t PrinterJob::PassDurationMs(const uint8_t* h, uint32_t dataLength) {
  // Speed field: carriage speed in inches per second x 600; positions in 1/150 inch. The paper
  // moves 20,000 motor steps a second.
  const uint32_t speed = GetU16(h + 6);
  const uint32_t start = GetU16(h + 8);
  const uint32_t end = GetU16(h + 10);
  const uint32_t distance = start > end ? start - end : end - start;
  // 20,000 steps a second are 20 per millisecond.
  uint64_t ms = GetU32(h + 28) / 20u;
  // Distance / 150 inches at speed / 600 inches per second comes to distance * 4000 / speed ms:
  // 3000 positions at 15000 take 800 ms. An empty swath has no carriage travel to add.
  if (speed != 0 && dataLength != 0) ms += static_cast<uint64_t>(distance) * 4000u / speed;
  // No pass is given more than a minute, however large the header's values are.
  return static_cast<uint32_t>(std::min<uint64_t>(ms, 60000));
}

}  // namespace velmora::vprinter
