/*
 * Fills in a uniform channel table and derives the window height from it; SetUpHeadDef leaves
 * windowRows at 0 until InitHeadDef has checked every channel.
 */
#include "head_definition.h"

namespace velmora::zyk {

void SetUpHeadDef(HeadDefinition& definition, int32_t nozzles, int32_t rows) {
  for (ChannelEntry& channel : definition.channels) {
    channel = ChannelEntry{};
    channel.nozzles = nozzles;
    channel.firstRow = 0;
    channel.lastRow = rows - 1;
  }
  definition.windowRows = 0;
}

bool InitHeadDef(HeadDefinition& definition) {
  int64_t rows = 0;
  for (const ChannelEntry& channel : definition.channels) {
    if (channel.nozzles <= 0 || channel.firstRow < 0 || channel.lastRow < channel.firstRow ||
        channel.rowOffset < 0) {
      return false;
    }
    // Widened to 64 bits so the sum cannot overflow; lastRow 719 with offset 0 gives 720 rows.
    const int64_t end = int64_t{channel.lastRow} + 1 + channel.rowOffset;
    if (end > rows) rows = end;
  }
  if (rows <= 0 || rows > kMaxWindowRows) return false;
  definition.windowRows = static_cast<int32_t>(rows);
  return true;
}

}  // namespace velmora::zyk
