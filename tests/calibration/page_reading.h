// Reading a rebuilt page the way the calibration prints are read: where the drops of a head row
// land, runs of inked pixels along a line, solid lines across a stretch of the page.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "vprinter/head_data_decoder.h"

namespace velmora::calibration_test {

// The rows of each lane of a column byte: [lane][0] first row, [lane][1] second row.
constexpr uint8_t kLaneRows[4][2] = {{0, 7}, {5, 2}, {1, 6}, {4, 3}};
// The plane a head A row prints with the virtual printer's default colour sequence.
inline int PlaneOfRow(uint8_t row) {
  static const uint8_t kCode[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  return (kCode[row] + 1) % 4;
}

// Start pixels of the runs of inked pixels of `plane` on `line`, from pixel `from` to `to`.
inline std::vector<int64_t> RunStarts(const DecodedPage& page, int plane, int64_t line,
                                      int64_t from, int64_t to) {
  std::vector<int64_t> starts;
  bool inRun = false;
  for (int64_t x = from; x < to; ++x) {
    const bool inked = page.Value(plane, line, x) != 0;
    if (inked && !inRun) starts.push_back(x);
    inRun = inked;
  }
  return starts;
}

// Lines whose pixels from `from` to `to` are all inked in `plane`.
inline std::vector<int64_t> SolidLines(const DecodedPage& page, int plane, int64_t from,
                                       int64_t to) {
  std::vector<int64_t> lines;
  for (int64_t line = page.FirstLine(); line < page.FirstLine() + page.LineCount(); ++line) {
    bool solid = true;
    for (int64_t x = from; x < to && solid; ++x) solid = page.Value(plane, line, x) != 0;
    if (solid) lines.push_back(line);
  }
  return lines;
}

// Groups sorted lines into bands of consecutive-ish lines (gaps up to `maxGap`): first and last
// line of each.
inline std::vector<std::pair<int64_t, int64_t>> Bands(const std::vector<int64_t>& lines,
                                                      int64_t maxGap) {
  std::vector<std::pair<int64_t, int64_t>> bands;
  for (int64_t line : lines) {
    if (!bands.empty() && line - bands.back().second <= maxGap) {
      bands.back().second = line;
    } else {
      bands.push_back({line, line});
    }
  }
  return bands;
}

}  // namespace velmora::calibration_test
