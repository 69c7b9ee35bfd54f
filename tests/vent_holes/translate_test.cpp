// The translation of a Parvex file into the vent-hole raster file: the file written, its
// progress, the failures that make it fail, and the buttons of the translation thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/vent_holes.h"
#include "platform/paths.h"
#include "rip_readers/reader_fixture.h"

namespace velmora::testing {
namespace {

using Translation = ReaderFixture;

constexpr uint32_t kWidth = 300;  // stored as 10 words of 32 pixels: 80 bytes per plane line
constexpr uint32_t kHeight = 300;
// 320 stored pixels at four per byte; the last 20 of them are padding behind the 300 image pixels.
constexpr uint32_t kLineBytes = 80;

// Every pixel of every plane has level 3, the highest two bits can hold, so a 0 inside the image
// width can only come from a cut.
rasterize::PlaneImage FullInk() {
  rasterize::PlaneImage img = rasterize::BlankPlanes(kWidth, kHeight);
  for (auto& plane : img.levels) std::fill(plane.begin(), plane.end(), 3);
  return img;
}

std::string WriteZyk(ReaderFixture& f, const rasterize::PlaneImage& img, const std::string& home) {
  (void)f;
  rasterize::Options o;
  o.kind = rasterize::FileKind::Zyk;
  // The tests that rebuild the pattern pass the same 360 by 720; slot positions depend on the
  // resolution, so the two must change together.
  o.xResolution = 360;
  o.yResolution = 720;
  const std::string path = home + "/source.zyk";
  std::string error;
  EXPECT_TRUE(rasterize::WritePrintFile(img, o, path, &error)) << error;
  return path;
}

// Reads four bytes, lowest first. The uint8_t casts keep bytes above 0x7F from being
// sign-extended, and the top byte is widened to unsigned before its shift by 24.
uint32_t U32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

int Pixel(const std::string& file, uint32_t line, uint32_t plane, uint32_t x) {
  const size_t at = kRasterHeaderBytes + (size_t(line) * 5 + plane) * kLineBytes + x / 4;
  return (uint8_t(file[at]) >> (6 - 2 * (x % 4))) & 3;
}

TEST_F(Translation, WritesTheRasterFileWithTheSlotsCut) {
  const std::string source = WriteZyk(*this, FullInk(), home_.Path());
  EXPECT_EQ(TranslateVentHoles(*job_, {"50", "10", "30", "150"}, source.c_str()), 1u);
  const std::string out = FileText(platform::TranslationFile());
  ASSERT_EQ(out.size(), kRasterHeaderBytes + size_t(kHeight) * 5 * kLineBytes);
  EXPECT_EQ(U32(out, 0), 0u);
  EXPECT_EQ(U32(out, 4) & 0xFFFF, 360u);
  EXPECT_EQ(U32(out, 8) & 0xFFFF, 720u);
  EXPECT_EQ(U32(out, 12), kLineBytes);
  EXPECT_EQ(U32(out, 16), kHeight);
  EXPECT_EQ(U32(out, 20), kLineBytes * 4);  // line bits / 2
  EXPECT_EQ(uint8_t(out[28]), 5);
  EXPECT_EQ(U32(out, 32), 2u);

  // Line 0 is in no colour slot; the padding behind the 300 pixels stays blank.
  for (uint32_t x = 0; x < kLineBytes * 4; ++x)
    EXPECT_EQ(Pixel(out, 0, 0, x), x < kWidth ? 3 : 0) << x;
  // Line 56: colour slot 1 covers pixels 14..55 of every 141-pixel period, slot 3 99..112.
  for (uint32_t x = 0; x < kWidth; ++x) {
    // The pattern repeats every two areas: 2 * 5 mm at 360 dots per inch is 141.7 pixels, cut down
    // to 141. Pixel 155 therefore has m = 14 and is the first of slot 1 in the second period.
    const uint32_t m = x % 141;
    const bool cut = (m >= 14 && m < 56) || (m >= 99 && m < 113);
    for (uint32_t plane = 0; plane < 4; ++plane)
      EXPECT_EQ(Pixel(out, 56, plane, x), cut ? 0 : 3) << x;
  }
  // Line 20 lies in no colour slot but in white slots 1 and 3, widened by 1.5 mm.
  for (uint32_t x = 0; x < kWidth; ++x) {
    // Widening by 150 hundredths of a millimetre stretches slot 1 from 14..55 to 0..69, stopped at
    // the edges of its quarter, and slot 3 from 99..112 to 77..133.
    const uint32_t m = x % 141;
    const bool cut = m < 70 || (m >= 77 && m < 134);
    EXPECT_EQ(Pixel(out, 20, 0, x), 3) << x;
    EXPECT_EQ(Pixel(out, 20, 4, x), cut ? 0 : 3) << x;
  }
  // Every line and plane: the source with the slots of its plane cut.
  VentHolePattern pattern{};
  // Rebuilds the pattern from the same settings, so the comparison below covers all 1500 plane
  // lines, not only those picked by hand above.
  ASSERT_TRUE(ReadVentHoleSettings(*job_, {"50", "10", "30", "150"}, 360, 720, &pattern));
  std::vector<uint8_t> expected(kLineBytes);
  const rasterize::PlaneImage full = FullInk();
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t p = 0; p < 5; ++p) {
      // The source planes hold one byte per pixel; packing gives the stored form, padding
      // included, so whole 80-byte lines can be compared.
      rasterize::PackLine(&full.levels[p][size_t(y) * kWidth], kWidth, expected.data(), kLineBytes);
      // The plane number selects the slots: 0 to 3 take the colour slots, 4 the widened white
      // ones.
      CutVentHoles(expected.data(), kLineBytes, p, y, pattern);
      const size_t at = kRasterHeaderBytes + (size_t(y) * 5 + p) * kLineBytes;
      ASSERT_EQ(out.compare(at, kLineBytes, std::string(expected.begin(), expected.end())), 0)
          << "line " << y << " plane " << p;
    }
  }
  // Progress counts image lines, not plane lines: 300 here, not 1500.
  EXPECT_EQ(VentHoleProgress().totalLines.load(), kHeight);
  EXPECT_EQ(VentHoleProgress().linesDone.load(), kHeight);
}

TEST_F(Translation, TranslatedFileReadsAsAPhotoPrintFile) {
  const std::string source = WriteZyk(*this, FullInk(), home_.Path());
  ASSERT_EQ(TranslateVentHoles(*job_, ParseVentHoleFields("50,10,30,0"), source.c_str()), 1u);
  // Makes the translation's output the job's input, so the photo print reader has to accept the
  // header and line layout written above.
  UseFile(platform::TranslationFile());
  job_->copies = 1;
  EXPECT_EQ(ReadPhotoPrint(*job_), kReaderRan);
  EXPECT_EQ(job_->lineBytes, kLineBytes);
  EXPECT_EQ(job_->lineBits, kLineBytes * 8);
  EXPECT_EQ(Record().lengthErrors, 0);
  EXPECT_EQ(job_->linesTaken.load(), kHeight);
}

TEST_F(Translation, FailuresGiveResultZero) {
  const std::string source = WriteZyk(*this, FullInk(), home_.Path());
  // Opened before the failing calls, so that their messages can be found in the logs.
  OpenFirstLog();
  // The Parvex file does not initialise.
  EXPECT_EQ(
      TranslateVentHoles(*job_, {"50", "10", "30", "0"}, (home_.Path() + "/none.zyk").c_str()), 0u);
  EXPECT_NE(AllLogs().find("打印文件" + home_.Path() + "/none.zyk初始化失败,请检查文件是否存在"),
            std::string::npos);
  // Settings without a pattern: the slot is wider than the area.
  EXPECT_EQ(TranslateVentHoles(*job_, {"10", "20", "5", "0"}, source.c_str()), 0u);
  // A line that cannot be decoded.
  const std::string cut = home_.Path() + "/cut.zyk";
  std::filesystem::copy_file(source, cut);
  // The file still exists and keeps its first two thirds, which sets this case apart from the
  // missing file above.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);
  EXPECT_EQ(TranslateVentHoles(*job_, {"50", "10", "30", "0"}, cut.c_str()), 0u);
}

TEST_F(Translation, WriteErrorFailsTheTranslation) {
  const std::string source = WriteZyk(*this, FullInk(), home_.Path());
  OpenFirstLog();
  // The output lands on a full device: the data cannot all be written.
  const std::string out = platform::TranslationFile();
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  std::filesystem::remove(out);
  // Opening /dev/full succeeds but writing to it fails for lack of space, so the error comes from
  // the write and not from creating the file. Any earlier output is removed first, because symlink
  // fails on an existing name.
  ASSERT_EQ(symlink("/dev/full", out.c_str()), 0);
  EXPECT_EQ(TranslateVentHoles(*job_, {"50", "10", "30", "0"}, source.c_str()), 0u);
  EXPECT_NE(AllLogs().find("write fail!"), std::string::npos) << AllLogs();
}

// Notes each dialog call in one list, so a test can check the order between reading the fields and
// switching the buttons, not just the final state.
class RecordingDialog final : public VentHoleDialog {
 public:
  explicit RecordingDialog(VentHoleFields f) : fields_(std::move(f)) {}
  VentHoleFields ReadFields() override {
    events_.push_back("read");
    return fields_;
  }
  void EnableVentHoleButton(bool on) override { events_.push_back(on ? "vent on" : "vent off"); }
  void EnablePrintButton(bool on) override { events_.push_back(on ? "print on" : "print off"); }
  std::vector<std::string> events_;

 private:
  VentHoleFields fields_;
};

// Both buttons go off before the fields are read. The vent-hole button comes back in every case,
// so the user can try again, while the print button comes back only after a result of 1. The
// second case fails on its settings, a length of 11 in an area of 10; the third on a missing file.
TEST_F(Translation, ThreadEnablesPrintingOnlyAfterSuccess) {
  const std::string source = WriteZyk(*this, FullInk(), home_.Path());
  struct Case {
    std::string path;
    VentHoleFields fields;
    uint32_t result;
    std::vector<std::string> events;
  } cases[] = {
      {source,
       {"50", "10", "30", "0"},
       1,
       {"vent off", "print off", "read", "print on", "vent on"}},
      {source, {"10", "10", "11", "0"}, 0, {"vent off", "print off", "read", "vent on"}},
      {home_.Path() + "/none.zyk",
       {"50", "10", "30", "0"},
       0,
       {"vent off", "print off", "read", "vent on"}},
  };
  for (const Case& c : cases) {
    RecordingDialog dialog(c.fields);
    TranslationRequest request{};
    // The request holds the path in a fixed array; snprintf stays within it and always terminates
    // the text.
    std::snprintf(request.path, sizeof request.path, "%s", c.path.c_str());
    request.dialog = &dialog;
    // Called directly rather than on a new thread, so the dialog on the stack outlives the call
    // and its events can be read without locking.
    EXPECT_EQ(TranslationThread(*job_, request), c.result) << c.path;
    EXPECT_EQ(dialog.events_, c.events) << c.path;
  }
}

}  // namespace
}  // namespace velmora::testing
