// The line window: per colour plane a buffer of `windowRows` rows that receives one block of image
// lines, with the bookkeeping of which block is decoded and where the next line goes.
//
// Image line n of the current block lies in row rowBase + n - blockStart of every plane buffer.
// Each row is written in full when its line is placed, so only the rows of lines placed in the
// current block hold defined lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::zyk {

// Most planes a window keeps.
constexpr uint32_t kMaxPlanes = 6;

// Largest window allocation. Builds for fuzzing lower it so that inputs stay fast.
#ifdef ZYK_WINDOW_LIMIT_BYTES
constexpr uint64_t kWindowLimitBytes = ZYK_WINDOW_LIMIT_BYTES;
#else
constexpr uint64_t kWindowLimitBytes = uint64_t{1} << 30;
#endif

// Trivially destructible so that the reading can be one static record; Release frees.
class LineWindow {
 public:
  // Sets the geometry of a new page and every bookkeeping field to 0; keeps the allocation.
  // With `rowBytes` 0 (an empty page) no row is ever stored.
  void Configure(uint32_t planes, int32_t windowRows, size_t rowBytes, int64_t heightLines);
  // Makes the allocation hold every plane buffer (at least `planes` x `windowRows` x `rowBytes`
  // bytes). False when it would exceed kWindowLimitBytes or cannot be allocated.
  bool Allocate();
  void Release();

  // Starts the block of lines first .. first + count - 1: moves lines of the block before that
  // it shares and places pending empty lines. False when count exceeds the window, the block
  // ends past the image or starts before the block before.
  bool StartBlock(int32_t first, int32_t count);

  // One line decoded into the current rows of planes 0 .. planesWritten - 1; the current rows of
  // the other planes are cleared. True when the block is now full.
  bool NextLine(uint32_t planesWritten);
  // `count` blank lines: placed while the block has room, the rest at the next block's start.
  // True when the block is now full.
  bool EmptyLines(uint64_t count);

  bool blockFull() const { return linesInBlock_ >= blockLines_ || linesDone_ >= heightLines_; }
  // Row of `plane` where the next line is decoded, or null when none is (block full, plane not
  // kept, empty page).
  uint8_t* CurrentRow(uint32_t plane);
  // Row `row` of `plane`, or null when outside the window or nothing is stored.
  const uint8_t* Row(uint32_t plane, int64_t row) const;

  size_t rowBytes() const { return rowBytes_; }
  uint32_t planes() const { return planes_; }
  int32_t windowRows() const { return windowRows_; }
  int32_t blockIndex() const { return blockIndex_; }
  int32_t blockStart() const { return blockStart_; }
  int32_t blockLines() const { return blockLines_; }
  int32_t rowBase() const { return rowBase_; }
  int32_t linesInBlock() const { return linesInBlock_; }
  int64_t linesDone() const { return linesDone_; }
  uint64_t pendingEmpty() const { return pendingEmpty_; }
  int32_t previousStart() const { return previousStart_; }
  void NextBlock() { ++blockIndex_; }

 private:
  uint8_t* PlaneRow(uint32_t plane, int64_t row) const {
    return buffer_ + (static_cast<size_t>(plane) * static_cast<size_t>(windowRows_) +
                      static_cast<size_t>(row)) *
                         rowBytes_;
  }
  // Places pending empty lines while the block has room.
  void PlacePending();
  // Zeroes rows [from, to) of planes firstPlane and above.
  void ClearRows(uint32_t firstPlane, int64_t from, int64_t to);

  uint8_t* buffer_ = nullptr;
  size_t allocated_ = 0;
  uint32_t planes_ = 0;
  int32_t windowRows_ = 0;
  size_t rowBytes_ = 0;
  int64_t heightLines_ = 0;

  int32_t blockIndex_ = 0;
  int32_t blockStart_ = 0;
  int32_t blockLines_ = 0;
  int32_t rowBase_ = 0;
  int32_t linesInBlock_ = 0;
  int64_t linesDone_ = 0;
  uint64_t pendingEmpty_ = 0;
  int32_t previousStart_ = 0;
};

}  // namespace velmora::zyk
