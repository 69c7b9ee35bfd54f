// Writing the printer's block into a table file.
#include <signal.h>
#include <sys/resource.h>

#include "params/table_files.h"
#include "params/table_format.h"
#include "params/table_test_support.h"

namespace velmora {
namespace {

using test::ReadWholeFile;
using test::TableImage;
using test::WriteWholeFile;

// Each test queues the answers of the file chooser and the message box, runs the export, and then
// compares the file bytes, the messages and the printer's command log. The queueing has to come
// first, since the export asks while it runs.
class TableExport : public test::TableFileTest {
 protected:
  // Checks that `file` is a valid table file holding exactly `tables`.
  static void ExpectTables(const std::vector<uint8_t>& file,
                           const std::map<size_t, PrinterParameters>& tables) {
    // 8 header bytes, 32 tables of 252 bytes and a 4-byte checksum make 8076. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(file.size(), 8076u);
    EXPECT_EQ(file, TableImage(tables));
  }
};

TEST_F(TableExport, NewFileHoldsOnlyTheExportedTable) {
  const std::string path = TablePath("new.lsd");
  ui_.QueueSaveFile(path);
  ASSERT_TRUE(ExportParameterTable(nullptr, 3, block_, *job_));

  const auto file = ReadWholeFile(path);
  ExpectTables(file, {{3, printerBlock_}});
  // The word at offset 4 has one bit per table present, so table 3 alone gives 1 << 3 = 8.
  EXPECT_EQ(test::LeU32(file, 4), 0x00000008u);
  // Table 3 starts at 8 + 3 * 252 = 764.
  EXPECT_EQ(0, std::memcmp(file.data() + 764, printerBlock_.raw, 252));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Export file:" + path + ", Table((3)) save!"});
  EXPECT_EQ(ui_.Messages()[0].caption, "TIP");
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::Information);
  // The export only reads the printer.
  EXPECT_EQ(printer_.codes(), (std::vector<uint8_t>{8}));
}

TEST_F(TableExport, ChooserProposesTheDefaultNameInTheTableFolder) {
  // An empty optional stands for a cancelled chooser.
  ui_.QueueSaveFile(std::nullopt);
  EXPECT_FALSE(ExportParameterTable(nullptr, 0, block_, *job_));
  ASSERT_EQ(ui_.SaveRequests().size(), 1u);
  const ui::FileChooserRequest r = ui_.SaveRequests()[0];
  EXPECT_EQ(r.title, "选择保存文件位置```");
  EXPECT_EQ(r.proposedName, "M04242_ParametreList.lsd");
  EXPECT_EQ(r.startFolder, platform::TableFolder());
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].description, "ParametreTable(*.lsd)");
  EXPECT_EQ(r.filters[0].pattern, "*.lsd");
  EXPECT_EQ(r.filters[1].description, "All Files(*.*)");
  EXPECT_EQ(r.filters[1].pattern, "*.*");
  // Cancelled: no message, no file.
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(platform::TableFolder()));
}

TEST_F(TableExport, ChineseChooserAndMessage) {
  UseChinese();
  const std::string path = TablePath("zh.lsd");
  ui_.QueueSaveFile(path);
  // Index 31 is the last one. Its block fills offsets 7820 to 8071, right up to the checksum word
  // at 8072.
  ASSERT_TRUE(ExportParameterTable(nullptr, 31, block_, *job_));
  const ui::FileChooserRequest r = ui_.SaveRequests().at(0);
  EXPECT_EQ(r.filters.at(0).description, "参数列表文件(*.lsd)");
  EXPECT_EQ(r.filters.at(1).description, "所有文件(*.*)");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"导出文件: " + path + ", 保存有效参数表((31))!"});
  ExpectTables(ReadWholeFile(path), {{31, printerBlock_}});
}

TEST_F(TableExport, KeepsTheOtherTablesOfTheFile) {
  const std::string path = TablePath("shared.lsd");
  const PrinterParameters one = test::PatternBlock(50), five = test::PatternBlock(90);
  WriteWholeFile(path, TableImage({{1, one}, {5, five}}));
  ui_.QueueSaveFile(path);
  // The export reads the chosen file first and puts its table beside those already there; writing
  // a fresh image would lose tables 1 and 5.
  ASSERT_TRUE(ExportParameterTable(nullptr, 0, block_, *job_));
  ExpectTables(ReadWholeFile(path), {{0, printerBlock_}, {1, one}, {5, five}});
  // The message lists the tables the file holds after the write, in ascending order, and not just
  // the exported one.
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Export file:" + path + ", Table((0),(1),(5)) save!"});
}

TEST_F(TableExport, AnExistingTableIsReplacedOnlyWhenTheOperatorAgrees) {
  const std::string path = TablePath("ask.lsd");
  const PrinterParameters old = test::PatternBlock(70);
  const auto before = TableImage({{4, old}});
  WriteWholeFile(path, before);

  ui_.QueueSaveFile(path);
  ui_.QueueAnswer(ui::Answer::No);
  // Refusing the replacement ends the export with false, and the file must stay the same byte for
  // byte.
  EXPECT_FALSE(ExportParameterTable(nullptr, 4, block_, *job_));
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, "Paper type(4) already exist, replace?");
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(ui_.Messages()[0].caption, "TIP");
  EXPECT_EQ(ReadWholeFile(path), before);

  ui_.ClearRecords();
  ui_.QueueSaveFile(path);
  ui_.QueueAnswer(ui::Answer::Yes);
  ASSERT_TRUE(ExportParameterTable(nullptr, 4, block_, *job_));
  ExpectTables(ReadWholeFile(path), {{4, printerBlock_}});
}

TEST_F(TableExport, ChineseReplaceQuestion) {
  UseChinese();
  const std::string path = TablePath("ask.lsd");
  WriteWholeFile(path, TableImage({{9, test::PatternBlock(3)}}));
  ui_.QueueSaveFile(path);
  ui_.QueueAnswer(ui::Answer::No);
  EXPECT_FALSE(ExportParameterTable(nullptr, 9, block_, *job_));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"参数表(9)已经存在,替换它?"});
}

TEST_F(TableExport, AFileOfAnotherSizeStartsEmpty) {
  // Three sizes below 8076, one of them short by a single byte, and one above it.
  for (size_t size : {0u, 100u, 8075u, 9000u}) {
    SCOPED_TRACE(size);
    const std::string path = TablePath("odd.lsd");
    // Tables 2 and 6 present, as far as the file goes.
    std::vector<uint8_t> bytes =
        TableImage({{2, test::PatternBlock(8)}, {6, test::PatternBlock(9)}});
    // Cuts the image for the small sizes and pads it with 0x5A for 9000.
    bytes.resize(size, 0x5A);
    WriteWholeFile(path, bytes);
    ui_.ClearRecords();
    ui_.QueueSaveFile(path);
    if (size >= 8076) ui_.QueueAnswer(ui::Answer::Yes);  // its table 6 is seen
    ASSERT_TRUE(ExportParameterTable(nullptr, 6, block_, *job_));
    if (size >= 8076) {
      // A longer file is read as its first 8076 bytes: its tables are kept, the rest is gone.
      ExpectTables(ReadWholeFile(path), {{2, test::PatternBlock(8)}, {6, printerBlock_}});
    } else {
      // Table 2 is gone too: a short file is not used in part, even when, as at 8075 bytes, only
      // the last checksum byte is lacking.
      ExpectTables(ReadWholeFile(path), {{6, printerBlock_}});
      EXPECT_EQ(ui_.MessageCount(), 1u);  // no question: the old table 6 is not seen
    }
  }
}

TEST_F(TableExport, ANameWithoutADotGetsTheTableExtension) {
  const std::string base = TablePath("plain");
  // Tables already in the file that will be written are kept.
  const PrinterParameters kept = test::PatternBlock(33);
  // The extension has to be added before the old file is read, not just before the write.
  // Otherwise table 7 would be overlooked and then lost.
  WriteWholeFile(base + ".lsd", TableImage({{7, kept}}));
  ui_.QueueSaveFile(base);
  ASSERT_TRUE(ExportParameterTable(nullptr, 1, block_, *job_));
  EXPECT_FALSE(std::filesystem::exists(base));
  ExpectTables(ReadWholeFile(base + ".lsd"), {{1, printerBlock_}, {7, kept}});
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Export file:" + base + ".lsd, Table((1),(7)) save!"});
}

TEST_F(TableExport, ADotInAFolderNameDoesNotCountAsAnExtension) {
  // The path has a dot, but its last component has none, so ".lsd" must still be added.
  const std::string folder = platform::TableFolder() + "/my.tables";
  // The folder must exist beforehand, because an export into a missing one fails.
  ASSERT_EQ(platform::MakeFolders(folder), 0);
  ui_.QueueSaveFile(folder + "/plain");
  ASSERT_TRUE(ExportParameterTable(nullptr, 0, block_, *job_));
  ExpectTables(ReadWholeFile(folder + "/plain.lsd"), {{0, printerBlock_}});
}

TEST_F(TableExport, WithoutThePrinterShowsTheSnapFailText) {
  // The first command is the read of the block. When it fails, the export ends before the chooser
  // opens.
  printer_.FailCommand(1);
  EXPECT_FALSE(ExportParameterTable(nullptr, 0, block_, *job_));
  EXPECT_TRUE(ui_.SaveRequests().empty());
  EXPECT_EQ(
      MessageTexts(),
      std::vector<std::string>{"Printer's Parameter snap fail\r\n(1)please check the usb cable.\r\n"
                               "(2)Please check the usb device driver"});
}

TEST_F(TableExport, AnUnwritablePathFailsSilently) {
  // The caller learns of this failure from the return value alone, as no message is shown.
  ui_.QueueSaveFile(platform::TableFolder() + "/missing/folder/x.lsd");
  EXPECT_FALSE(ExportParameterTable(nullptr, 0, block_, *job_));
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(TableExport, IndexOutsideTheFileIsRefused) {
  // Valid indexes are 0 to 31. The empty command log shows that 32 is turned down before the
  // printer is read.
  EXPECT_FALSE(ExportParameterTable(nullptr, 32, block_, *job_));
  EXPECT_TRUE(printer_.sent().empty());
}

// A write that stops short (here: the file size limit of the process) must leave the old file,
// with its other tables, as it was.
TEST_F(TableExport, AShortWriteKeepsTheOldFile) {
  const std::string path = TablePath("precious.lsd");
  const auto before = TableImage({{1, test::PatternBlock(11)}, {2, test::PatternBlock(12)}});
  WriteWholeFile(path, before);

  struct sigaction ignore {
  }, previous{};
  // SIGXFSZ ends the process by default. Ignored, it lets the write beyond the limit return an
  // error, which the export can handle.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // Less than the 8076 bytes of a table file, so the write breaks off partway. Only the soft limit
  // is lowered, which lets the process raise it again afterwards.
  small.rlim_cur = 4000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  ui_.QueueSaveFile(path);
  const bool exported = ExportParameterTable(nullptr, 0, block_, *job_);

  // Both settings hold for the whole process, so they are put back before the checks and the next
  // tests. The limit goes first: while it stands, an oversized write under the default signal
  // action would kill the process.
  setrlimit(RLIMIT_FSIZE, &limit);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(exported);
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_EQ(ReadWholeFile(path), before);
  // No temporary file is left behind.
  size_t files = 0;
  // Counts every entry in the folder, so a leftover under whatever name would raise the total
  // above the one old file.
  for (const auto& entry : std::filesystem::directory_iterator(platform::TableFolder())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace velmora
