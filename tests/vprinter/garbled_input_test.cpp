// Transfers spoiled at random never make the printer read outside what it was given, and it
// answers the next well-formed message as before.
#include <gtest/gtest.h>

#include <random>

#include "platform/clock.h"
#include "vprinter/host_frames.h"

namespace velmora::vprinter::test {
namespace {

// The transfers of a short job: create, start, two swaths with data, an advance, job end.
std::vector<std::vector<uint8_t>> JobTransfers() {
  std::vector<std::vector<uint8_t>> all;
  uint16_t seq = 1;
  auto command = [&](const std::vector<uint8_t>& packet) {
    for (auto& f : ShortFrames(packet, seq)) all.push_back(f);
    ++seq;
  };
  auto data = [&](size_t bytes) {
    std::vector<uint8_t> d(bytes);
    for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(i * 31);
    for (auto& t : LongTransfers(d, seq)) all.push_back(t);
    ++seq;
  };
  command(JobCreatePacket(300, 600, 4000, 2000));
  command(JobStartPacket300(4000, 2000));
  command(BufferQueryPacket(8128 * 8));
  command(SwathPacket(1, 8128 * 8));
  data(8128 * 8);
  command(SwathPacket(2, 320, 1));
  data(320);
  command(SwathPacket(3, 0));
  command(WritePacket({{214, 5}}));
  command(Packet64(5));
  return all;
}

TEST(GarbledInput, IsRecordedAndTheNextMessageIsAnswered) {
  platform::VirtualClock clock(0);
  platform::ScopedClock scoped(clock);
  std::mt19937 random(20240131);
  const auto transfers = JobTransfers();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    VirtualPrinter printer;
    for (const auto& original : transfers) {
      std::vector<uint8_t> t = original;
      switch (random() % 4) {
        case 0:  // flip a few bytes anywhere, header included
          for (int i = 0; i < 3; ++i)
            t[random() % t.size()] ^= static_cast<uint8_t>(1 + random() % 255);
          break;
        case 1:  // cut short
          t.resize(random() % t.size());
          break;
        case 2:  // grow with noise
          for (size_t i = random() % 200; i > 0; --i) t.push_back(static_cast<uint8_t>(random()));
          break;
        default:  // left alone
          break;
      }
      printer.BulkWrite(0, t);
      while (printer.BulkRead(2, 128)) {
      }
    }
    // Whatever came before, a new session and a well-formed read get the block.
    printer.Closed();
    printer.Opened();
    HandHost host(printer, 1);
    auto reply = host.Exchange(ParamPacket(8));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Get16(*reply, 0), 8);
    EXPECT_EQ(Get16(*reply, 2), 1);
  }
}

TEST(GarbledInput, LengthsAndCountsInHeadersAreBounded) {
  // Headers that are right in themselves but claim far more than any transfer holds.
  platform::VirtualClock clock(0);
  platform::ScopedClock scoped(clock);
  VirtualPrinter printer;
  struct Case {
    uint16_t kind;
    uint16_t position;
    uint16_t word11;
    uint16_t count;
    uint32_t total;
    size_t bytes;
  };
  const Case cases[] = {
      {0x85B5, 0xF001, 4063, 0xFFFF, 0xFFFFFFFF, 8192},  // claims 16 GiB
      {0x85B5, 0xF001, 0xFFFF, 17, 0x10000, 8192},       // word 11 beyond a slot
      {0x0BAA, 0xF008, 47, 1, 40, 128},                  // 40 words in one frame: fine
      {0x0BAA, 0xF001, 47, 0xFFFF, 0xFFFFFFFF, 128},
      {0x85B5, 0xF008, 100, 1, 101, 66},  // the transfer ends inside the data
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> t(c.bytes, 0);
    Header(t, 0, c.kind, c.position, 1, 0, c.word11, c.count, c.total);
    if (c.bytes == 128) Put16(t, 126, Sum16(t, 0, 63));
    printer.BulkWrite(0, t);
  }
  const auto violations = printer.Violations();
  EXPECT_EQ(CountKind(violations, "frame-count"), 2u);
  EXPECT_EQ(CountKind(violations, "long-frame-word11"), 1u);
  EXPECT_EQ(CountKind(violations, "long-transfer-size"), 1u);
}

}  // namespace
}  // namespace velmora::vprinter::test
