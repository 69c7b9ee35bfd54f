// Waveform table upload: file checks, block layout, refused blocks and the status queries.
#include "link/wave_upload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/word_sum.h"
#include "transmit/link_fixture.h"

namespace velmora::test {
namespace {

// Drives UploadWave and LoadWaveFile against a scripted USB printer and checks what reached the
// printer, the log and the message boxes. Test tables are fixed byte patterns, passed directly or
// written to a file behind a count and checksum head. A responder set before the upload answers
// the messages; the tests then pick the data blocks out of the recorded ones and compare results,
// repeats and waiting time. Records build up over a whole test, so a test with several uploads
// must note where each one starts.
std::vector<uint8_t> Words(size_t count) {
  std::vector<uint8_t> bytes(2 * count);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// A waveform file: N, the word sum and the words; `extra` bytes are appended behind.
std::vector<uint8_t> WaveFile(size_t count, int checksumDelta = 0, size_t extra = 0) {
  const std::vector<uint8_t> words = Words(count);
  std::vector<uint8_t> file(4);
  PutU16(file.data(), static_cast<uint16_t>(count));
  // The delta shifts only the stored checksum; length and count still agree, so such a file can
  // fail on nothing but the sum.
  PutU16(file.data() + 2, static_cast<uint16_t>(WordSum(words.data(), count) + checksumDelta));
  file.insert(file.end(), words.begin(), words.end());
  file.insert(file.end(), extra, 0x55);
  return file;
}

class WaveUpload : public LinkFixture {
 protected:
  // The printer takes every block and answers the status query with `statuses`, one by one
  // (the last repeats).
  void AnswerStatus(std::vector<uint16_t> statuses) {
    printer_.SetResponder([this, statuses](const HostMessage& cmd, FakeUsbPrinter& p) {
      if (cmd.Word(1) == 4) {
        // The post-increment counts the query and yields its index; min holds the index at the
        // last entry, so {7, 2, 1} answers 7, 2, 1, 1 and so on. An empty list would wrap size() -
        // 1 and must not be passed.
        const size_t i = std::min(statusQueries_++, statuses.size() - 1);
        p.QueueReply(ReplyWords({6, 1, statuses[i], 0, 0, 0, 0}));
      } else {
        p.QueueReply(ReplyWords({6, 1}));
      }
    });
  }

  std::vector<HostMessage> Blocks() const {
    std::vector<HostMessage> blocks;
    for (const HostMessage& m : printer_.Messages()) {
      if (m.Word(0) == 6 && m.Word(1) == 3) blocks.push_back(m);
    }
    return blocks;
  }

  std::string WriteFile(const std::vector<uint8_t>& bytes) {
    const std::string path = home_.Path() + "/wave.dat";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  size_t statusQueries_ = 0;
};

// The byte pairs sit at offsets 4 and 5 of the message. The first block holds up to 52 data bytes,
// later ones up to 58: 85 words are 170 bytes, split 52 + 58 + 58 + 2. The high bit of the first
// byte marks the last block, so block 3 becomes 0x83, yet a table that fits in one block keeps a
// plain 0x00.
struct LayoutCase {
  uint16_t words;
  std::vector<std::pair<uint8_t, uint8_t>> blocks;  // (byte 0, byte 1) of each block
};

TEST_F(WaveUpload, BlocksCarryTheirNumberSizeAndLastMark) {
  const LayoutCase cases[] = {
      {26, {{0x00, 52}}},
      {55, {{0x00, 52}, {0x81, 58}}},
      {85, {{0x00, 52}, {0x01, 58}, {0x02, 58}, {0x83, 2}}},
      {1, {{0x00, 2}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.words);
    statusQueries_ = 0;
    const std::vector<uint8_t> words = Words(c.words);
    // Messages pile up over the cases, so only the blocks behind this index belong to the current
    // upload.
    const size_t before = Blocks().size();
    AnswerStatus({1});
    ASSERT_EQ(UploadWave(*job_, words.data(), c.words), WaveResult::Taken);
    const std::vector<HostMessage> all = Blocks();
    const std::vector<HostMessage> blocks(all.begin() + before, all.end());
    ASSERT_EQ(blocks.size(), c.blocks.size());
    // The data as the printer puts it back together from the blocks.
    std::vector<uint8_t> data;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const std::vector<uint8_t>& b = blocks[i].bytes;
      EXPECT_EQ(b[4], c.blocks[i].first) << i;
      EXPECT_EQ(b[5], c.blocks[i].second) << i;
      if (i == 0) {
        EXPECT_EQ(b[6], 3);
        EXPECT_EQ(b[7], 1);
        EXPECT_EQ(GetU16(b.data() + 8), 2 * c.words);
        EXPECT_EQ(GetU16(b.data() + 10), WordSum(words.data(), c.words));
        // The first block has six more head bytes, so its data starts at 12 instead of 6; 12 + 52
        // and 6 + 58 both end at byte 64.
        data.insert(data.end(), b.begin() + 12, b.begin() + 12 + b[5]);
      } else {
        data.insert(data.end(), b.begin() + 6, b.begin() + 6 + b[5]);
      }
    }
    EXPECT_EQ(data, words);
    EXPECT_EQ(statusQueries_, 1u);
  }
  EXPECT_EQ(CountLog("Update OK!"), std::size(cases));
  ASSERT_EQ(ui_.MessageCount(), std::size(cases));
  EXPECT_EQ(ui_.Messages()[0].caption, "Tip");
  EXPECT_EQ(ui_.Messages()[0].text, "Wave load success");
  EXPECT_EQ(ui_.Messages()[0].owner, nullptr);
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::Ok);
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::None);
}

TEST_F(WaveUpload, TakenTableIsLoggedWithItsChecksumAndLength) {
  const std::vector<uint8_t> words = Words(26);
  AnswerStatus({1});
  ASSERT_EQ(UploadWave(*job_, words.data(), 26), WaveResult::Taken);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Wave(%X-%d) Update OK!", WordSum(words.data(), 26), 26);
  EXPECT_EQ(CountLog(expected), 1u);
}

TEST_F(WaveUpload, BusyPrinterIsAskedTwelveTimesThenLeftSilently) {
  const std::vector<uint8_t> words = Words(10);
  AnswerStatus({2});
  const uint64_t slept = clock_.SleptMs();
  EXPECT_EQ(UploadWave(*job_, words.data(), 10), WaveResult::Busy);
  EXPECT_EQ(statusQueries_, 12u);
  // Twelve queries have eleven gaps of 300 ms, and one wait of 100 ms comes on top: 3400 ms in
  // all.
  EXPECT_EQ(clock_.SleptMs() - slept, 100u + 11 * 300);
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(WaveUpload, BusyThenTaken) {
  const std::vector<uint8_t> words = Words(10);
  // Both 7 and 2 lead to another query and 1 ends the asking, so the third answer decides.
  AnswerStatus({7, 2, 1});
  EXPECT_EQ(UploadWave(*job_, words.data(), 10), WaveResult::Taken);
  EXPECT_EQ(statusQueries_, 3u);
}

TEST_F(WaveUpload, RejectedTableIsOnlyLogged) {
  const std::vector<uint8_t> words = Words(10);
  AnswerStatus({0});
  EXPECT_EQ(UploadWave(*job_, words.data(), 10), WaveResult::Rejected);
  EXPECT_EQ(CountLog("Wave table Update fail!"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(WaveUpload, ARefusedBlockIsSentAgain) {
  // 55 words make two blocks: the first reply goes to block 0, the next three to sendings of block
  // 1, of which two are refused.
  const std::vector<uint8_t> words = Words(55);
  int blockReplies = 0;
  printer_.SetResponder([&](const HostMessage& cmd, FakeUsbPrinter& p) {
    if (cmd.Word(1) == 4) {
      p.QueueReply(ReplyWords({6, 1, 1, 0, 0, 0, 0}));
    } else {
      // The second block is refused twice.
      ++blockReplies;
      p.QueueReply(
          ReplyWords({6, static_cast<uint16_t>(blockReplies == 2 || blockReplies == 3 ? 2 : 1)}));
    }
  });
  EXPECT_EQ(UploadWave(*job_, words.data(), 55), WaveResult::Taken);
  const std::vector<HostMessage> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  // A refusal must not advance the block number or drop the last mark, so the repeats are
  // identical byte for byte.
  EXPECT_EQ(blocks[1].bytes, blocks[2].bytes);
  EXPECT_EQ(blocks[2].bytes, blocks[3].bytes);
  EXPECT_EQ(blocks[3].bytes[4], 0x81);
}

TEST_F(WaveUpload, RefusingEveryBlockEndsAfterABoundedNumberOfRepeats) {
  const std::vector<uint8_t> words = Words(55);
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter& p) {
    p.QueueReply(ReplyWords({6, 2}));
  });
  EXPECT_EQ(UploadWave(*job_, words.data(), 55), WaveResult::LinkFailed);
  // The first block goes out once plus kWaveBlockRepeats times; the second never follows.
  EXPECT_EQ(Blocks().size(), static_cast<size_t>(1 + kWaveBlockRepeats));
  EXPECT_EQ(CountLog("Wave link fail!"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

TEST_F(WaveUpload, ABrokenLinkStopsAtOnce) {
  const std::vector<uint8_t> words = Words(85);
  printer_.SetResponder([](const HostMessage&, FakeUsbPrinter&) {});  // never answers
  // Silence is handled differently from a refusal: one block of four is sent, nothing is repeated
  // and the device handle is cleared.
  EXPECT_EQ(UploadWave(*job_, words.data(), 85), WaveResult::LinkFailed);
  EXPECT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(job_->hDevice.load(), nullptr);
  EXPECT_EQ(CountLog("Wave link fail!"), 1u);
  EXPECT_EQ(ui_.MessageCount(), 0u);
}

// 1024 words is the largest count accepted. The blocks are 1 + 35 = 36, the last with 1996 - 34 *
// 58 = 24 bytes.
TEST_F(WaveUpload, AFullSizeFileIsSent) {
  AnswerStatus({1});
  EXPECT_EQ(LoadWaveFile(*job_, WriteFile(WaveFile(1024))), WaveResult::Taken);
  // 2048 bytes: 52 in the first block, then 58 per block.
  EXPECT_EQ(Blocks().size(), 1u + (2048 - 52 + 57) / 58);
}

struct FileCase {
  const char* name;
  std::vector<uint8_t> bytes;
  WaveResult result;
  std::string text;  // box text, "%s" = the path
};

class WaveFileChecks : public WaveUpload, public ::testing::WithParamInterface<FileCase> {};

TEST_P(WaveFileChecks, RefusedFilesShowABoxAndSendNothing) {
  const FileCase& c = GetParam();
  const std::string path = WriteFile(c.bytes);
  EXPECT_EQ(LoadWaveFile(*job_, path), c.result);
  EXPECT_TRUE(printer_.Messages().empty());
  ASSERT_EQ(ui_.MessageCount(), 1u);
  std::string expected = c.text;
  // The path is known only at run time, so the case text carries a %s; without one, find returns
  // npos and replace throws.
  expected.replace(expected.find("%s"), 2, path);
  EXPECT_EQ(ui_.Messages()[0].caption, "Error");
  EXPECT_EQ(ui_.Messages()[0].text, expected);
  EXPECT_EQ(ui_.Messages()[0].buttons, ui::Buttons::Ok);
  EXPECT_EQ(ui_.Messages()[0].icon, ui::Icon::None);
}

// Keeps length and count in agreement, 4 + 2 * 1025 = 2054 bytes, so that only the limit of 1024
// words can refuse the file.
std::vector<uint8_t> TooMany() {
  std::vector<uint8_t> file = WaveFile(1024);
  PutU16(file.data(), 1025);
  file.push_back(0);
  file.push_back(0);
  return file;
}

std::string ChecksumText() {
  const std::vector<uint8_t> words = Words(20);
  const uint16_t sum = WordSum(words.data(), 20);
  char text[96];
  // The doubled percent sign leaves a %s for the test to replace with the path. The sum counted
  // over the words comes first, the stored one, higher by 1, second.
  std::snprintf(text, sizeof text, "File:%%s\r\n checksum (%X-%X) wrong, Quit!", sum,
                static_cast<uint16_t>(sum + 1));
  return text;
}

// The size pair is the file's real length and the count from its head, for example 4 + 40 + 100000
// = 100044 and 20. The three-byte file ends inside its head, yet the box still shows the count
// from the first two bytes, low byte first: {1, 0} is 1.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveFileChecks,
    ::testing::Values(FileCase{"TooManyWords", TooMany(), WaveResult::SizeError,
                               "File:%s\r\n Size (2054-1025) wrong,Quit!"},
                      FileCase{"OneByteTooLong", WaveFile(20, 0, 1), WaveResult::SizeError,
                               "File:%s\r\n Size (45-20) wrong,Quit!"},
                      FileCase{"MuchLargerThanTheBuffer", WaveFile(20, 0, 100000),
                               WaveResult::SizeError, "File:%s\r\n Size (100044-20) wrong,Quit!"},
                      FileCase{"ShorterThanItsHead",
                               {1, 0, 9},
                               WaveResult::SizeError,
                               "File:%s\r\n Size (3-1) wrong,Quit!"},
                      FileCase{"WrongChecksum", WaveFile(20, 1), WaveResult::ChecksumError,
                               ChecksumText()}),
    [](const ::testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

TEST_F(WaveUpload, AFileThatDoesNotOpenDoesNothing) {
  EXPECT_EQ(LoadWaveFile(*job_, home_.Path() + "/missing.dat"), WaveResult::NotOpened);
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_TRUE(printer_.Messages().empty());
}

TEST_F(WaveUpload, ChineseTexts) {
  testing::ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  // Three words and two extra bytes are 4 + 6 + 2 = 12 bytes, which gives the pair 12-3 in the
  // text.
  const std::string path = WriteFile(WaveFile(3, 0, 2));
  EXPECT_EQ(LoadWaveFile(*job_, path), WaveResult::SizeError);
  AnswerStatus({1});
  EXPECT_EQ(LoadWaveFile(*job_, WriteFile(WaveFile(3))), WaveResult::Taken);
  ASSERT_EQ(ui_.MessageCount(), 2u);
  EXPECT_EQ(ui_.Messages()[0].text, "文件:" + path + "\r\n大小(12-3)不符,无效退出!");
  EXPECT_EQ(ui_.Messages()[1].text, "波形加载成功");
}

}  // namespace
}  // namespace velmora::test
