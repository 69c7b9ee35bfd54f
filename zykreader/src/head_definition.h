// The fixed head definition that sizes the line window: six channels whose nozzles cover the
// window rows, without column ranges or row offsets.
#pragma once

#include <cstdint>

namespace velmora::zyk {

constexpr int kHeadChannels = 6;

// Readings of a file: 1440 nozzles per channel over 720 window rows.
constexpr int32_t kFileNozzles = 1440;
constexpr int32_t kFileWindowRows = 720;
// Readings fed by the host: 640 nozzles per channel over 320 window rows.
constexpr int32_t kHostNozzles = 640;
constexpr int32_t kHostWindowRows = 320;

struct ChannelEntry {
  int32_t nozzles = 0;
  int32_t firstRow = 0;
  int32_t lastRow = -1;
  int32_t firstColumn = -1;  // -1: no column range
  int32_t lastColumn = -1;
  int32_t rowOffset = 0;  // rows this channel lies below the first
};

struct HeadDefinition {
  ChannelEntry channels[kHeadChannels];
  int32_t windowRows = 0;  // derived by InitHeadDef
};

// Fills every channel with `nozzles` nozzles covering window rows 0 .. rows - 1.
void SetUpHeadDef(HeadDefinition& definition, int32_t nozzles, int32_t rows);

// Checks the definition and derives windowRows (the rows the channels cover, blocks of as many
// lines). False when a channel has no nozzles or no rows, or the rows exceed kMaxWindowRows.
bool InitHeadDef(HeadDefinition& definition);

constexpr int32_t kMaxWindowRows = 4096;

}  // namespace velmora::zyk
