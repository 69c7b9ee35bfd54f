// The one reading of the library: header values, the record parser, the line window and how data
// are fetched. Not thread-safe: the host calls the library from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "head_definition.h"
#include "line_window.h"
#include "parser.h"
#include "zykreader.h"

namespace velmora::zyk {

// Bytes the read function receives at most per read. Reads go straight into the parser's input
// buffer, which always keeps this much room behind the held bytes for them.
constexpr size_t kReadBufferBytes = 128 * 1024;

struct ZykReaderState {
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  int32_t widthPixels = 0;
  int32_t heightLines = 0;
  int32_t lineBytes = 0;     // ((widthPixels + 31) >> 3) & ~3
  int32_t planes = 0;        // the colours byte; at most kMaxPlanes once the page has begun
  int32_t bitsCode = 0;      // depth code: < 3 one bit per pixel, else two
  int32_t outLineBytes = 0;  // bytes of one output plane line
  bool pageBegun = false;
  bool broken = false;  // decoding failed: no further line is fetched

  ReadCallback readFunction = nullptr;
  void* userValue = nullptr;
  int32_t reserved = 0;  // the field the read function may be pointed at

  Parser parser;
  LineWindow window;
  HeadDefinition headDefinition;
  int32_t windowRows = 0;
  std::FILE* file = nullptr;
};

// The library's one reading.
ZykReaderState& TheReading();

// Resets every value of the reading for a new start (colours 4, everything else 0, no page);
// keeps the buffers, the file and the head definition.
void ResetReading(ZykReaderState& state);

// Starts a reading with `readFunction` (head definition already set up): resets it, sizes the
// window, allocates the buffers and reads the header up to the begin-page record.
bool ReaderStart(ZykReaderState& state, ReadCallback readFunction, void* userValue);

// Reads and parses header records until the page has begun.
bool ParseZykHead(ZykReaderState& state);

// Decodes the block of lines first .. first + count - 1 into the window.
bool ParseZykData(ZykReaderState& state, int32_t first, int32_t count);

// Copies one output plane line to `destination` (GetImageByLine).
bool CopyImageLine(ZykReaderState& state, uint8_t* destination, int32_t plane, int32_t line,
                   int32_t size);

// Frees the buffers and clears every value; leaves the file open.
void EndReading(ZykReaderState& state);

// Closes the file of a file reading, if one is open.
void CloseReadingFile(ZykReaderState& state);

}  // namespace velmora::zyk
