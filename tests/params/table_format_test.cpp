// The pure parts of the table formats.
#include "params/table_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(TableChecksum, SumsAllWordsButTheLast) {
  std::vector<uint8_t> b(16, 0);
  // Words 1, 2, 0xFFFFFFFF, 0x100 (the last, not summed).
  b[0] = 1;
  b[4] = 2;
  b[8] = b[9] = b[10] = b[11] = 0xFF;
  b[13] = 1;
  EXPECT_EQ(TableChecksum(b.data(), 16), 2u);  // 1 + 2 + 0xFFFFFFFF wraps to 2
  EXPECT_EQ(TableChecksum(b.data(), 12), 3u);
  EXPECT_EQ(TableChecksum(b.data(), 8), 1u);  // the first word
  EXPECT_EQ(TableChecksum(b.data(), 4), 0u);
  EXPECT_EQ(TableChecksum(b.data(), 0), 0u);
  EXPECT_EQ(TableChecksum(b.data(), 15), 3u);  // three whole words
}

TEST(TableChecksum, WholeFileCoversOffsets0To8071) {
  std::vector<uint8_t> image(kTableFileBytes, 0);
  image[0] = 5;
  image[8071] = 0x01;  // top byte of the last summed word
  image[8072] = 0x77;  // the checksum word itself is not summed
  EXPECT_EQ(TableChecksum(image.data(), image.size()), 0x01000005u);
}

TEST(TableFileName, FiveDigitSerial) {
  EXPECT_EQ(TableFileName(42), "M00042_ParametreList.lsd");
  EXPECT_EQ(TableFileName(65535), "M65535_ParametreList.lsd");
}

TEST(PresentTableList, AscendingWithoutTrailingComma) {
  EXPECT_EQ(PresentTableList(0), "");
  EXPECT_EQ(PresentTableList(0x8), "(3)");
  EXPECT_EQ(PresentTableList(0x23), "(0),(1),(5)");
  EXPECT_EQ(PresentTableList(0x80000001u), "(0),(31)");
}

TEST(DecodeTextTable, DigitsBehindTheMarkerOnly) {
  const TextTableBytes none = DecodeTextTable("0102 no marker");
  EXPECT_FALSE(none.markerFound);
  const TextTableBytes d = DecodeTextTable("FF@Printer info@\r\na, b;C-d 0\n1 zz 9");
  EXPECT_TRUE(d.markerFound);
  // "ab", "Cd" and "01"; the lone "9" makes no byte.
  ASSERT_EQ(d.count, 3u);
  EXPECT_EQ(d.bytes[0], 0xAB);
  EXPECT_EQ(d.bytes[1], 0xCD);
  EXPECT_EQ(d.bytes[2], 0x01);
}

TEST(DecodeTextTable, CountsBytesBeyondTheBlock) {
  std::string text = "@Printer info@";
  for (int i = 0; i < 300; ++i) text += "A5";
  const TextTableBytes d = DecodeTextTable(text);
  EXPECT_EQ(d.count, 300u);
  EXPECT_EQ(d.bytes[kTextTableBytes - 1], 0xA5);
}

}  // namespace
}  // namespace velmora
