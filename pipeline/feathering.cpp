// Feathering setup: the width of the feathered band, the feathering table and the random tables
// that pick the row of a dot.
#include <cstring>

#include "pipeline/head_data.h"
#include "pipeline/head_data_kernel.h"
#include "platform/clock.h"

namespace velmora {

namespace {

constexpr uint32_t kMaxPeriod = 10 * kMaxFeatherRows;
// Bits of one table row: the period and a copy of its start, so that any 64 bits from a position
// below the period can be read without wrapping.
constexpr uint32_t kRowWords = (kMaxPeriod + 64 + 63) / 64 + 1;

struct FeatherTable {
  uint32_t rows = 0;    // F
  uint32_t period = 0;  // 10 F
  uint64_t bits[4][kMaxFeatherRows][kRowWords];
};

FeatherTable gTable{};

// The generator of the tables: a linear congruential generator with 15-bit results.
class TableRandom {
 public:
  explicit TableRandom(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFF;
  }

 private:
  uint32_t state_;
};

uint32_t SecondsSeed() {
  const platform::LocalTime t = platform::Now();
  const uint32_t days = static_cast<uint32_t>(t.year) * 372u +
                        static_cast<uint32_t>(t.month) * 31u + static_cast<uint32_t>(t.day);
  return ((days * 24u + static_cast<uint32_t>(t.hour)) * 60u + static_cast<uint32_t>(t.minute)) *
             60u +
         static_cast<uint32_t>(t.second);
}

void SetBit(uint64_t* row, uint32_t x) {
  row[x >> 6] |= uint64_t{1} << (x & 63);
}

}  // namespace

uint16_t FeatherRowsFor(uint8_t featherLevel) {
  return featherLevel <= 100 ? static_cast<uint16_t>(featherLevel * 200 / 100)
                             : static_cast<uint16_t>(featherLevel - 100 + 200);
}

void FeatherSetup(PrintJob& job) {
  const uint32_t f = FeatherRowsFor(job.featherLevel);
  job.featherRows = static_cast<uint16_t>(f);
  TableRandom random(SecondsSeed());

  const uint32_t period = 10 * f;
  gTable.rows = f;
  gTable.period = period;
  for (uint32_t b = 0; b < 4; ++b) {
    for (uint32_t j = 0; j < f; ++j) {
      uint64_t* row = gTable.bits[b][j];
      std::memset(row, 0, sizeof gTable.bits[b][j]);
      for (uint32_t x = 0; x < period; ++x) {
        if (random.Next() % period >= 10 * j) SetBit(row, x);
      }
      // Repeat the start of the row after its end.
      for (uint32_t x = 0; x < 64 + 64; ++x) {
        const uint32_t src = x % period;
        if (row[src >> 6] >> (src & 63) & 1) SetBit(row, period + x);
      }
    }
  }
  for (auto& v : job.randomHalf) v = random.Next() % 2 == 0 ? 1 : 0;
  for (auto& v : job.randomEighth) v = random.Next() % 8 == 0 ? 1 : 0;
}

uint8_t FeatherTableBit(uint32_t band, uint32_t bandRow, uint32_t x) {
  if (band >= 4 || bandRow >= gTable.rows || gTable.period == 0) return 0;
  const uint32_t pos = x % gTable.period;
  return static_cast<uint8_t>(gTable.bits[band][bandRow][pos >> 6] >> (pos & 63) & 1);
}

namespace head_data {

const uint64_t* FeatherRowBits(uint32_t band, uint32_t bandRow) {
  return gTable.bits[band & 3][bandRow < kMaxFeatherRows ? bandRow : 0];
}

uint32_t FeatherPeriod() {
  return gTable.period;
}

}  // namespace head_data

}  // namespace velmora
