// Loading table, data and text files into the printer.
#include "base/scramble_key.h"
#include "base/word_sum.h"
#include "link/log.h"
#include "params/table_files.h"
#include "params/table_format.h"
#include "params/table_test_support.h"
#include "pipeline/print_job.h"
#include "platform/clock.h"

namespace velmora {
namespace {

using test::ReadWholeFile;
using test::TableImage;
using test::WriteText;
using test::WriteWholeFile;

// How the digits of a text file are laid out.
enum class Layout { Plain, Spaced, Lines, Commas, SplitPairs, LowerCase };

// Writes the same digits in each layout, so the decoder must give equal bytes for all of them.
// Plain and LowerCase share the default branch and differ only in the digit table chosen above.
std::string HexText(const std::vector<uint8_t>& bytes, Layout layout) {
  static const char* upper = "0123456789ABCDEF";
  static const char* lower = "0123456789abcdef";
  const char* digits = layout == Layout::LowerCase ? lower : upper;
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char hi = digits[bytes[i] >> 4], lo = digits[bytes[i] & 15];
    switch (layout) {
      case Layout::Spaced:
        text += std::string{hi, lo, ' '};
        break;
      case Layout::Lines:
        // A line break after every 16 bytes; a last line that is shorter gets none.
        text += std::string{hi, lo} + (i % 16 == 15 ? "\r\n" : "");
        break;
      case Layout::Commas:
        text += std::string{hi, lo, ','};
        break;
      case Layout::SplitPairs:
        // Puts a line break between the two digits of one byte, so a decoder that expects both
        // side by side would fail.
        text += std::string{hi, '\n', lo};
        break;
      default:
        text += std::string{hi, lo};
        break;
    }
  }
  return text;
}

// The bytes behind the marker of a text file for `block`: start index, checksum (high byte
// first) and the block scrambled from `start` on.
std::vector<uint8_t> TextTableBytesOf(const PrinterParameters& block, uint8_t start,
                                      int checksumError = 0) {
  // 126 words of 16 bits cover the 252 bytes. checksumError shifts the sum by a chosen amount to
  // make a file whose block is intact but whose checksum is wrong.
  const uint16_t sum = static_cast<uint16_t>(WordSum(block.raw, 126) + checksumError);
  std::vector<uint8_t> bytes{start, static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
  // The key index wraps at 255: with start 254, byte 0 uses key byte 254 and byte 1 uses key byte
  // 0. A start of 255 gives the same bytes as 0. XOR is its own inverse, so the importer can undo
  // this with the same index.
  for (size_t j = 0; j < 252; ++j) bytes.push_back(block.raw[j] ^ kScrambleKey[(start + j) % 255]);
  return bytes;
}

const std::string kSnapFail =
    "Printer's Parameter snap fail\r\n(1)please check the usb cable.\r\n(2)Please check the usb "
    "device driver";

// Works on its own copy, so the caller's vector is unchanged. The input must not be empty.
std::vector<uint8_t> Shortened(std::vector<uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

// The printer and the files hold different blocks, both in the ordinary bytes and in the identity.
// Import() queues the chooser's answer and runs the import; ExpectLoaded() and ExpectNotLoaded()
// then compare the stored block and the refresh count with what should have happened.
class TableImport : public test::TableFileTest {
 protected:
  void SetUp() override {
    // Must run first: the lines below replace the block that the base fixture gave the printer.
    TableFileTest::SetUp();
    // The printer holds another identity than the files.
    printerBlock_ = test::PatternBlock(1, 777);
    printerBlock_.setMachineCode(0x5150);
    printer_.Load(printerBlock_);
    fileBlock_ = test::PatternBlock(100, 31000);
    fileBlock_.setMachineCode(0x0102);
  }

  // An empty path cancels the chooser. The callback counts how often the import asks for a
  // refresh, which should be once for a finished import.
  bool Import(const std::optional<std::string>& path, size_t index = 2) {
    ui_.QueueOpenFile(path);
    return ImportParameterTable(nullptr, index, block_, *job_, [this] { ++refreshes_; });
  }

  // What the printer must hold after `fileBlock_` was loaded: the file's bytes, its own identity.
  std::array<uint8_t, 252> Expected() const {
    std::array<uint8_t, 252> e{};
    std::memcpy(e.data(), fileBlock_.raw, 252);
    // Bytes 132 to 155 are the identity and come from the printer, not from the file.
    std::memcpy(e.data() + 132, printerBlock_.raw + 132, 24);
    return e;
  }

  // Number of bytes outside the identity range in which the file differs from the printer.
  size_t Differences() const {
    // This is the number the success message shows, so it must be computed against the block the
    // printer held before the import.
    size_t n = 0;
    for (size_t i = 0; i < 252; ++i) {
      if ((i < 132 || i >= 156) && fileBlock_.raw[i] != printerBlock_.raw[i]) ++n;
    }
    return n;
  }

  // Expects the English text, exactly one message and one refresh. A test that imports in a loop
  // therefore has to reload the printer, clear the records and zero refreshes_ before each round.
  void ExpectLoaded() {
    EXPECT_EQ(printer_.stored, Expected());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Parameter file import successful! Num:" +
                                                       std::to_string(Differences())});
    EXPECT_EQ(refreshes_, 1);
  }

  void ExpectNotLoaded() {
    EXPECT_EQ(0, std::memcmp(printer_.stored.data(), printerBlock_.raw, 252));
    EXPECT_EQ(refreshes_, 0);
  }

  PrinterParameters fileBlock_{};
  int refreshes_ = 0;
};

TEST_F(TableImport, TableFileLoadsTheChosenTableAndKeepsTheIdentity) {
  const std::string path = TablePath("tables.lsd");
  // Table 1 holds another pattern, so taking the wrong table would show in the stored block.
  WriteWholeFile(path, TableImage({{1, test::PatternBlock(5)}, {2, fileBlock_}}));
  ASSERT_TRUE(Import(path));
  ExpectLoaded();
  // The block in memory must carry the printer's identity as well, not the one from the file.
  EXPECT_EQ(block_.mainBoardSerial(), 777);
  EXPECT_EQ(block_.machineCode(), 0x5150);

  const ui::FileChooserRequest r = ui_.OpenRequests().at(0);
  EXPECT_EQ(r.title, "选择文件```");
  EXPECT_EQ(r.startFolder, platform::TableFolder());
  EXPECT_EQ(r.proposedName, "");
  ASSERT_EQ(r.filters.size(), 4u);
  EXPECT_EQ(r.filters[0].description, "ParametreTable(*.lsd)");
  EXPECT_EQ(r.filters[1].description, "Data files(*.dat)");
  EXPECT_EQ(r.filters[1].pattern, "*.dat");
  EXPECT_EQ(r.filters[2].description, "Text files(*.txt)");
  EXPECT_EQ(r.filters[2].pattern, "*.txt");
  EXPECT_EQ(r.filters[3].description, "All Files(*.*)");
}

TEST_F(TableImport, ChineseChooserAndSuccessText) {
  UseChinese();
  const std::string path = TablePath("tables.lsd");
  WriteWholeFile(path, TableImage({{2, fileBlock_}}));
  ASSERT_TRUE(Import(path));
  const ui::FileChooserRequest r = ui_.OpenRequests().at(0);
  EXPECT_EQ(r.filters.at(0).description, "参数列表文件(*.lsd)");
  EXPECT_EQ(r.filters.at(1).description, "数据文件(*.dat)");
  EXPECT_EQ(r.filters.at(2).description, "文本文件(*.txt)");
  EXPECT_EQ(r.filters.at(3).description, "所有文件(*.*)");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"数据文件导入成功 Num:" + std::to_string(Differences())});
}

TEST_F(TableImport, ExportedFileImportsBackToTheSameBlock) {
  const std::string path = TablePath("round.lsd");
  // Export the printer's block as table 2, then change the printer and import it again.
  ui_.QueueSaveFile(path);
  ASSERT_TRUE(ExportParameterTable(nullptr, 2, block_, *job_));
  PrinterParameters changed = printerBlock_;
  // The edits touch 1 byte here, 2 in the step value, and 1 each at offsets 0 and 251, the two
  // ends of the block. That makes the 5 in the message below.
  changed.setWhiteInkRate(static_cast<uint8_t>(changed.whiteInkRate() + 1));
  changed.setStepValue(static_cast<uint16_t>(changed.stepValue() ^ 0xFFFF));
  changed.raw[0] ^= 0x80;
  changed.raw[251] ^= 0x01;
  printer_.Load(changed);
  // Drops the message of the export, so that only those of the import are compared.
  ui_.ClearRecords();

  ASSERT_TRUE(Import(path));
  EXPECT_EQ(0, std::memcmp(printer_.stored.data(), printerBlock_.raw, 252));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Parameter file import successful! Num:5"});
}

TEST_F(TableImport, TheTableThePrinterHoldsNeedsNoSave) {
  const std::string path = TablePath("same.lsd");
  // With equal blocks there is no difference to write. The import still succeeds, reports Num:0
  // and refreshes.
  fileBlock_ = printerBlock_;
  WriteWholeFile(path, TableImage({{2, fileBlock_}}));
  printer_.ClearLog();
  ASSERT_TRUE(Import(path));
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{8}));  // the read, and nothing written
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Needn't save, the parametre is the last!",
                                                      "Parameter file import successful! Num:0"}));
  EXPECT_EQ(refreshes_, 1);
}

// Each broken table file and the message it gets.
struct RejectCase {
  const char* name;
  // Builds the file bytes from the given block; each case breaks one thing in an otherwise good
  // image.
  std::function<std::vector<uint8_t>(const PrinterParameters&)> file;
  std::string english;  // "%s" stands for the path in upper case
  std::string chinese;
};

// Replaces the first "%s" only; a text without one, such as the size messages, comes back
// unchanged.
std::string WithPath(std::string text, const std::string& path) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// The cases follow the checks from size to magic, checksum and mask. Each file passes the checks
// before its own, so the message tells which check refused it.
TEST_F(TableImport, BrokenTableFilesAreRejectedWithTheirMessage) {
  const RejectCase cases[] = {
      {"empty", [](const PrinterParameters&) { return std::vector<uint8_t>{}; },
       "The file's size(0) isn't valid for this machine!",
       "文件数据大小(0)与参数表大小(8076)不符, 请注意检查"},
      {"short",
       [](const PrinterParameters& b) {
         auto image = TableImage({{2, b}});
         image.resize(8075);
         return image;
       },
       "The file's size(8075) isn't valid for this machine!",
       "文件数据大小(8075)与参数表大小(8076)不符, 请注意检查"},
      {"magic",
       [](const PrinterParameters& b) {
         auto image = TableImage({{2, b}});
         // Changes the last byte of the 4-byte magic at the start of the file.
         image[3] = 0x21;
         return image;
       },
       "The file(%s) format is invalid!", "参数表(%s)格式不可识别."},
      {"checksum",
       [](const PrinterParameters& b) {
         auto image = TableImage({{2, b}});
         // Flips one bit inside table 2 (offset 8 + 504 + 100 = 612) and leaves the checksum word
         // as it was.
         image[8 + 252 * 2 + 100] ^= 1;
         return image;
       },
       "The file(%s) data is invalid!", "参数表(%s)数据不可识别."},
      {"mask",
       [](const PrinterParameters& b) {
         // Table 2's bytes are there, but the mask does not name it.
         auto image = TableImage({{1, b}, {3, b}});
         std::memcpy(image.data() + 8 + 252 * 2, b.raw, 252);
         uint32_t sum = 0;
         // Sums the 2018 words before offset 8072 again, wrapping at 32 bits. Without a matching
         // checksum the file would be refused as invalid data before the mask is looked at.
         for (size_t i = 0; i < 2018; ++i) sum += test::LeU32(image, 4 * i);
         test::PutLeU32(image, 8072, sum);
         return image;
       },
       "The file(%s) can't find the INDEX(2) table!", "文件(%s)中找不到指定参数表(2)!"},
  };
  const std::string path = TablePath("broken.lsd");
  for (const RejectCase& c : cases) {
    for (bool chinese : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (chinese ? " zh" : " en"));
      chinese ? UseChinese() : UseEnglish();
      WriteWholeFile(path, c.file(fileBlock_));
      ui_.ClearRecords();
      EXPECT_FALSE(Import(path));
      // The messages show the path in upper case, not as the chooser returned it.
      const std::string upper = UpperCasePath(path);
      EXPECT_EQ(MessageTexts(),
                std::vector<std::string>{WithPath(chinese ? c.chinese : c.english, upper)});
      EXPECT_EQ(ui_.Messages().at(0).caption, "TIP");
      ExpectNotLoaded();
    }
  }
}

TEST_F(TableImport, AMissingFileGetsTheSizeMessage) {
  // A file that cannot be read counts as one of size 0, so it gets the same text as an empty one.
  EXPECT_FALSE(Import(TablePath("nothing.lsd")));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The file's size(0) isn't valid for this machine!"});
}

TEST_F(TableImport, ALongerTableFileIsReadAsItsFirst8076Bytes) {
  const std::string path = TablePath("long.lsd");
  auto image = TableImage({{2, fileBlock_}});
  // The filler lies behind the checksum word and must not enter the sum.
  image.resize(9000, 0xEE);
  WriteWholeFile(path, image);
  ASSERT_TRUE(Import(path));
  ExpectLoaded();
}

TEST_F(TableImport, WithoutThePrinterTheOperatorDecides) {
  const std::string path = TablePath("offline.lsd");
  WriteWholeFile(path, TableImage({{2, fileBlock_}}));

  // The import begins by reading the printer, so failing the first command makes it look
  // unconnected.
  printer_.FailCommand(1);
  ui_.QueueAnswer(ui::Answer::No);
  EXPECT_FALSE(ImportParameterTable(nullptr, 2, block_, *job_));
  // This question is in Chinese even while the other texts are in English.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"打印机未连接,继续导入?"});
  EXPECT_EQ(ui_.Messages().at(0).buttons, ui::Buttons::YesNo);
  // After No the import stops before the file chooser opens.
  EXPECT_TRUE(ui_.OpenRequests().empty());

  // Yes: the file is loaded into the block held in memory, but the save cannot reach the
  // printer, which the snap-fail text tells.
  ui_.ClearRecords();
  printer_.ClearLog();
  printer_.FailCommand(1);
  // The second command is the first write of the save. Its failure also keeps the commit away, as
  // the codes 8 and 9 below show.
  printer_.FailCommand(2);
  ui_.QueueAnswer(ui::Answer::Yes);
  // True means that the file reached the block in memory, not that the printer has it.
  EXPECT_TRUE(Import(path));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"打印机未连接,继续导入?", kSnapFail}));
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{8, 9}));
  // Compares only the bytes ahead of the identity range.
  EXPECT_EQ(0, std::memcmp(block_.raw, fileBlock_.raw, 132));
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(TableImport, AFailedSaveIsToldAndStillCountsAsImported) {
  const std::string path = TablePath("fails.lsd");
  WriteWholeFile(path, TableImage({{2, fileBlock_}}));
  printer_.FailCommand(2);  // the read works, the first write does not
  // The caller cannot tell this from a full success by the return value; only the message reports
  // the failed save.
  EXPECT_TRUE(Import(path));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kSnapFail});
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(0, std::memcmp(printer_.stored.data(), printerBlock_.raw, 252));
}

TEST_F(TableImport, CancelledChooserAndBadIndexDoNothing) {
  EXPECT_FALSE(Import(std::nullopt));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_FALSE(ImportParameterTable(nullptr, 32, block_, *job_));
  // The one request is from the cancelled import above, so index 32 was refused without opening
  // the chooser.
  EXPECT_EQ(ui_.OpenRequests().size(), 1u);
  ExpectNotLoaded();
}

TEST_F(TableImport, DataFileLoadsItsFirst252Bytes) {
  const std::string path = TablePath("block.DAT");
  std::vector<uint8_t> bytes(fileBlock_.raw, fileBlock_.raw + 252);
  bytes.resize(400, 0x42);  // the rest of the file is ignored
  WriteWholeFile(path, bytes);
  // A data file holds a single block, so index 30 does not select anything in it.
  ASSERT_TRUE(Import(path, 30));
  ExpectLoaded();
}

TEST_F(TableImport, ShortDataFileIsRejected) {
  const std::string path = TablePath("short.dat");
  WriteWholeFile(path, std::vector<uint8_t>(fileBlock_.raw, fileBlock_.raw + 251));
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The file's size(251) isn't valid for this machine!"});
  UseChinese();
  ui_.ClearRecords();
  EXPECT_FALSE(Import(path));
  // The size named for comparison is 252 here, the size of one block, and not the 8076 of a table
  // file.
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"文件数据大小(251)与参数表大小(252)不符, 请注意检查"});
  ExpectNotLoaded();
}

TEST_F(TableImport, TextFileDecodesAlikeWithAnySeparators) {
  const std::string path = TablePath("dump.TXT");
  const Layout layouts[] = {Layout::Plain,  Layout::Spaced,     Layout::Lines,
                            Layout::Commas, Layout::SplitPairs, Layout::LowerCase};
  // 254 makes the key index wrap after the first byte, 200 does so after 55 bytes, and 255 wraps
  // at once to key byte 0.
  const uint8_t starts[] = {0, 1, 77, 200, 254, 255};
  // Layout i goes with start index i, so both arrays must keep the same length.
  for (size_t i = 0; i < std::size(layouts); ++i) {
    SCOPED_TRACE(i);
    // The round before stored the file's block. Without this reload there would be no differences
    // left to save or count.
    printer_.Load(printerBlock_);
    ui_.ClearRecords();
    refreshes_ = 0;
    // Digits before the marker do not count.
    WriteText(path, "V103(10) \r\nABCDEF 0123\r\n@Printer info@\r\n" +
                        HexText(TextTableBytesOf(fileBlock_, starts[i]), layouts[i]) + "\r\n");
    ASSERT_TRUE(Import(path));
    ExpectLoaded();
  }
}

TEST_F(TableImport, TextFileChecks) {
  const std::string path = TablePath("check.txt");
  const std::string shownPath = UpperCasePath(path);
  // A good text has 255 bytes behind the marker: start index, two checksum bytes and 252 of data.
  // The size shown is the decoded count minus 3, so an empty rest gives -3. Only the first 1024
  // characters are read: with 600 spaces and the 14-character marker, 410 digits remain, which
  // make 205 bytes and a size of 202.
  struct Case {
    const char* name;
    std::string text;
    // An empty list means that the import fails without a message, as it does when no marker is
    // found.
    std::vector<std::string> messages;
  } cases[] = {
      {"no marker", HexText(TextTableBytesOf(fileBlock_, 5), Layout::Plain), {}},
      {"one byte short",
       "@Printer info@" + HexText(Shortened(TextTableBytesOf(fileBlock_, 5)), Layout::Plain),
       {"文件数据大小(251)与参数表大小(252)不符, 请注意检查"}},
      {"odd digit left over",
       "@Printer info@" + HexText(std::vector<uint8_t>(254, 0), Layout::Plain) + "7",
       {"文件数据大小(251)与参数表大小(252)不符, 请注意检查"}},
      {"nothing behind the marker",
       "@Printer info@\r\n",
       {"文件数据大小(-3)与参数表大小(252)不符, 请注意检查"}},
      {"checksum",
       "@Printer info@" + HexText(TextTableBytesOf(fileBlock_, 5, 1), Layout::Plain),
       {"The file(" + shownPath + ") data is invalid!"}},
      {"marker beyond the first 1024 bytes",
       std::string(1020, ' ') + "@Printer info@" +
           HexText(TextTableBytesOf(fileBlock_, 5), Layout::Plain),
       {}},
      {"digits beyond the first 1024 bytes",
       std::string(600, ' ') + "@Printer info@" +
           HexText(TextTableBytesOf(fileBlock_, 5), Layout::Plain),
       {"文件数据大小(" + std::to_string((1024 - 614) / 2 - 3) +
        ")与参数表大小(252)不符, 请注意检查"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.ClearRecords();
    WriteText(path, c.text);
    EXPECT_FALSE(Import(path));
    EXPECT_EQ(MessageTexts(), c.messages);
    ExpectNotLoaded();
  }
  UseChinese();
  ui_.ClearRecords();
  // An error of -1 this time, so a checksum that is too small is refused as well as one too large.
  WriteText(path, "@Printer info@" + HexText(TextTableBytesOf(fileBlock_, 5, -1), Layout::Plain));
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"参数表(" + shownPath + ")数据不可识别."});
}

TEST_F(TableImport, UnreadableTextFileFailsSilently) {
  // Unlike a missing table file, which gets the size message, a missing text file gives no
  // message.
  EXPECT_FALSE(Import(TablePath("absent.TXT")));
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

// The file kind comes from the file name's first '.' on, compared in upper case.
TEST_F(TableImport, FileKindByExtension) {
  // Gives the path a dot in a folder name, which must not count as the start of the extension.
  ASSERT_EQ(platform::MakeFolders(TablePath("my.folder")), 0);
  const std::string text =
      "@Printer info@" + HexText(TextTableBytesOf(fileBlock_, 9), Layout::Lines);
  std::vector<uint8_t> data(fileBlock_.raw, fileBlock_.raw + 252);
  struct Case {
    const char* name;
    bool isText;  // else a data file
    bool loads;   // else taken as a table file, which fails the size check
  } cases[] = {
      {"lower.txt", true, true},      {"UPPER.TXT", true, true},
      {"Mixed.TxT", true, true},      {"my.folder/in.txt", true, true},
      {"file.txt.bak", true, false},  {"a.b.txt", true, false},
      {"lower.dat", false, true},     {"my.folder/in.DAT", false, true},
      {"file.dat.old", false, false}, {"noextension", false, false},
  };
  // In "a.b.txt" the part from the first dot is ".b.txt", which is neither text nor data. It is
  // therefore read as a table file and refused for its size, although its content would decode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TablePath(c.name);
    if (c.isText) {
      WriteText(path, text);
    } else {
      WriteWholeFile(path, data);
    }
    printer_.Load(printerBlock_);
    ui_.ClearRecords();
    refreshes_ = 0;
    EXPECT_EQ(Import(path), c.loads);
    if (c.loads) {
      ExpectLoaded();
    } else {
      // The message gives the size of the whole file, so for a text file the marker and line
      // breaks count too.
      const size_t size = c.isText ? text.size() : data.size();
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The file's size(" + std::to_string(size) +
                                                         ") isn't valid for this machine!"});
    }
  }
}

// The parameter dump that a job writes into its log is a text table file.
TEST_F(TableImport, AJobLogWithAParameterDumpImportsBack) {
  platform::VirtualClock clock;
  platform::ScopedClock useClock(clock);
  // The advances add up, so the four dumps are made at 0, 77, 255 and 256 past the clock's
  // starting time.
  for (uint32_t advance : {0u, 77u, 178u, 1u}) {
    SCOPED_TRACE(advance);
    clock.Advance(advance);
    auto logJob = std::make_unique<PrintJob>();
    ClearJob(*logJob);
    ASSERT_EQ(OpenJobLog(*logJob), 0);
    // Puts an ordinary log line ahead of the dump, which the import has to skip on its way to the
    // marker.
    Log(*logJob, "Api_BuildPrintBase");
    DumpPrinterInfo(*logJob, fileBlock_.raw, 252);
    printer_.Load(printerBlock_);
    ui_.ClearRecords();
    refreshes_ = 0;
    // Nothing has closed the log yet, so the dump must already be in the file at this point. The
    // log's own name also has to pass the file kind rule.
    ASSERT_TRUE(Import(std::string(logJob->logPath)));
    ExpectLoaded();
  }
}

}  // namespace
}  // namespace velmora
