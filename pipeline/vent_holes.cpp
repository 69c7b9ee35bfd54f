/*
 * Converts four typed settings into slot rectangles on the image grid, then streams a parsed print
 * file line by line through a mask that zeroes the pixels inside those rectangles.
 * TranslationThread brackets the run with button changes and calls TranslateVentHoles, which opens
 * the output, initialises the parser and reads the image size and resolution. The resolution is
 * needed before ReadVentHoleSettings can turn lengths into pixels and lines. After that,
 * CutVentHoles edits each plane's line in one reused buffer just before it is written. The
 * progress counters are the state shared with other threads.
 */
#include "pipeline/vent_holes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "link/log.h"
#include "pipeline/rip_readers.h"
#include "platform/paths.h"
#include "zykreader/include/zykreader.h"

namespace velmora {

namespace {

// A dialog number: at most 15 characters, optional sign and leading blanks, then digits; text
// that is not a number is 0. Held in 64 bits so that 15 digits cannot wrap.
int64_t FieldValue(const std::string& text) {
  const std::string_view s = std::string_view(text).substr(0, 15);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  // Either sign is consumed here, but only '-' sets the flag. Parsing stops at the first
  // non-digit, so "12x" gives 12 and "x12" gives 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

// Area, width and length are entered in 0.1 mm and used in 0.01 mm, with 1 in place of 0.
int64_t TenthsToHundredths(int64_t v) {
  // A negative entry stays negative (-5 becomes -50), so the range check in ReadVentHoleSettings
  // still refuses it.
  return v == 0 ? 1 : v * 10;
}

// Column or line of a bound b (0.01 mm), single precision, truncated toward zero.
int32_t ToGrid(int32_t b, float perHundredth) {
  // Bounds reach at most about 2,000,000 and resolutions at most 65535 dpi, so the product, about
  // 52 million, fits in 32 bits.
  return static_cast<int32_t>(static_cast<float>(b) * perHundredth);
}

// The four slots of one plane group from its bounds along (l) and across (w).
void BuildSlots(VentHoleSlot* slots, int32_t a, int32_t sl, int32_t el, int32_t sw, int32_t ew,
                float fx, float fy) {
  // Slots 0 and 3 lie in diagonally opposite quarters with their length along the pixels; slots 1
  // and 2 have their length down the lines. Adding a moves a bound into the second half of the
  // cell.
  slots[0] = {ToGrid(sw, fy), ToGrid(ew, fy), ToGrid(sl, fx), ToGrid(el, fx)};
  slots[1] = {ToGrid(a + sl, fy), ToGrid(a + el, fy), ToGrid(sw, fx), ToGrid(ew, fx)};
  slots[2] = {ToGrid(sl, fy), ToGrid(el, fy), ToGrid(a + sw, fx), ToGrid(a + ew, fx)};
  slots[3] = {ToGrid(a + sw, fy), ToGrid(a + ew, fy), ToGrid(a + sl, fx), ToGrid(a + el, fx)};
}

}  // namespace

VentHoleFields ParseVentHoleFields(std::string_view text) {
  VentHoleFields f;
  std::string* out[4] = {&f.area, &f.width, &f.length, &f.shrink};
  for (int i = 0; i < 4 && !text.empty(); ++i) {
    // Without a comma, find returns npos and substr takes the whole remainder. "50,,30" gives area
    // 50, an empty width, length 30 and an empty shrink; text after a fourth comma is dropped.
    const size_t comma = text.find(',');
    *out[i] = std::string(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return f;
}

bool ReadVentHoleSettings(PrintJob& job, const VentHoleFields& fields, uint32_t xResolution,
                          uint32_t yResolution, VentHolePattern* pattern) {
  const int64_t a = TenthsToHundredths(FieldValue(fields.area));
  const int64_t w = TenthsToHundredths(FieldValue(fields.width));
  const int64_t l = TenthsToHundredths(FieldValue(fields.length));
  // The widening is already in 0.01 mm and may be 0, so it skips the conversion used for the other
  // three.
  const int64_t e = FieldValue(fields.shrink);
  const auto inRange = [](int64_t v) { return v >= 0 && v <= kVentHoleMaxHundredthsMm; };
  if (!inRange(a) || !inRange(w) || !inRange(l) || !inRange(e)) {
    Log(job, "透气孔参数超出范围: area %lld, width %lld, length %lld, shrink %lld",
        static_cast<long long>(a), static_cast<long long>(w), static_cast<long long>(l),
        static_cast<long long>(e));
    return false;
  }
  // A slot larger than its quarter would give negative start bounds below. The pattern is written
  // only after both checks, so a refusal leaves the caller's copy untouched.
  if (w > a || l > a) {
    Log(job, "透气孔参数错误: 线条宽(%lld)或线条长(%lld)大于区域尺寸(%lld)",
        static_cast<long long>(w), static_cast<long long>(l), static_cast<long long>(a));
    return false;
  }

  VentHolePattern& p = *pattern;
  p = {};
  p.area = static_cast<int32_t>(a);
  p.width = static_cast<int32_t>(w);
  p.length = static_cast<int32_t>(l);
  p.widening = static_cast<int32_t>(e);
  // Centres the slot in its quarter. With area 500 and length 300, lengthFrom is 100 and lengthTo
  // is 399.
  p.lengthFrom = (p.area - p.length) / 2;
  p.lengthTo = p.area - p.lengthFrom - 1;
  p.widthFrom = (p.area - p.width) / 2;
  p.widthTo = p.area - p.widthFrom - 1;
  p.whiteLengthFrom = std::max(0, p.lengthFrom - p.widening);
  p.whiteLengthTo = std::min(p.lengthTo + p.widening, p.area - 1);
  p.whiteWidthFrom = std::max(0, p.widthFrom - p.widening);
  p.whiteWidthTo = std::min(p.widthTo + p.widening, p.area - 1);

  // There are 2540 hundredths of a millimetre in an inch, so these are pixels and lines per 0.01
  // mm. At 720 dpi, bounds 100 and 399 become pixels 28 and 113.
  const float fx = static_cast<float>(xResolution) / 2540.0f;
  const float fy = static_cast<float>(yResolution) / 2540.0f;
  // A low or zero resolution could truncate the period to 0; the minimum of 1 keeps the modulo in
  // CutVentHoles defined and its base loop advancing.
  p.periodPixels = std::max(1, ToGrid(2 * p.area, fx));
  p.periodLines = std::max(1, ToGrid(2 * p.area, fy));
  BuildSlots(p.colour, p.area, p.lengthFrom, p.lengthTo, p.widthFrom, p.widthTo, fx, fy);
  BuildSlots(p.white, p.area, p.whiteLengthFrom, p.whiteLengthTo, p.whiteWidthFrom, p.whiteWidthTo,
             fx, fy);
  return true;
}

void CutVentHoles(uint8_t* line, uint32_t lineBytes, uint32_t plane, uint32_t lineNumber,
                  const VentHolePattern& pattern) {
  const VentHoleSlot* slots = plane < 4 ? pattern.colour : pattern.white;
  const int64_t pixels = static_cast<int64_t>(lineBytes) * 4;
  const int64_t period = pattern.periodPixels;
  const int32_t y = static_cast<int32_t>(lineNumber % static_cast<uint32_t>(pattern.periodLines));
  for (int s = 0; s < 4; ++s) {
    const VentHoleSlot& slot = slots[s];
    if (y < slot.lineFrom || y >= slot.lineTo) continue;
    // x mod Px is always below Px, so only the part of the range below Px can match.
    const int64_t from = std::max<int64_t>(slot.pixelFrom, 0);
    const int64_t to = std::min<int64_t>(slot.pixelTo, period);
    // Nothing is cut when both bounds of a narrow slot truncate to the same pixel.
    if (from >= to) continue;
    for (int64_t base = 0; base < pixels; base += period) {
      for (int64_t x = base + from; x < base + to && x < pixels; ++x) {
        // Clears one 2-bit pixel and keeps its three neighbours: for x % 4 == 1 the mask is ~0x30,
        // or 0xCF.
        line[x / 4] &= static_cast<uint8_t>(~(0xC0u >> (2 * (x % 4))));
      }
    }
  }
}

TranslationProgress& VentHoleProgress() {
  static TranslationProgress progress;
  return progress;
}

uint32_t TranslateVentHoles(PrintJob& job, const VentHoleFields& fields, const char* path) {
  const std::string outPath = platform::TranslationFile();
  const size_t slash = outPath.rfind('/');
  if (slash != std::string::npos) platform::MakeFolders(outPath.substr(0, slash));
  // Opening with "wb" empties any earlier result at once, even if the input is then refused. Each
  // return from here on has to close out.
  FILE* out = std::fopen(outPath.c_str(), "wb");
  if (!out) {
    Log(job, "%s Open fail!", outPath.c_str());
    return 0;
  }
  if (!InitFromFile(path)) {
    Log(job, "打印文件%s初始化失败,请检查文件是否存在", path);
    std::fclose(out);
    return 0;
  }

  const uint32_t planes = static_cast<uint32_t>(std::clamp(GetJobColors(), 0, 0xFF));
  int32_t infoBits = 0, infoLines = 0, infoDepth = 0, infoX = 0, infoY = 0;
  GetInfo(&infoBits, &infoLines, &infoDepth);
  GetResolution(&infoX, &infoY);
  // Negative values from the parser become 0 instead of wrapping to huge unsigned counts.
  const uint32_t lineBits = infoBits < 0 ? 0 : static_cast<uint32_t>(infoBits);
  const uint32_t lines = infoLines < 0 ? 0 : static_cast<uint32_t>(infoLines);
  const uint32_t bitsPerPixel = infoDepth < 0 ? 0 : static_cast<uint32_t>(infoDepth);
  const uint32_t x = static_cast<uint32_t>(std::clamp<int32_t>(infoX, 0, 0xFFFF));
  const uint32_t y = static_cast<uint32_t>(std::clamp<int32_t>(infoY, 0, 0xFFFF));
  const uint64_t lineBytes = StoredLineBytes(kLineFormatParvex, lineBits, 0);
  // This bound is checked before the 64-bit size is narrowed for the header, the buffer and the
  // reader calls.
  if (lineBytes > kReaderLineBufferBytes) {
    Log(job, "Parvex files:%s, line size error!%d-%d", path,
        static_cast<int>(std::min<uint64_t>(lineBytes, 0x7FFFFFFF)),
        static_cast<int>(kReaderLineBufferBytes));
    std::fclose(out);
    return 0;
  }

  // Bytes not set below stay 0. The plane count and resolutions were clamped above to fit their
  // one-byte and two-byte fields.
  uint8_t head[kRasterHeaderBytes] = {};
  PutU16(head + 4, x);
  PutU16(head + 8, y);
  PutU32(head + 12, static_cast<uint32_t>(lineBytes));
  PutU32(head + 16, lines);
  PutU32(head + 20, lineBits / 2);
  head[28] = static_cast<uint8_t>(planes);
  PutU32(head + 32, bitsPerPixel);
  TranslationProgress& progress = VentHoleProgress();
  progress.linesDone = 0;
  progress.totalLines = lines;

  VentHolePattern pattern;
  if (!ReadVentHoleSettings(job, fields, x, y, &pattern)) {
    std::fclose(out);
    return 0;
  }

  bool written = std::fwrite(head, 1, sizeof head, out) == sizeof head;
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  for (uint32_t row = 0; row < lines && written; ++row) {
    // Output order is all planes of one row, then the next row.
    for (uint32_t p = 0; p < planes && written; ++p) {
      if (!GetImageByLine(line.data(), static_cast<int32_t>(p), static_cast<int32_t>(row),
                          static_cast<int32_t>(lineBytes))) {
        std::fclose(out);
        return 0;
      }
      CutVentHoles(line.data(), static_cast<uint32_t>(lineBytes), p, row, pattern);
      written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    progress.linesDone = row + 1;
  }
  // fclose comes first so that it runs even after a failed write; it also flushes buffered data,
  // so a full disk may only show up here.
  written = (std::fclose(out) == 0) && written;
  if (!written) {
    Log(job, "%s write fail!", outPath.c_str());
    return 0;
  }
  return 1;
}

uint32_t TranslationThread(PrintJob& job, const TranslationRequest& request) {
  // strnlen stops at the array's end if no NUL is found.
  const std::string path(request.path, strnlen(request.path, sizeof request.path));
  VentHoleDialog& dialog = *request.dialog;
  dialog.EnableVentHoleButton(false);
  dialog.EnablePrintButton(false);
  const uint32_t result = TranslateVentHoles(job, dialog.ReadFields(), path.c_str());
  // After a failure the print button stays disabled, while the vent-hole button is always given
  // back for another try.
  if (result == 1) dialog.EnablePrintButton(true);
  dialog.EnableVentHoleButton(true);
  return result;
}

}  // namespace velmora
