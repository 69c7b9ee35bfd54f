#include "line_window.h"

#include <cstdlib>
#include <cstring>

namespace velmora::zyk {

void LineWindow::Configure(uint32_t planes, int32_t windowRows, size_t rowBytes,
                           int64_t heightLines) {
  planes_ = planes < kMaxPlanes ? planes : kMaxPlanes;
  windowRows_ = windowRows;
  rowBytes_ = rowBytes;
  heightLines_ = heightLines;
  blockIndex_ = 0;
  blockStart_ = 0;
  blockLines_ = 0;
  rowBase_ = 0;
  linesInBlock_ = 0;
  linesDone_ = 0;
  pendingEmpty_ = 0;
  previousStart_ = 0;
}

bool LineWindow::Allocate() {
  const uint64_t planeCount = planes_ > 0 ? planes_ : 1;
  if (windowRows_ <= 0 || rowBytes_ > kWindowLimitBytes) return false;
  const uint64_t needed = planeCount * static_cast<uint64_t>(windowRows_) * rowBytes_;
  if (needed > kWindowLimitBytes) return false;
  const size_t bytes = needed > 0 ? static_cast<size_t>(needed) : 1;
  if (bytes > allocated_) {
    std::free(buffer_);
    buffer_ = static_cast<uint8_t*>(std::malloc(bytes));
    allocated_ = buffer_ != nullptr ? bytes : 0;
    if (buffer_ == nullptr) return false;
  }
  // No zeroing: every row is written in full when its line is placed, and no other row is ever
  // handed out.
  return true;
}

void LineWindow::Release() {
  std::free(buffer_);
  *this = LineWindow{};
}

void LineWindow::ClearRows(uint32_t firstPlane, int64_t from, int64_t to) {
  if (buffer_ == nullptr || rowBytes_ == 0 || from >= to) return;
  for (uint32_t plane = firstPlane; plane < planes_; ++plane) {
    std::memset(PlaneRow(plane, from), 0, static_cast<size_t>(to - from) * rowBytes_);
  }
}

bool LineWindow::StartBlock(int32_t first, int32_t count) {
  if (first < 0 || count < 0 || count > windowRows_ || int64_t{first} + count > heightLines_ ||
      first < previousStart_) {
    return false;
  }
  const int32_t oldRowBase = rowBase_;
  const int64_t advance = int64_t{first} - previousStart_;
  const int64_t base = int64_t{windowRows_} - first - count;

  blockStart_ = first;
  blockLines_ = count;
  rowBase_ = base > 0 ? static_cast<int32_t>(base) : 0;

  // Lines of the block before that belong to this one move to their new rows.
  int64_t kept = linesInBlock_ - advance;
  if (kept < 0) kept = 0;
  if (kept > count) kept = count;
  if (kept > 0 && buffer_ != nullptr && rowBytes_ > 0) {
    for (uint32_t plane = 0; plane < planes_; ++plane) {
      std::memmove(PlaneRow(plane, rowBase_), PlaneRow(plane, oldRowBase + advance),
                   static_cast<size_t>(kept) * rowBytes_);
    }
  }
  linesInBlock_ = static_cast<int32_t>(kept);
  previousStart_ = first;

  // The other rows are not cleared here: every row of the block is written in full when its
  // line is placed (decoded bytes, blank rest, blank planes the line does not carry), and rows
  // outside the block are never handed out.

  // Empty lines announced by the block before start this one.
  PlacePending();
  return true;
}

void LineWindow::PlacePending() {
  if (blockFull()) return;
  uint64_t room = static_cast<uint64_t>(blockLines_ - linesInBlock_);
  const uint64_t linesLeft = static_cast<uint64_t>(heightLines_ - linesDone_);
  if (linesLeft < room) room = linesLeft;
  const uint64_t placed = pendingEmpty_ < room ? pendingEmpty_ : room;
  const int64_t row = int64_t{rowBase_} + linesInBlock_;
  ClearRows(0, row, row + static_cast<int64_t>(placed));
  linesInBlock_ += static_cast<int32_t>(placed);
  linesDone_ += static_cast<int64_t>(placed);
  pendingEmpty_ -= placed;
}

bool LineWindow::NextLine(uint32_t planesWritten) {
  if (blockFull()) return true;
  const int64_t row = int64_t{rowBase_} + linesInBlock_;
  ClearRows(planesWritten, row, row + 1);
  ++linesInBlock_;
  ++linesDone_;
  return blockFull();
}

bool LineWindow::EmptyLines(uint64_t count) {
  pendingEmpty_ += count;
  PlacePending();
  return blockFull();
}

uint8_t* LineWindow::CurrentRow(uint32_t plane) {
  if (buffer_ == nullptr || rowBytes_ == 0 || plane >= planes_ || blockFull()) return nullptr;
  return PlaneRow(plane, int64_t{rowBase_} + linesInBlock_);
}

const uint8_t* LineWindow::Row(uint32_t plane, int64_t row) const {
  if (buffer_ == nullptr || rowBytes_ == 0 || plane >= planes_ || row < 0 || row >= windowRows_) {
    return nullptr;
  }
  return PlaneRow(plane, row);
}

}  // namespace velmora::zyk
