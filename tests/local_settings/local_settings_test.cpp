// The local settings file: loading, storing and the field updates.
#include "params/local_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

// A file that cannot be opened gives an empty vector, so the tests check the size before they
// index into the result.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Missing parent folders are created, and the old content is dropped, so a shorter file keeps no
// bytes of a longer one.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The byte set in the block differs from the values the tests store, so a result of 0x5C shows
// that a slot came from the block and not from the file.
class LocalSettingsTest : public ::testing::Test {
 protected:
  LocalSettingsTest() : home_("velmora-ls") {
    file_ = home_.Path() + "/config/Dravo.dat";
    block_.raw[185] = 0x5C;  // the printer's bidirectional fine byte
  }

  // Directory iteration has no defined order, so a comparison with more than one expected name
  // would need sorting first.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_.Path() + "/config")) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  testing::TempHome home_;
  std::string file_;
  PrinterParameters block_{};
};

TEST_F(LocalSettingsTest, PathIsTheSettingsFile) {
  std::string path;
  ASSERT_TRUE(LocalSettingsPath(path));
  EXPECT_EQ(path, file_);
}

// Byte 2 is byCopies and byte 1034 the low byte of the 16-bit copies, so both read as 1. The loop
// covers the whole record, padding included, because the record is stored as raw bytes.
TEST_F(LocalSettingsTest, DefaultsCountByCopiesOnce) {
  LocalSettings d = DefaultLocalSettings();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
  for (size_t i = 0; i < kLocalSettingsBytes; ++i) {
    uint8_t expected = (i == 2 || i == 1034) ? 1 : 0;
    ASSERT_EQ(bytes[i], expected) << "byte " << i;
  }
}

// An empty file counts as a failed load just like a missing one. The caller's record keeps its
// defaults in both cases, and the last resolution reads as 0.
TEST_F(LocalSettingsTest, MissingOrEmptyFileDoesNotLoad) {
  LocalSettings record = DefaultLocalSettings();
  EXPECT_FALSE(LoadLocalSettings(record));
  WriteBytes(file_, {});
  EXPECT_FALSE(LoadLocalSettings(record));
  EXPECT_EQ(record.copies, 1);
  EXPECT_EQ(record.byCopies, 1);
  EXPECT_EQ(GetLastResolution(), 0u);
}

// The file is the record's memory image, so moving a field would break files already stored.
// 123456 is 0x01E240 and fits the three bytes joined here; 40000 is 0x9C40, stored as 0x40, 0x9C.
TEST_F(LocalSettingsTest, StoreThenLoadGivesTheSameRecord) {
  LocalSettings out = DefaultLocalSettings();
  out.ripKind = 3;
  out.lengthMm = 123456;
  std::strcpy(out.path, "/prints/job one.prn");
  out.copies = 40000;
  out.lastXResolution = 720;
  out.lastYResolution = 1200;
  out.reserved[0] = 0xEE;
  out.ventHole = 1;
  out.ventHoleValues[3] = 9;
  ASSERT_TRUE(StoreLocalSettings(out));
  std::vector<uint8_t> bytes = ReadBytes(file_);
  ASSERT_EQ(bytes.size(), kLocalSettingsBytes);
  EXPECT_EQ(std::memcmp(bytes.data(), &out, kLocalSettingsBytes), 0);
  // Little-endian fields at their offsets.
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16, 123456);
  EXPECT_EQ(bytes[1034] | bytes[1035] << 8, 40000);
  EXPECT_EQ(bytes[1052], 1);

  LocalSettings in{};
  ASSERT_TRUE(LoadLocalSettings(in));
  EXPECT_EQ(std::memcmp(&in, &out, kLocalSettingsBytes), 0);
}

// A short file overlays the start of the caller's record and leaves the rest, so callers fill in
// defaults before loading. Bytes 4 to 7 hold 0x2710, which is 10000.
TEST_F(LocalSettingsTest, TenByteFileLoadsOnlyItsBytes) {
  std::vector<uint8_t> ten = {0, 2, 0, 1, 0x10, 0x27, 0, 0, '/', 'x'};
  WriteBytes(file_, ten);
  LocalSettings record = DefaultLocalSettings();
  std::strcpy(record.path, "ab");  // byte 8 and 9 come from the file, byte 10 stays 0
  record.copies = 7;
  ASSERT_TRUE(LoadLocalSettings(record));
  EXPECT_EQ(record.ripKind, 2);
  EXPECT_EQ(record.byCopies, 0);
  EXPECT_EQ(record.noMargin, 1);
  EXPECT_EQ(record.lengthMm, 10000u);
  EXPECT_STREQ(record.path, "/x");
  EXPECT_EQ(record.copies, 7);  // beyond the file: the caller's value
}

TEST_F(LocalSettingsTest, LongerFileLoadsOnlyTheRecord) {
  std::vector<uint8_t> bytes(kLocalSettingsBytes + 50, 0x11);
  WriteBytes(file_, bytes);
  LocalSettings record{};
  ASSERT_TRUE(LoadLocalSettings(record));
  EXPECT_EQ(record.ventHoleValues[3], 0x11);
}

// Before a file exists, each slot falls back to the block's byte. The first store creates a full
// record of zeros, and from then on the slots not set read 0 instead of 0x5C.
TEST_F(LocalSettingsTest, BidirSlotWithoutAFileCreatesAZeroRecord) {
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(GetBidirFineSlot(block_, i), 0x5C) << i;
  ASSERT_TRUE(SetBidirFineSlot(2, 7));
  std::vector<uint8_t> bytes = ReadBytes(file_);
  ASSERT_EQ(bytes.size(), kLocalSettingsBytes);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i == 1042 ? 7 : 0) << "byte " << i;
  EXPECT_EQ(GetBidirFineSlot(block_, 2), 7);
  EXPECT_EQ(GetBidirFineSlot(block_, 0), 0);  // the file is read now, its slot is 0
}

// The slots lie at 1040 to 1043 and the index is capped at 3 for reading and writing alike.
// SIZE_MAX would show an offset added before the cap. The value changes per case, so a result left
// over from the previous one does not pass.
TEST_F(LocalSettingsTest, ResolutionIndexesAbove3UseTheLastSlot) {
  struct Case {
    size_t index;
    size_t offset;
  };
  const Case cases[] = {{0, 1040}, {1, 1041}, {3, 1043}, {4, 1043}, {9, 1043}, {SIZE_MAX, 1043}};
  uint8_t value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(SetBidirFineSlot(c.index, value));
    EXPECT_EQ(ReadBytes(file_).at(c.offset), value);
    EXPECT_EQ(GetBidirFineSlot(block_, c.index), value);
    ++value;
  }
}

// The file starts with a pattern in every byte, including those no field update should touch. 360
// is 0x0168 and 1200 is 0x04B0, so bytes 1036 to 1039 become 68 01 B0 04.
TEST_F(LocalSettingsTest, FieldUpdatesKeepTheOtherBytes) {
  std::vector<uint8_t> bytes(kLocalSettingsBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  WriteBytes(file_, bytes);
  ASSERT_TRUE(SetBidirFineSlot(1, 0xA5));
  ASSERT_TRUE(StoreLastResolution(360, 1200));
  std::vector<uint8_t> after = ReadBytes(file_);
  ASSERT_EQ(after.size(), kLocalSettingsBytes);
  bytes[1041] = 0xA5;
  bytes[1036] = 360 & 0xFF;
  bytes[1037] = 360 >> 8;
  bytes[1038] = 1200 & 0xFF;
  bytes[1039] = 1200 >> 8;
  EXPECT_EQ(after, bytes);
}

// The horizontal value is in the low 16 bits and the vertical in the high 16. The pair 0xFFFF and
// 1 checks that a full low half does not spill into the high one.
TEST_F(LocalSettingsTest, LastResolutionWord) {
  ASSERT_TRUE(StoreLastResolution(360, 1200));
  uint32_t word = GetLastResolution();
  EXPECT_EQ(word & 0xFFFF, 360u);
  EXPECT_EQ(word >> 16, 1200u);
  ASSERT_TRUE(StoreLastResolution(0xFFFF, 1));
  EXPECT_EQ(GetLastResolution(), 0x0001FFFFu);
}

// 1041 bytes end with offset 1040, which is slot 0. Slot 1 lies past the end, and index 7 is
// capped to slot 3, which does too.
TEST_F(LocalSettingsTest, ShortFileKeepsTheBlockValueForSlotsItDoesNotReach) {
  WriteBytes(file_, std::vector<uint8_t>(1041, 0x22));  // reaches slot 0 only
  EXPECT_EQ(GetBidirFineSlot(block_, 0), 0x22);
  EXPECT_EQ(GetBidirFineSlot(block_, 1), 0x5C);
  EXPECT_EQ(GetBidirFineSlot(block_, 7), 0x5C);
}

// The home is set to a regular file, so no config folder can be created below it. This fails
// whatever rights the user has, where a folder made read-only would still be writable for root.
TEST_F(LocalSettingsTest, UnwritableFolderReportsFailure) {
  const std::string blocker = home_.Path() + "/blocker";
  WriteBytes(blocker, {1});
  setenv("VELMORA_HOME", blocker.c_str(), 1);
  EXPECT_FALSE(StoreLocalSettings(DefaultLocalSettings()));
  EXPECT_FALSE(SetBidirFineSlot(0, 1));
  EXPECT_FALSE(StoreLastResolution(360, 720));
  EXPECT_EQ(GetBidirFineSlot(block_, 0), 0x5C);
}

TEST_F(LocalSettingsTest, ShortWriteFailsAndKeepsThePreviousFile) {
  LocalSettings first = DefaultLocalSettings();
  first.lastXResolution = 540;
  ASSERT_TRUE(StoreLocalSettings(first));
  const std::vector<uint8_t> before = ReadBytes(file_);

  // Files may not grow beyond 100 bytes: the write of the record comes up short.
  struct sigaction ignore {
  }, old{};
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write return an error that the store can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Lowering just the soft limit leaves the hard one in place, so the process may raise it again
  // without privileges.
  limit.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  LocalSettings second = DefaultLocalSettings();
  second.lastXResolution = 720;
  // The results are kept until the limit is lifted, because it holds for the whole process and
  // could also cut a report file the test run writes.
  const bool stored = StoreLocalSettings(second);
  const bool slotStored = SetBidirFineSlot(0, 3);
  // The limit goes back before the signal action; in the other order a long write in between could
  // end the process.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(stored);
  EXPECT_FALSE(slotStored);
  EXPECT_EQ(ReadBytes(file_), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Dravo.dat"});  // no temporary left
}

TEST_F(LocalSettingsTest, ConcurrentUpdatesLoseNothing) {
  // The GUI thread saves bidirectional values while the job thread records resolutions.
  std::thread gui([] {
    // A failed ASSERT in a thread's lambda returns from that lambda alone, so the other thread
    // goes on and both joins still complete.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(SetBidirFineSlot(i % 4, static_cast<uint8_t>(i)));
  });
  std::thread job([] {
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(StoreLastResolution(360, static_cast<uint16_t>(i)));
  });
  gui.join();
  job.join();
  LocalSettings record{};
  ASSERT_TRUE(LoadLocalSettings(record));
  // Slot i % 4 keeps the last i written to it: 48 for slot 0, 49 for slot 1, 46 and 47 for the
  // others. An update that wrote back a stale copy of the record could leave an older value here.
  EXPECT_EQ(record.bidirFine[0], 48);
  EXPECT_EQ(record.bidirFine[1], 49);
  EXPECT_EQ(record.bidirFine[2], 46);
  EXPECT_EQ(record.bidirFine[3], 47);
  EXPECT_EQ(record.lastYResolution, 49);
}

}  // namespace
}  // namespace velmora
