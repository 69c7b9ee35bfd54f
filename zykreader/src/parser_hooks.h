// What the record parser tells the reading, and asks of it, while it consumes a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::zyk {

class ParserHooks {
 public:
  // Header records.
  virtual void SetResolution(uint16_t x, uint16_t y) = 0;
  // False when the size cannot be used (the header step then fails).
  virtual bool SetSize(uint32_t width, uint32_t height) = 0;
  virtual void SetColours(uint8_t colourByte) = 0;
  virtual void SetDepth(uint8_t depthCode) = 0;
  // The page begins with lines to decode; false when its line window cannot be made.
  virtual bool BeginPage() = 0;
  // The page begins and ends at once: every line is blank.
  virtual void EmptyPage() = 0;

  // Line records.
  virtual bool BlockFull() const = 0;
  // Where plane `plane` of the current line goes, or null when that plane is not kept.
  virtual uint8_t* LineRow(uint32_t plane) = 0;
  virtual size_t LineRowBytes() const = 0;
  // One line decoded: its first `planesWritten` planes hold their bytes (each row written in
  // full, blank bytes included); the other planes of the line are blank. True when the block is
  // now full.
  virtual bool NextLine(uint32_t planesWritten) = 0;
  // `count` blank lines; true when the block is now full.
  virtual bool EmptyLines(uint64_t count) = 0;

 protected:
  ~ParserHooks() = default;
};

}  // namespace velmora::zyk
