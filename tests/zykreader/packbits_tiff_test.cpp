// PackBits line entries decode to what libtiff decodes from the same bytes: strips written by
// libtiff with PackBits compression, one row each, become the entries of a Zyk page.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <ostream>
#include <vector>

#include "tools/zyk/zyk_patterns.h"
#include "tools/zyk/zyk_writer.h"
#include "zykreader.h"
#include "zykreader/zyk_test_support.h"

namespace velmora::zyk::test {
namespace {

// One plane of a page as libtiff stores it: the raw PackBits strips and the decoded rows.
struct TiffPlane {
  // Both vectors hold one element per image line, in line order, so index `line` gives the packed
  // and the decoded form of the same row.
  std::vector<std::vector<uint8_t>> rawStrips;
  std::vector<std::vector<uint8_t>> decodedRows;
};

// Writes `image` plane `plane` as a one-row-per-strip PackBits TIFF and reads it back.
TiffPlane ThroughLibtiff(const ZykImage& image, uint32_t plane, uint16_t bitsPerSample) {
  TiffPlane result;
  TempFile file;
  // Bits are rounded up to whole bytes, without the padding of a Zyk line: 1001 pixels at 1 bit
  // give 126 bytes, 999 pixels at 2 bits give 250.
  const size_t rowBytes = (size_t{image.widthPixels} * bitsPerSample + 7) / 8;
  {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    // ASSERT macros need a void function, so a failed open returns the empty result and the
    // caller's check of the strip count stops the test.
    if (tif == nullptr) return result;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.widthPixels);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.heightLines);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    // With one row per strip the strip number equals the line number, and each strip can serve as
    // the entry of exactly one plane line.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t line = 0; line < image.heightLines; ++line) {
      // The copy leaves out the padding of the Zyk line and gives TIFFWriteScanline the mutable
      // buffer it asks for, as `image` is const.
      std::copy_n(image.Line(plane, line), rowBytes, row.begin());
      EXPECT_EQ(TIFFWriteScanline(tif, row.data(), line, 0), 1);
    }
    // Closing writes out the last strip and the TIFF directory; the file can't be opened for
    // reading before that.
    TIFFClose(tif);
  }
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return result;
  uint16_t compression = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  // The raw strips go into the Zyk page unchanged, so they must really be PackBits.
  EXPECT_EQ(compression, COMPRESSION_PACKBITS);
  const uint32_t strips = TIFFNumberOfStrips(tif);
  EXPECT_EQ(strips, image.heightLines);
  for (uint32_t strip = 0; strip < strips; ++strip) {
    // The raw strip size is the compressed byte count, so the entry made from this buffer ends
    // with the strip's last byte.
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(tif, strip)));
    EXPECT_EQ(TIFFReadRawStrip(tif, strip, raw.data(), static_cast<tmsize_t>(raw.size())),
              static_cast<tmsize_t>(raw.size()));
    std::vector<uint8_t> decoded(rowBytes);
    EXPECT_EQ(TIFFReadEncodedStrip(tif, strip, decoded.data(), static_cast<tmsize_t>(rowBytes)),
              static_cast<tmsize_t>(rowBytes));
    result.rawStrips.push_back(std::move(raw));
    result.decodedRows.push_back(std::move(decoded));
  }
  TIFFClose(tif);
  return result;
}

struct TiffCase {
  const char* name;
  ZykPattern pattern;
  uint32_t width;
  uint8_t depthCode;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the bytes
// of the struct.
void PrintTo(const TiffCase& c, std::ostream* os) {
  *os << c.name;
}

class ZykPackBitsAgainstLibtiff : public ::testing::TestWithParam<TiffCase> {
 protected:
  // Runs even when an ASSERT leaves the test early, so no reading stays open for the next case.
  void TearDown() override { UninitFromFile(); }
};

// Each plane goes through libtiff first; its raw strips then become the entries of a Zyk page, and
// the reader's rows are compared with libtiff's decoded rows rather than with the source image.
TEST_P(ZykPackBitsAgainstLibtiff, DecodesWhatLibtiffDecodes) {
  const TiffCase& c = GetParam();
  constexpr uint8_t kPlanes = 3;
  ZykImage image;
  image.widthPixels = c.width;
  image.heightLines = 40;
  image.planes = kPlanes;
  image.depthCode = c.depthCode;
  FillPattern(image, c.pattern, 7);
  // The same depth code goes into the Zyk header, so both sides must agree on the bits per pixel:
  // codes 3 and 4 use two here, code 1 uses one.
  const uint16_t bitsPerSample = c.depthCode >= 3 ? 2 : 1;

  std::vector<TiffPlane> planes;
  for (uint32_t plane = 0; plane < kPlanes; ++plane) {
    planes.push_back(ThroughLibtiff(image, plane, bitsPerSample));
    ASSERT_EQ(planes.back().rawStrips.size(), image.heightLines);
  }

  ZykWriter writer;
  WriteHeader(writer, c.width, image.heightLines, kPlanes, c.depthCode);
  for (uint32_t line = 0; line < image.heightLines; ++line) {
    std::vector<std::span<const uint8_t>> entries;
    // The spans only point into `planes`, which must stay unchanged until LineEntries has taken
    // the line.
    for (const TiffPlane& plane : planes) entries.push_back(plane.rawStrips[line]);
    ASSERT_TRUE(writer.LineEntries(true, entries));
  }
  writer.EndPage();
  TempFile file(writer.Take());
  ASSERT_NE(InitFromFile(file.c_str()), 0);

  int32_t lineBits = 0, lines = 0, bpp = 0;
  ASSERT_TRUE(GetInfo(&lineBits, &lines, &bpp));
  ASSERT_EQ(static_cast<uint32_t>(lineBits / 8), image.LineBytes());
  std::vector<uint8_t> row(image.LineBytes());
  for (uint32_t line = 0; line < image.heightLines; ++line) {
    for (uint32_t plane = 0; plane < kPlanes; ++plane) {
      ASSERT_TRUE(GetImageByLine(row.data(), static_cast<int32_t>(plane),
                                 static_cast<int32_t>(line), static_cast<int32_t>(row.size())));
      const std::vector<uint8_t>& tiffRow = planes[plane].decodedRows[line];
      // Guards the comparison below, which would run past the end of `row` if the TIFF row were
      // longer.
      ASSERT_LE(tiffRow.size(), row.size());
      EXPECT_TRUE(std::equal(tiffRow.begin(), tiffRow.end(), row.begin()))
          << "line " << line << " plane " << plane;
      // Past the TIFF row the Zyk line is padding to 32 bits: blank.
      EXPECT_TRUE(std::all_of(row.begin() + static_cast<std::ptrdiff_t>(tiffRow.size()), row.end(),
                              [](uint8_t b) { return b == 0; }));
    }
  }
}

// At 1001 pixels libtiff fills 126 of 128 line bytes and at 999 two-bit pixels 250 of 252, so
// these cases reach the padding check; the other widths fill the line and leave it an empty range.
// The 512-byte random rows exceed the 128 bytes one PackBits run can hold, so they need several.
// Names become part of the test names and must be unique, with only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZykPackBitsAgainstLibtiff,
    ::testing::Values(TiffCase{"blank", ZykPattern::kBlank, 1024, 1},
                      TiffCase{"mostly_blank", ZykPattern::kMostlyBlank, 1024, 1},
                      TiffCase{"halftone", ZykPattern::kHalftone, 2048, 1},
                      TiffCase{"halftone_two_bits", ZykPattern::kHalftone, 1024, 3},
                      TiffCase{"random", ZykPattern::kRandom, 4096, 1},
                      TiffCase{"random_odd_width", ZykPattern::kRandom, 1001, 1},
                      TiffCase{"bars_two_bits_odd_width", ZykPattern::kBars, 999, 4}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmora::zyk::test
