// Reading and saving the parameter block with the program's own parameter code, and loading a
// waveform table with its own upload.
#include <gtest/gtest.h>

#include <fstream>

#include "base/word_sum.h"
#include "host_fixture.h"
#include "link/wave_upload.h"
#include "vprinter/host_frames.h"

namespace velmora::vprinter::test {
namespace {

using HostParams = HostFixture;

// Runs the host's parameter and waveform routines against the virtual printer, then compares what
// the two ends hold. The parameter tests share the block behind GetPrinterParameters:
// ReadParameters fills it, CopyParametersOut takes the snapshot, and only then may bytes change,
// because the save sends the difference between the two. The waveform tests write a table file and
// load it through the same job_. The printer's list of violations shows whether the traffic kept
// to the protocol.
TEST_F(HostParams, ReadFetchesThePrintersBlock) {
  ParameterBlock block = DefaultParameterBlock();
  // The serial lies low byte first: 0x34 | 0x12 << 8 = 0x1234. ReadParameters must also carry it
  // into the job.
  block[148] = 0x34;
  block[149] = 0x12;
  printer_->SetParameters(block);
  PrinterParameters& p = *GetPrinterParameters();
  ASSERT_TRUE(ReadParameters(p, *job_));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), p.raw));
  EXPECT_EQ(job_->mainBoardSerial, 0x1234);
  EXPECT_TRUE(printer_->Violations().empty());
}

TEST_F(HostParams, SaveByDifferenceReachesTheBlockThroughWritesAndCommit) {
  struct Case {
    size_t changed;  // bytes changed, spread over the block
  };
  // A count byte of 27 is refused in the BadWrite tests, so 60 changes cannot travel in one write,
  // yet they must end in a single commit.
  for (Case c : {Case{1}, Case{25}, Case{26}, Case{60}}) {
    SCOPED_TRACE(c.changed);
    PrinterParameters& p = *GetPrinterParameters();
    ASSERT_TRUE(ReadParameters(p, *job_));
    uint8_t snapshot[kParameterBlockBytes];
    CopyParametersOut(p, snapshot);
    for (size_t i = 0; i < c.changed; ++i) {
      // For i = 59 the offset is 237, below 252, so no offset repeats. The added 1 + i stays
      // between 1 and 60 and can never leave a byte unchanged, so count must equal c.changed.
      const size_t offset = (i * 4 + 1) % kParameterBlockBytes;
      p.raw[offset] = static_cast<uint8_t>(p.raw[offset] + 1 + i);
    }
    const uint32_t commitsBefore = printer_->Commits();
    uint32_t count = 0;
    ASSERT_EQ(SaveParametersByDifference(p, snapshot, count, *job_), kSaveDone);
    EXPECT_EQ(count, c.changed);
    EXPECT_EQ(printer_->Commits(), commitsBefore + 1);
    const ParameterBlock stored = printer_->Parameters();
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), p.raw));
  }
  EXPECT_TRUE(printer_->Violations().empty());
}

TEST_F(HostParams, SavingNothingSendsNothing) {
  PrinterParameters& p = *GetPrinterParameters();
  ASSERT_TRUE(ReadParameters(p, *job_));
  uint8_t snapshot[kParameterBlockBytes];
  CopyParametersOut(p, snapshot);
  uint32_t count = 99;
  EXPECT_EQ(SaveParametersByDifference(p, snapshot, count, *job_), kSaveNoChange);
  EXPECT_EQ(printer_->Commits(), 0u);
}

// Writes a waveform file of `words` words with a right sum.
std::string WaveFile(const std::string& folder, uint16_t words) {
  std::vector<uint8_t> bytes(4 + 2 * words);
  for (size_t i = 0; i < words; ++i) {
    bytes[4 + 2 * i] = static_cast<uint8_t>(i * 13);
    bytes[5 + 2 * i] = static_cast<uint8_t>(i >> 3);
  }
  // The sum covers the words alone, not the four header bytes, so the words must be filled in
  // before it is taken.
  const uint16_t sum = WordSum(bytes.data() + 4, words);
  Put16(bytes, 0, words);
  Put16(bytes, 2, sum);
  const std::string path = folder + "/wave.dat";
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path;
}

TEST_F(HostParams, AWaveformTableIsTaken) {
  for (uint16_t words : {uint16_t{26}, uint16_t{55}, uint16_t{85}, uint16_t{1024}}) {
    SCOPED_TRACE(words);
    const std::string path = WaveFile(home_.Path(), words);
    EXPECT_EQ(LoadWaveFile(*job_, path), WaveResult::Taken);
    const std::vector<uint16_t> table = printer_->WaveTable();
    ASSERT_EQ(table.size(), words);
    for (size_t i = 0; i < words; ++i) {
      // Word 40, for example, has low byte 520 & 0xFF = 8 and high byte 40 >> 3 = 5: 0x0508.
      ASSERT_EQ(table[i], static_cast<uint16_t>((i * 13 & 0xFF) | ((i >> 3) & 0xFF) << 8)) << i;
    }
  }
  EXPECT_TRUE(printer_->Violations().empty());
}

TEST_F(HostParams, AWaveformStatusThatStaysBusyEndsTheWait) {
  FaultPlan faults;
  faults.waveStaysBusy = true;
  printer_->SetFaults(faults);
  EXPECT_EQ(LoadWaveFile(*job_, WaveFile(home_.Path(), 40)), WaveResult::Busy);
  EXPECT_EQ(printer_->WaveStatus(), kWaveBusy);
}

}  // namespace
}  // namespace velmora::vprinter::test
