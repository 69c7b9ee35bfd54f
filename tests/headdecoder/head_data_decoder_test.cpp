// The head-data decoder against swaths written by hand from the head-data layout.
#include "vprinter/head_data_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "pipeline/print_job.h"

namespace velmora {
namespace {

// One column holds 100 groups of 16 bytes; in a group, bytes 0 to 7 belong to head A and 8 to 15
// to head B.
constexpr uint32_t kColumn = 1600;
// The two drop codes that print. Code 2 is the remaining non-zero value of a two-bit field, and
// the decoder must count it as invalid.
constexpr uint8_t kSmall = 1;
constexpr uint8_t kLarge = 3;

// Places one drop by the layout rules: the pair lane of the row, first/second row, the half of
// the nozzle, and the group and slot (rows 4..7 upward from group 0, rows 0..3 downward from 99).
void PutDrop(std::vector<uint8_t>& data, bool headB, int row, int nozzle, int column,
             uint8_t code) {
  // Rows r and 7 - r share a lane, that is a byte, and kFirst tells them apart: the first row of a
  // pair uses the low four bits, its partner the high four.
  static const int kLane[8] = {0, 2, 1, 3, 3, 1, 2, 0};
  static const bool kFirst[8] = {true, true, false, false, true, true, false, false};
  const int lane = kLane[row];
  const int m = nozzle % 200;
  const int k = m / 2;
  // Within the four bits of a row, nozzles n and n + 200 have two bits each. Lanes 0 and 2 put
  // nozzles 200 to 399 in the upper two, lanes 1 and 3 put nozzles 0 to 199 there.
  const bool upperHalf = (lane == 0 || lane == 2) ? nozzle >= 200 : nozzle < 200;
  int group, slot;
  if (row >= 4) {
    group = k;
    slot = m % 2;
  } else {
    group = 99 - k;
    slot = m % 2 == 0 ? 1 : 0;
  }
  // Row 0, nozzle 0, column 305 gives group 99 and slot 1, so byte 305 x 1600 + 99 x 16 + 4.
  const size_t byte =
      static_cast<size_t>(column) * kColumn + group * 16 + slot * 4 + lane + (headB ? 8 : 0);
  const int shift = (kFirst[row] ? 0 : 4) + (upperHalf ? 2 : 0);
  ASSERT_LT(byte, data.size());
  // ORed because up to four drops share a byte. Placing one drop twice with codes 1 and 2 would
  // read back as 3, which is why the random tests below refuse a field that is already used.
  data[byte] |= static_cast<uint8_t>(code << shift);
}

// A swath header with the fields the tests vary: direction, paper advance in lines and in motor
// steps, the numbers stored low byte first. 399 lines become 0x8F, 0x01 in bytes 16 and 17. The
// rest stays zero, as the decoder's header check demands of several bytes.
std::array<uint8_t, 36> Header(uint8_t direction, uint16_t lines, uint32_t steps) {
  std::array<uint8_t, 36> h{};
  h[2] = direction;
  h[16] = static_cast<uint8_t>(lines);
  h[17] = static_cast<uint8_t>(lines >> 8);
  for (int i = 0; i < 4; ++i) h[28 + i] = static_cast<uint8_t>(steps >> (8 * i));
  return h;
}

// 300 dpi, two passes, rows of 9 bytes (36 pixels); head A rows carry K C M Y Y M C K.
DecoderGeometry SmallGeometry() {
  DecoderGeometry g;
  g.xResolution = 300;
  g.yResolution = 600;
  g.passCount = 2;
  // Column distance of each head row from row 7. In a forward pass pixel i of row r sits in column
  // offsets[r] + i.
  const uint16_t offsets[8] = {300, 288, 204, 192, 108, 96, 12, 0};
  std::copy(std::begin(offsets), std::end(offsets), g.rowOffset);
  // Code 3 stands for plane 0 and codes 0, 1 and 2 for planes 1, 2 and 3. Rows r and 7 - r carry
  // the same code and so print the same plane.
  const uint8_t seq[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  std::copy(std::begin(seq), std::end(seq), g.colourSequence[0]);
  g.bidirOffset = 7;
  g.dotClockDiv = 2;
  g.rowStride = 9;
  return g;
}

constexpr int kRowPixels = 36;
// Wide enough for the offsets used with these swaths: in the random test the last pixel of head
// B's row 7 in reverse is column 300 + 7 + 41 + 35 = 383.
constexpr size_t kSwathColumns = 400;

std::vector<uint8_t> EmptyData() {
  return std::vector<uint8_t>(kSwathColumns * kColumn, 0);
}

// The plane of head A row `row` in SmallGeometry.
int PlaneOfRow(int row) {
  static const int kPlane[8] = {0, 1, 2, 3, 3, 2, 1, 0};
  return kPlane[row];
}

// Counts non-zero pixels over the whole page and all planes, so a test that knows its own pixels
// can also show that nothing landed elsewhere.
int CountInked(const DecodedPage& page) {
  int n = 0;
  for (int p = 0; p < kDecodedPlanes; ++p) {
    for (uint32_t l = 0; l < page.LineCount(); ++l) {
      for (uint32_t x = 0; x < page.Width(); ++x) n += page.Value(p, page.FirstLine() + l, x) != 0;
    }
  }
  return n;
}

TEST(HeadDataDecoder, LargeDropsOnBothRowsOfNozzleZero) {
  const DecoderGeometry g = SmallGeometry();
  std::vector<uint8_t> data = EmptyData();
  // Pixel 5, value 3, plane 0 (code 3 in rows 0 and 7), forward: row 0 in group 99, slot 1,
  // lane 0, bits 0-1 of column 300 + 5; row 7 in group 0, slot 0, lane 0, bits 4-5 of column 5.
  data[(300 + 5) * kColumn + 99 * 16 + 4] = 0x03;
  data[5 * kColumn + 0] = 0x30;
  HeadDataDecoder decoder(g);
  auto h = Header(0, 399, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  const DecodedPage& page = decoder.Page();
  EXPECT_EQ(page.Width(), 36u);
  EXPECT_EQ(page.Value(0, 0, 5), 3);
  EXPECT_EQ(page.Passes(0, 0, 5), 1);
  EXPECT_EQ(CountInked(page), 1);
  // Both rows print the pixel in one swath: two drops, but one pass, and so no overprint.
  EXPECT_EQ(decoder.Stats().drops[0], 2u);
  EXPECT_EQ(decoder.Stats().overprintedPixels[0], 0u);
  EXPECT_EQ(decoder.AdvancedLines(), 399);
}

TEST(HeadDataDecoder, Nozzle200SharesTheByteOfNozzle0InTheOtherHalf) {
  std::vector<uint8_t> data = EmptyData();
  data[(300 + 2) * kColumn + 99 * 16 + 4] = 0x0C;  // row 0, half 1: nozzle 200, large
  HeadDataDecoder decoder(SmallGeometry());
  auto h = Header(0, 399, 1000);
  decoder.AddSwath(h.data(), data.data(), data.size());
  EXPECT_EQ(decoder.Page().Value(0, 400, 2), 2);  // nozzle 200 x P = line 400
  EXPECT_EQ(CountInked(decoder.Page()), 1);
}

TEST(HeadDataDecoder, EveryNozzleOfEveryRowLandsOnItsLineAndPixel) {
  DecoderGeometry g = SmallGeometry();
  std::vector<uint8_t> data = EmptyData();
  // Row r's nozzle n: pixel 2r + (n mod 2) of line n x P, large drop; head B row r at pixel
  // 20 + 2r (plane 4).
  for (int row = 0; row < 8; ++row) {
    for (int n = 0; n < 400; ++n) {
      // Odd nozzles are moved one pixel to the right, so a decoder that swapped the two slots of a
      // group would put drops on the wrong pixel. Head A takes pixels 0 to 15 and head B pixels 20
      // to 34.
      PutDrop(data, false, row, n, g.rowOffset[row] + 2 * row + n % 2, kLarge);
      PutDrop(data, true, row, n, g.rowOffset[row] + 20 + 2 * row, kLarge);
    }
  }
  HeadDataDecoder decoder(g);
  auto h = Header(0, 399, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  const DecodedPage& page = decoder.Page();
  for (int row = 0; row < 8; ++row) {
    for (int n = 0; n < 400; ++n) {
      // Value 2 means a single large drop: the two rows of a pair use different pixels here. Plane
      // 0 gets pixels 0 and 1 from row 0 and 14 and 15 from row 7.
      ASSERT_EQ(page.Value(PlaneOfRow(row), 2 * n, 2 * row + n % 2), 2)
          << "row " << row << " nozzle " << n;
      ASSERT_EQ(page.Value(4, 2 * n, 20 + 2 * row), 2) << "head B row " << row << " nozzle " << n;
    }
  }
  EXPECT_EQ(CountInked(page), 2 * 8 * 400);
  EXPECT_EQ(decoder.Stats().dropsOutsideRow, 0u);
  EXPECT_EQ(decoder.Stats().invalidCodes, 0u);
}

struct ValueCase {
  uint8_t first;   // code on the pair's first row
  uint8_t second;  // code on its second row
  uint8_t value;
};

TEST(HeadDataDecoder, PixelValueFromTheDropsOfAPair) {
  // The number of large drops decides: two give 3, one gives 2 whatever the other row prints, and
  // without a large drop small ones give 1, even two of them.
  const ValueCase cases[] = {
      {kSmall, 0, 1}, {0, kSmall, 1},      {kSmall, kSmall, 1}, {kLarge, 0, 2},
      {0, kLarge, 2}, {kSmall, kLarge, 2}, {kLarge, kLarge, 3},
  };
  // The pairs (first, second) of each plane in SmallGeometry.
  const int pairs[4][2] = {{0, 7}, {1, 6}, {5, 2}, {4, 3}};
  const DecoderGeometry g = SmallGeometry();
  for (const ValueCase& c : cases) {
    for (int plane = 0; plane < 4; ++plane) {
      SCOPED_TRACE("plane " + std::to_string(plane) + " codes " + std::to_string(c.first) + "/" +
                   std::to_string(c.second));
      std::vector<uint8_t> data = EmptyData();
      const int first = pairs[plane][0], second = pairs[plane][1];
      if (c.first) PutDrop(data, false, first, 13, g.rowOffset[first] + 9, c.first);
      if (c.second) PutDrop(data, false, second, 13, g.rowOffset[second] + 9, c.second);
      HeadDataDecoder decoder(g);
      auto h = Header(0, 399, 1000);
      decoder.AddSwath(h.data(), data.data(), data.size());
      EXPECT_EQ(decoder.Page().Value(plane, 26, 9), c.value);
      EXPECT_EQ(CountInked(decoder.Page()), 1);
    }
  }
}

TEST(HeadDataDecoder, ReversePassMirrorsWithTheBidirectionalOffset) {
  const DecoderGeometry g = SmallGeometry();
  std::vector<uint8_t> data = EmptyData();
  // In a reverse pass pixel i from the right of row r sits in column
  // rowOffset[0] - rowOffset[r] + bidirOffset + i.
  for (int row = 0; row < 8; ++row) {
    // The column of the row's rightmost pixel: 7 for row 0, 19 for row 1, 307 for row 7.
    const int lane = 300 - g.rowOffset[row] + 7;
    PutDrop(data, false, row, 3, lane + 0, kSmall);        // rightmost pixel
    PutDrop(data, false, row, 4, lane + row + 1, kLarge);  // pixel row + 1 from the right
  }
  HeadDataDecoder decoder(g);
  auto h = Header(1, 399, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  const DecodedPage& page = decoder.Page();
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    EXPECT_GE(page.Value(PlaneOfRow(row), 6, kRowPixels - 1), 1);
    EXPECT_EQ(page.Value(PlaneOfRow(row), 8, kRowPixels - 2 - row), 2);
  }
  EXPECT_EQ(page.Value(0, 6, kRowPixels - 1), 1);  // rows 0 and 7 both small
  // Nozzle 3 leaves one pixel in each of four planes, shared by both rows of the pair. Nozzle 4
  // leaves eight separate ones, because its distance from the right edge grows with the row.
  EXPECT_EQ(CountInked(page), 4 + 8);
}

TEST(HeadDataDecoder, DoubleHeadShiftsBothHeads) {
  DecoderGeometry g = SmallGeometry();
  g.headLayout = 0x30;
  g.headBOffsetForward = 30;
  g.headBOffsetReverse = 40;
  g.headBVerticalOffset = 100;
  g.layerDelayLines = 1559;
  std::vector<uint8_t> forward = EmptyData();
  PutDrop(forward, false, 0, 0, 300 + 10 + 4, kLarge);  // head A: +10 columns
  PutDrop(forward, true, 6, 1, 12 + 30 + 5, kLarge);    // head B: + forward offset
  std::vector<uint8_t> reverse = EmptyData();
  PutDrop(reverse, false, 7, 0, 300 - 0 + 7 + 10 + 0, kLarge);
  // Column 300 - 288 + 7 + 40 = 59 is the rightmost pixel of row 1, and two columns further on is
  // pixel 33.
  PutDrop(reverse, true, 1, 0, 300 - 288 + 7 + 40 + 2, kLarge);

  HeadDataDecoder decoder(g);
  auto f = Header(0, 11, 30);
  auto r = Header(1, 11, 30);
  decoder.AddSwath(f.data(), forward.data(), forward.size());
  decoder.AddSwath(r.data(), reverse.data(), reverse.size());
  const DecodedPage& page = decoder.Page();
  EXPECT_EQ(page.Value(0, 1559, 4), 2);
  EXPECT_EQ(page.Value(4, 100 + 2, 5), 2);
  // The first swath moved the paper 11 lines, so the lines of both heads are 11 higher here.
  EXPECT_EQ(page.Value(0, 11 + 1559, kRowPixels - 1), 2);
  EXPECT_EQ(page.Value(4, 11 + 100, kRowPixels - 3), 2);
  EXPECT_EQ(CountInked(page), 4);
}

TEST(HeadDataDecoder, PaperAdvanceFollowsHeadersAndEmptySwaths) {
  // The ratio of lines to motor steps comes either from a swath with data, here 399 lines for 1000
  // steps, or from the geometry; both must place the later swath alike.
  for (bool learn : {true, false}) {
    SCOPED_TRACE(learn ? "ratio from the headers" : "ratio from the geometry");
    DecoderGeometry g = SmallGeometry();
    if (!learn) {
      g.stepLines = 399;
      g.stepMotorSteps = 1000;
    }
    HeadDataDecoder decoder(g);
    std::vector<uint8_t> data = EmptyData();
    PutDrop(data, false, 7, 0, 1, kLarge);
    auto h = Header(0, 399, 1000);
    decoder.AddSwath(h.data(), data.data(), data.size());
    // An empty swath advances by its motor steps, not by its line field: 3000 steps at 399 lines
    // per 1000 are 1197 lines.
    auto empty = Header(0, 399, 3000);  // three empty passes
    EXPECT_TRUE(decoder.AddSwath(empty.data(), nullptr, 0));
    decoder.AddSwath(h.data(), data.data(), data.size());
    EXPECT_EQ(decoder.Page().Value(0, 0, 1), 2);
    EXPECT_EQ(decoder.Page().Value(0, 399 + 3 * 399, 1), 2);
    EXPECT_EQ(CountInked(decoder.Page()), 2);
    EXPECT_EQ(decoder.AdvancedLines(), 5 * 399);
    EXPECT_EQ(decoder.Stats().swaths, 3u);
    EXPECT_EQ(decoder.Stats().emptySwaths, 1u);
    EXPECT_EQ(decoder.Stats().dataSwaths, 2u);
    EXPECT_EQ(decoder.Stats().unknownAdvance, 0u);
  }
}

TEST(HeadDataDecoder, EmptySwathBeforeTheRatioIsKnownAdvancesNothing) {
  HeadDataDecoder decoder(SmallGeometry());
  // 3000 steps cannot be turned into lines before a header or the geometry gives the ratio, so the
  // swath is counted in unknownAdvance.
  auto empty = Header(0, 0, 3000);
  decoder.AddSwath(empty.data(), nullptr, 0);
  EXPECT_EQ(decoder.Stats().unknownAdvance, 1u);
  EXPECT_EQ(decoder.AdvancedLines(), 0);
}

TEST(HeadDataDecoder, OriginLinePlacesTheFirstSwath) {
  DecoderGeometry g = SmallGeometry();
  // The line that nozzle 0 prints in the first swath. The page starts there even though its first
  // ink is 798 lines further down.
  g.originLine = -3990;
  HeadDataDecoder decoder(g);
  std::vector<uint8_t> data = EmptyData();
  PutDrop(data, false, 7, 399, 0, kSmall);  // line -3990 + 798
  auto h = Header(0, 399, 1000);
  decoder.AddSwath(h.data(), data.data(), data.size());
  EXPECT_EQ(decoder.Page().FirstLine(), -3990);
  EXPECT_EQ(decoder.Page().Value(0, -3990 + 798, 0), 1);
  int64_t first = 0, last = 0;
  ASSERT_TRUE(decoder.Page().InkedLines(0, first, last));
  EXPECT_EQ(first, -3192);
  EXPECT_EQ(last, -3192);
  EXPECT_FALSE(decoder.Page().InkedLines(1, first, last));
}

TEST(HeadDataDecoder, PixelsInkedByTwoSwathsAreCountedAsOverprinted) {
  HeadDataDecoder decoder(SmallGeometry());
  std::vector<uint8_t> a = EmptyData();
  PutDrop(a, false, 7, 1, 3, kSmall);        // line 2, pixel 3
  PutDrop(a, false, 0, 1, 300 + 3, kSmall);  // same pixel, other row of the pair: one pass
  PutDrop(a, false, 7, 5, 3, kLarge);        // line 10, only once
  std::vector<uint8_t> b = EmptyData();
  PutDrop(b, false, 7, 0, 3, kLarge);  // line 2 again after an advance of 2
  // An advance of two lines is one nozzle step at two passes, so nozzle 0 of the second swath
  // prints where nozzle 1 printed in the first.
  auto h = Header(0, 2, 5);
  decoder.AddSwath(h.data(), a.data(), a.size());
  EXPECT_EQ(decoder.Stats().overprintedPixels[0], 0u);
  decoder.AddSwath(h.data(), b.data(), b.size());
  EXPECT_EQ(decoder.Stats().overprintedPixels[0], 1u);
  EXPECT_EQ(decoder.Page().Passes(0, 2, 3), 2);
  EXPECT_EQ(decoder.Page().Passes(0, 10, 3), 1);
  EXPECT_EQ(decoder.Page().Value(0, 2, 3), 2);  // two small and one large drop
}

TEST(HeadDataDecoder, FaultyDropsAreCountedNotPlaced) {
  DecoderGeometry g = SmallGeometry();
  g.colourSequence[0][2] = 4;  // row 2 carries no ink
  std::vector<uint8_t> data = EmptyData();
  data[10 * kColumn] = 0x20;                       // code 10 on row 7
  PutDrop(data, false, 2, 0, 204 + 1, kLarge);     // row without ink
  PutDrop(data, false, 7, 0, kRowPixels, kLarge);  // one pixel right of the row
  PutDrop(data, false, 0, 0, 300 - 1, kLarge);     // one pixel left of the row
  HeadDataDecoder decoder(g);
  auto h = Header(0, 399, 1000);
  decoder.AddSwath(h.data(), data.data(), data.size());
  EXPECT_EQ(decoder.Stats().invalidCodes, 1u);
  EXPECT_EQ(decoder.Stats().dropsWithoutInk, 1u);
  EXPECT_EQ(decoder.Stats().dropsOutsideRow, 2u);
  EXPECT_EQ(CountInked(decoder.Page()), 0);
}

// Many swaths of scattered and clustered drops, both directions, a double head whose head A sits
// above the page, a row without ink and invalid codes, against the placement rules applied to
// each drop as it is written: every pixel's value and pass count and every counter must agree.
TEST(HeadDataDecoder, RandomDropsLandWhereTheLayoutRulesPutThem) {
  DecoderGeometry g = SmallGeometry();
  g.headLayout = 0x30;
  g.headBOffsetForward = 30;
  g.headBOffsetReverse = 41;
  g.headBVerticalOffset = 5;
  g.layerDelayLines = -40;     // head A's first nozzles land above the page
  g.colourSequence[0][5] = 6;  // row 5 carries no ink
  // What the drops written so far must add up to at one pixel. passes counts the swaths that inked
  // it, not the drops.
  struct Expected {
    int small = 0, large = 0, passes = 0;
  };
  std::map<std::tuple<int, int64_t, int64_t>, Expected> model;
  uint64_t drops[kDecodedPlanes] = {}, invalid = 0, withoutInk = 0, outside = 0;
  int64_t lastLine = -1;

  std::mt19937 random(12345);
  HeadDataDecoder decoder(g);
  int64_t advanced = 0;
  for (int swath = 0; swath < 6; ++swath) {
    const uint8_t direction = swath % 2;
    // Advances of 3, 10, 17, 24, 31 and 38 lines change between odd and even, so swaths fall both
    // on and between lines printed before.
    const uint16_t advance = static_cast<uint16_t>(3 + swath * 7);
    std::vector<uint8_t> data = EmptyData();
    // used holds the fields already written in this swath and inked the pixels, so that a second
    // drop on a pixel does not raise its pass count again.
    std::set<std::tuple<int, int, int, int>> used;
    std::set<std::tuple<int, int64_t, int64_t>> inked;
    auto put = [&](bool headB, int row, int nozzle, int column, uint8_t code) {
      if (!used.insert({headB, row, nozzle, column}).second) return;
      PutDrop(data, headB, row, nozzle, column, code);
      // The order of these checks is part of what is tested: a drop enters one counter, and an
      // invalid code is counted as such even on the row without ink or outside the page.
      if (code == 2) {
        ++invalid;
        return;
      }
      // Row 5 is without ink on head A alone; on head B it prints plane 4 like the other rows.
      const int plane = headB ? 4 : (row == 5 ? -1 : PlaneOfRow(row));
      if (plane < 0) {
        ++withoutInk;
        return;
      }
      int64_t offset =
          direction ? g.rowOffset[0] - g.rowOffset[row] + g.bidirOffset : g.rowOffset[row];
      offset += headB ? (direction ? g.headBOffsetReverse : g.headBOffsetForward) : 10;
      const int64_t i = column - offset;
      const int64_t pixel = direction ? kRowPixels - 1 - i : i;
      const int64_t line = advanced + int64_t{nozzle} * g.passCount +
                           (headB ? g.headBVerticalOffset : g.layerDelayLines);
      // Head A starts at line -40, so in the first swath its nozzles 0 to 19 fall above the page.
      if (pixel < 0 || pixel >= kRowPixels || line < 0) {
        ++outside;
        return;
      }
      ++drops[plane];
      Expected& e = model[{plane, line, pixel}];
      (code == kLarge ? e.large : e.small) += 1;
      if (inked.insert({plane, line, pixel}).second) ++e.passes;
      lastLine = std::max(lastLine, line);
    };
    // Scattered drops, then a solid block that fills whole words of the column.
    for (int n = 0; n < 3000; ++n) {
      // One drop in ten is invalid, four are small and five large. C++ leaves the order in which
      // the arguments are evaluated open, so the drops may differ between toolchains; the model is
      // fed the same values and still holds.
      const uint32_t codeRoll = random() % 10;
      put(random() % 2, static_cast<int>(random() % 8), static_cast<int>(random() % 400),
          static_cast<int>(random() % kSwathColumns),
          codeRoll == 0  ? 2
          : codeRoll < 5 ? kSmall
                         : kLarge);
    }
    for (int row = 0; row < 8; ++row) {
      for (int nozzle = 100; nozzle < 140; ++nozzle) {
        // Forward, with head A's 10 columns, this is pixel 10. In reverse the same columns miss
        // the row, so the block's inked rows count as outside.
        put(false, row, nozzle, g.rowOffset[row] + 20, kSmall);
      }
    }
    auto h = Header(direction, advance, 1000);
    ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
    advanced += advance;
  }

  const DecodedPage& page = decoder.Page();
  const DecodeStats& stats = decoder.Stats();
  ASSERT_EQ(page.FirstLine(), 0);
  ASSERT_EQ(page.LineCount(), static_cast<uint32_t>(lastLine + 1));
  uint64_t overprinted[kDecodedPlanes] = {};
  for (const auto& [key, e] : model) overprinted[std::get<0>(key)] += e.passes >= 2;
  for (int plane = 0; plane < kDecodedPlanes; ++plane) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(stats.drops[plane], drops[plane]);
    EXPECT_EQ(stats.overprintedPixels[plane], overprinted[plane]);
    for (int64_t line = 0; line <= lastLine; ++line) {
      for (int64_t pixel = 0; pixel < kRowPixels; ++pixel) {
        const auto it = model.find({plane, line, pixel});
        const Expected e = it == model.end() ? Expected{} : it->second;
        const int value = e.large >= 2 ? 3 : e.large == 1 ? 2 : e.small ? 1 : 0;
        ASSERT_EQ(page.Value(plane, line, pixel), value) << "line " << line << " pixel " << pixel;
        ASSERT_EQ(page.Passes(plane, line, pixel), e.passes)
            << "line " << line << " pixel " << pixel;
      }
    }
  }
  EXPECT_EQ(stats.invalidCodes, invalid);
  EXPECT_EQ(stats.dropsWithoutInk, withoutInk);
  EXPECT_EQ(stats.dropsOutsideRow, outside);
  // Guards on the random data itself: without them the test could pass with no drop outside and no
  // pixel inked twice.
  EXPECT_GT(outside, 0u);
  EXPECT_GT(overprinted[0] + overprinted[4], 0u);
}

// Rows wider than one word of packed pixels, a leaning head, a page cropped to a width and a
// height that are no multiple of anything, lines freed while the job runs: dense random drops of
// a double head in both directions against the placement rules applied to each drop.
struct WideCase {
  const char* name;
  uint32_t rowStride;
  // Pixels of sideways shift per page line down the head: at 0.37 and two passes nozzle 100 moves
  // 0.37 x 200 = 74 pixels to the right. A negative value leans to the left.
  double skewPerLine;
  // Zero for pageWidth or pageLines leaves that side uncropped.
  uint32_t pageWidth;
  uint32_t pageLines;
  int64_t releaseAfterSwath2;  // lines above the paper advanced freed after swath 2 (0 = none)
};

class WideRows : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideRows, DropsLandWhereTheLayoutRulesPutThem) {
  const WideCase& c = GetParam();
  DecoderGeometry g = SmallGeometry();
  g.headLayout = 0x30;
  g.headBOffsetForward = 33;
  g.headBOffsetReverse = 17;
  g.headBVerticalOffset = 3;
  g.layerDelayLines = 11;
  g.rowStride = c.rowStride;
  g.skewPerLine = c.skewPerLine;
  g.pageWidth = c.pageWidth;
  g.pageLines = c.pageLines;
  const int64_t rowPixels = int64_t{c.rowStride} * 4;
  const int64_t width = c.pageWidth != 0 ? std::min<int64_t>(c.pageWidth, rowPixels) : rowPixels;
  const size_t columns = static_cast<size_t>(rowPixels) + 2 * 300 + 45;  // not a multiple of 32
  struct Expected {
    int small = 0, large = 0, passes = 0;
  };
  std::map<std::tuple<int, int64_t, int64_t>, Expected> model;
  // Overprints are counted as they happen rather than from the model at the end, since lines freed
  // on the way are dropped from the model but stay in the decoder's counters.
  uint64_t drops[kDecodedPlanes] = {}, overprinted[kDecodedPlanes] = {}, outside = 0, invalid = 0;
  uint64_t threeSwaths = 0;
  int64_t lastLine = -1, released = 0;

  std::mt19937 random(777);
  HeadDataDecoder decoder(g);
  int64_t advanced = 0;
  for (int swath = 0; swath < 5; ++swath) {
    const uint8_t direction = swath % 2;
    const uint16_t advance = static_cast<uint16_t>(4 + swath * 2);  // even: the swaths overlap
    std::vector<uint8_t> data(columns * kColumn, 0);
    std::set<std::tuple<int, int64_t, int64_t>> inked;
    std::set<std::tuple<int, int, int, int>> used;
    for (int n = 0; n < 20000; ++n) {
      const bool headB = random() % 2;
      const int row = static_cast<int>(random() % 8);
      const int nozzle = static_cast<int>(random() % 400);
      const int column = static_cast<int>(random() % columns);
      const uint32_t roll = random() % 16;
      const uint8_t code = roll == 0 ? 2 : roll < 8 ? kSmall : kLarge;
      if (!used.insert({headB, row, nozzle, column}).second) continue;
      PutDrop(data, headB, row, nozzle, column, code);
      if (code == 2) {
        ++invalid;
        continue;
      }
      const int plane = headB ? 4 : PlaneOfRow(row);
      int64_t offset =
          direction ? g.rowOffset[0] - g.rowOffset[row] + g.bidirOffset : g.rowOffset[row];
      offset += headB ? (direction ? g.headBOffsetReverse : g.headBOffsetForward) : 10;
      const int64_t i = column - offset;
      // The lean is added after the mirroring, so it goes the same way on paper in both
      // directions. It can also bring a column from beside the row back onto the page.
      const int64_t pixel =
          (direction ? rowPixels - 1 - i : i) + std::llround(c.skewPerLine * nozzle * g.passCount);
      const int64_t line = advanced + int64_t{nozzle} * g.passCount +
                           (headB ? g.headBVerticalOffset : g.layerDelayLines);
      // A drop on a freed line is counted as outside, like one above the page.
      if (pixel < 0 || pixel >= width || line < released ||
          (c.pageLines != 0 && line >= c.pageLines)) {
        ++outside;
        continue;
      }
      ++drops[plane];
      Expected& e = model[{plane, line, pixel}];
      (code == kLarge ? e.large : e.small) += 1;
      if (inked.insert({plane, line, pixel}).second) {
        ++e.passes;
        // A pixel counts as overprinted once, at its second swath; a third must not add to it.
        overprinted[plane] += e.passes == 2;
        threeSwaths += e.passes == 3;
      }
      lastLine = std::max(lastLine, line);
    }
    auto h = Header(direction, advance, 1000);
    ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
    advanced += advance;
    if (swath == 2 && c.releaseAfterSwath2 != 0) {
      released = c.releaseAfterSwath2;
      decoder.PageForWriting().ReleaseLinesBefore(released);
      // erase returns the iterator after the removed entry, which keeps the loop valid while it
      // deletes.
      for (auto it = model.begin(); it != model.end();) {
        it = std::get<1>(it->first) < released ? model.erase(it) : std::next(it);
      }
    }
  }

  const DecodedPage& page = decoder.Page();
  const DecodeStats& stats = decoder.Stats();
  ASSERT_EQ(page.Width(), static_cast<uint32_t>(width));
  ASSERT_EQ(page.LineCount(), static_cast<uint32_t>(lastLine + 1));
  EXPECT_EQ(stats.invalidCodes, invalid);
  EXPECT_EQ(stats.dropsOutsideRow, outside);
  // Makes sure that pixels inked by three swaths occurred at all.
  EXPECT_GT(threeSwaths, 0u);
  for (int plane = 0; plane < kDecodedPlanes; ++plane) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(stats.drops[plane], drops[plane]);
    EXPECT_EQ(stats.overprintedPixels[plane], overprinted[plane]);
    for (int64_t line = released; line <= lastLine; ++line) {
      for (int64_t pixel = 0; pixel < width; ++pixel) {
        const auto it = model.find({plane, line, pixel});
        const Expected e = it == model.end() ? Expected{} : it->second;
        const int value = e.large >= 2 ? 3 : e.large == 1 ? 2 : e.small ? 1 : 0;
        ASSERT_EQ(page.Value(plane, line, pixel), value) << "line " << line << " pixel " << pixel;
        ASSERT_EQ(page.Passes(plane, line, pixel), e.passes)
            << "line " << line << " pixel " << pixel;
      }
    }
  }
}

// Row widths of 36, 200 and 164 pixels and the crop to 77 are no multiples of the 32 pixels in a
// packed word, so the last word is partly filled in each case.
INSTANTIATE_TEST_SUITE_P(Cases, WideRows,
                         ::testing::Values(WideCase{"Narrow", 9, 0, 0, 0, 0},
                                           WideCase{"TwoHundredPixels", 50, 0, 0, 0, 0},
                                           WideCase{"Leaning", 50, 0.37, 0, 0, 0},
                                           WideCase{"LeaningLeft", 50, -0.21, 0, 0, 0},
                                           WideCase{"Cropped", 50, 0, 77, 900, 0},
                                           WideCase{"LinesFreed", 41, 0.1, 0, 0, 40}),
                         [](const ::testing::TestParamInfo<WideCase>& param) {
                           return std::string(param.param.name);
                         });

// The page keeps 2 bits per pixel and plane: a line of dense drops costs no more than an empty
// one, and a pixel inked again adds a byte per pixel and plane to its line only.
TEST(HeadDataDecoder, LinesAreHeldAtTwoBitsPerPixelAndPlane) {
  DecoderGeometry g = SmallGeometry();
  g.rowStride = 100;  // 400 pixels: 13 words of 32 pixels per plane
  HeadDataDecoder decoder(g);
  std::vector<uint8_t> data(size_t{400 + 2 * 300 + 64} * kColumn, 0xFF);  // every field large
  // No advance, so the second swath falls on the very same lines.
  auto h = Header(0, 0, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  const DecodedPage& page = decoder.Page();
  // 400 pixels at 32 per word need 12.5, rounded up to 13 words of 8 bytes.
  const size_t packedLine = size_t{kDecodedPlanes} * 13 * 8;
  EXPECT_EQ(page.BytesHeld(), page.LineCount() * packedLine);
  // The same swath again: every inked line (the nozzles are two lines apart) now counts its
  // pixels' swaths too.
  ASSERT_EQ(page.LineCount(), 799u);
  const size_t counts = size_t{kDecodedPlanes} * 400;
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  EXPECT_EQ(page.BytesHeld(), 799 * packedLine + 400 * counts);
  EXPECT_EQ(page.Passes(0, 0, 5), 2);
  EXPECT_EQ(page.Passes(0, 1, 5), 0);
  decoder.PageForWriting().ReleaseLinesBefore(page.FirstLine() + 10);
  // Of the ten lines freed, 0, 2, 4, 6 and 8 had counts, which leaves 789 lines and 395 sets of
  // counts.
  EXPECT_EQ(page.BytesHeld(), 789 * packedLine + 395 * counts);
}

TEST(HeadDataDecoder, HeaderFieldsThatMustBeZeroAreChecked) {
  HeadDataDecoder decoder(SmallGeometry());
  std::vector<uint8_t> data = EmptyData();
  auto good = Header(1, 399, 1000);
  decoder.AddSwath(good.data(), data.data(), data.size());
  EXPECT_EQ(decoder.Stats().badHeaders, 0u);
  // One byte at a time on a fresh copy of the good header, so each of the six must be noticed on
  // its own; the direction 2 below makes seven.
  for (size_t offset : {0u, 1u, 12u, 18u, 24u, 27u}) {
    auto bad = good;
    bad[offset] = 1;
    decoder.AddSwath(bad.data(), data.data(), data.size());
  }
  auto badDirection = Header(2, 399, 1000);
  decoder.AddSwath(badDirection.data(), data.data(), data.size());
  EXPECT_EQ(decoder.Stats().badHeaders, 7u);
}

TEST(HeadDataDecoder, RowWidthFromTheDataLength) {
  DecoderGeometry g = SmallGeometry();
  // Zero leaves the row width to be worked out from the length of the swath data.
  g.rowStride = 0;
  // swathSpan = (300 + 2 + 19) / 2 x 2 = 320; rowStride 9 -> (320 + 18 + 128) x 3200 bytes.
  const size_t length = (320 + 18 + 128) * 3200;
  EXPECT_EQ(RowStrideFromDataLength(g, length), 9u);
  // Zero means that no row width fits: 320 bytes too many are no multiple of 3200, a length with
  // nothing left for the row gives no width, and a dot clock divisor of 0 cannot be divided by.
  EXPECT_EQ(RowStrideFromDataLength(g, length + 320), 0u);
  EXPECT_EQ(RowStrideFromDataLength(g, (320 + 128) * 3200), 0u);
  g.dotClockDiv = 0;
  EXPECT_EQ(RowStrideFromDataLength(g, length), 0u);
  g.dotClockDiv = 2;

  HeadDataDecoder decoder(g);
  std::vector<uint8_t> data(length, 0);
  // Column 0 comes 19 columns before the rightmost pixel at column 19, so this drop counts as
  // outside the row.
  PutDrop(data, false, 1, 0, 0, kLarge);  // reverse: column 300 - 288 + 7 is the rightmost pixel
  PutDrop(data, false, 1, 1, 300 - 288 + 7, kLarge);
  auto h = Header(1, 399, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  EXPECT_EQ(decoder.Page().Width(), 36u);
  EXPECT_EQ(decoder.Page().Value(1, 2, 35), 2);
  EXPECT_EQ(decoder.Stats().dropsOutsideRow, 1u);

  std::vector<uint8_t> odd(length + 320, 0);
  EXPECT_FALSE(decoder.AddSwath(h.data(), odd.data(), odd.size()));
  EXPECT_EQ(decoder.Stats().undecodedSwaths, 1u);
  EXPECT_EQ(decoder.AdvancedLines(), 2 * 399);  // the advance still counts
}

TEST(HeadDataDecoder, ShortDataIsReadOnlyAsFarAsItGoes) {
  HeadDataDecoder decoder(SmallGeometry());
  // Ends 320 bytes into column 3, after groups 0 to 19. Row 7 counts its groups upwards, so nozzle
  // 0 is still inside.
  std::vector<uint8_t> data(3 * kColumn + 320, 0);
  PutDrop(data, false, 7, 0, 3, kLarge);  // group 0 of column 3 lies within the data
  auto h = Header(0, 399, 1000);
  ASSERT_TRUE(decoder.AddSwath(h.data(), data.data(), data.size()));
  EXPECT_EQ(decoder.Page().Value(0, 0, 3), 2);
}

TEST(HeadDataDecoder, PackedLineIsTopBitsFirst) {
  HeadDataDecoder decoder(SmallGeometry());
  std::vector<uint8_t> data = EmptyData();
  PutDrop(data, false, 6, 0, 12 + 0, kLarge);   // plane 1 pixel 0: 2
  PutDrop(data, false, 1, 0, 288 + 0, kLarge);  //   and large on the partner: 3
  PutDrop(data, false, 6, 0, 12 + 2, kSmall);   // pixel 2: 1
  PutDrop(data, false, 6, 0, 12 + 5, kLarge);   // pixel 5: 2
  auto h = Header(0, 399, 1000);
  decoder.AddSwath(h.data(), data.data(), data.size());
  // Four pixels to a byte: 3, 0, 1, 0 give 0xC4 and 0, 2, 0, 0 give 0x20.
  EXPECT_EQ(decoder.Page().PackedLine(1, 0, 0, 8), (std::vector<uint8_t>{0xC4, 0x20}));
  // Starting at pixel 2 the values 1, 0, 0, 2 give 0x42; the fifth pixel is empty and the unused
  // low bits stay zero.
  EXPECT_EQ(decoder.Page().PackedLine(1, 0, 2, 5), (std::vector<uint8_t>{0x42, 0x00}));
}

// ---- Geometry -----------------------------------------------------------------------------

TEST(DecoderGeometry, PrinterViewMatchesTheJob) {
  uint8_t params[252] = {};
  params[90] = 0x30;
  // The high digit 2 is the nozzle type, the low digit 1 the head count index.
  params[91] = 0x21;
  const uint8_t seqA[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  const uint8_t seqB[8] = {4, 4, 4, 4, 4, 4, 4, 4};
  std::memcpy(params + 9, seqA, 8);
  std::memcpy(params + 17, seqB, 8);
  params[41 + 2] = 9;    // bidirOffset at 360 dpi
  params[50 + 2] = 33;   // head B forward
  params[59 + 2] = 44;   // head B reverse
  params[45 + 2] = 120;  // head B vertical at 1200 dpi (pass table index 2)
  uint8_t create[64] = {}, start[64] = {};
  create[16] = 360 & 0xFF;
  create[17] = 360 >> 8;
  create[18] = 1200 & 0xFF;
  create[19] = 1200 >> 8;
  create[8] = 4;
  start[8] = 4;
  start[28] = 5;
  start[29] = 12;

  const DecoderGeometry p = DecoderGeometryFromPrinter(create, start, params);
  EXPECT_EQ(p.xResolution, 360);
  EXPECT_EQ(p.yResolution, 1200);
  EXPECT_EQ(p.passCount, 4);
  EXPECT_TRUE(p.DoubleHead());
  EXPECT_EQ(p.headCountIndex, 1);
  EXPECT_EQ(p.nozzleType, 2);
  EXPECT_EQ(p.bidirOffset, 9);
  EXPECT_EQ(p.headBOffsetForward, 33);
  EXPECT_EQ(p.headBOffsetReverse, 44);
  EXPECT_EQ(p.headBVerticalOffset, 120);
  EXPECT_EQ(p.layerDelayLines, 3119);
  EXPECT_EQ(p.dotClockDiv, 12);
  // q = 360 x 100 / 150 = 240; offsets 240 x f / 100.
  const uint16_t offsets[8] = {360, 345, 244, 230, 129, 115, 14, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.rowOffset[i], offsets[i]) << i;
  EXPECT_EQ(std::memcmp(p.colourSequence[0], seqA, 8), 0);
  EXPECT_EQ(std::memcmp(p.colourSequence[1], seqB, 8), 0);

  auto job = std::make_unique<PrintJob>();
  job->xResolution = 360;
  job->yResolution = 1200;
  job->passCount = 4;
  job->headLayout = 0x30;
  job->headCountIndex = 1;
  job->nozzleType = 2;
  std::copy(std::begin(offsets), std::end(offsets), job->rowOffset);
  std::memcpy(job->colourSequence[0], seqA, 8);
  std::memcpy(job->colourSequence[1], seqB, 8);
  job->bidirOffset = 9;
  job->headBOffsetForward = 33;
  job->headBOffsetReverse = 44;
  job->headBVerticalOffset = 120;
  job->layerDelayLines = 3119;
  job->dotClockDivB = 12;
  // The row stride and the two step values are not checked in the printer's view p, so at the end
  // they are compared with plain numbers and the other fields with p.
  job->rowStride = 36;
  job->stepLines = 397;
  job->stepMotorSteps = 2500;
  const DecoderGeometry j = DecoderGeometryFromJob(*job);
  EXPECT_EQ(j.xResolution, p.xResolution);
  EXPECT_EQ(j.yResolution, p.yResolution);
  EXPECT_EQ(j.passCount, p.passCount);
  EXPECT_EQ(j.headLayout, p.headLayout);
  EXPECT_EQ(j.headCountIndex, p.headCountIndex);
  EXPECT_EQ(j.nozzleType, p.nozzleType);
  EXPECT_EQ(std::memcmp(j.rowOffset, p.rowOffset, sizeof j.rowOffset), 0);
  EXPECT_EQ(std::memcmp(j.colourSequence, p.colourSequence, sizeof j.colourSequence), 0);
  EXPECT_EQ(j.bidirOffset, p.bidirOffset);
  EXPECT_EQ(j.headBOffsetForward, p.headBOffsetForward);
  EXPECT_EQ(j.headBOffsetReverse, p.headBOffsetReverse);
  EXPECT_EQ(j.headBVerticalOffset, p.headBVerticalOffset);
  EXPECT_EQ(j.layerDelayLines, p.layerDelayLines);
  EXPECT_EQ(j.dotClockDiv, p.dotClockDiv);
  EXPECT_EQ(j.rowStride, 36u);
  EXPECT_EQ(j.stepLines, 397);
  EXPECT_EQ(j.stepMotorSteps, 2500u);
}

// ---- PNG ----------------------------------------------------------------------------------

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(uint32_t x, uint32_t y) const {
    return &rgb[(static_cast<size_t>(y) * width + x) * 3];
  }
};

bool ReadPng(const std::string& path, Image& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to here, so this has to come before the first call that
  // reads the file, and both the structures and the file are released here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  // At() counts on three bytes per pixel, so another format is turned down before any row is read.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y)
    png_read_row(png, &image.rgb[static_cast<size_t>(y) * image.width * 3], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST(HeadDataDecoderPng, ColoursOnPaperAndWhiteOnDark) {
  HeadDataDecoder decoder(SmallGeometry());
  std::vector<uint8_t> data = EmptyData();
  PutDrop(data, false, 0, 1, 300 + 4, kLarge);  // black, value 3 at line 2 pixel 4
  PutDrop(data, false, 7, 1, 4, kLarge);
  PutDrop(data, false, 1, 1, 288 + 6, kLarge);  // cyan, value 3 at pixel 6
  PutDrop(data, false, 6, 1, 12 + 6, kLarge);
  PutDrop(data, true, 0, 1, 300 + 8, kLarge);  // white, two rows: value 3 at pixel 8
  PutDrop(data, true, 7, 1, 8, kLarge);
  auto h = Header(0, 399, 1000);
  decoder.AddSwath(h.data(), data.data(), data.size());

  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("velmora-page-" + std::to_string(getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(WritePagePng(decoder.Page(), path));
  Image image;
  ASSERT_TRUE(ReadPng(path, image));
  std::filesystem::remove(path);
  // Two pictures of 36 pixels side by side with a gap of 8: colours on the left, the white plane
  // from x = 44 on.
  EXPECT_EQ(image.width, 2 * 36u + 8);
  EXPECT_EQ(image.height, decoder.Page().LineCount());
  auto rgb = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(rgb(4, 2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(6, 2), (std::vector<int>{0, 255, 255}));
  EXPECT_EQ(rgb(5, 2), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(36 + 8 + 8, 2), (std::vector<int>{255, 255, 255}));
  // Pixel 4 of the right picture: the black drop there is not shown, just the dark ground that
  // makes white ink visible.
  EXPECT_EQ(rgb(36 + 8 + 4, 2), (std::vector<int>{32, 32, 48}));
  EXPECT_EQ(rgb(36 + 3, 0), (std::vector<int>{128, 128, 128}));

  EXPECT_FALSE(WritePagePng(HeadDataDecoder(SmallGeometry()).Page(), path));  // nothing decoded
  EXPECT_FALSE(WritePagePng(decoder.Page(), "/nonexistent-folder/page.png"));
}

}  // namespace
}  // namespace velmora
