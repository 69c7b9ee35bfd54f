/*
 * Turns a stream of file bytes, fetched through a callback, into image lines that a caller copies
 * out plane by plane. ReaderStart resets the shared state and reads until a page-begin hook sets
 * pageBegun; after that, CopyImageLine decodes blocks of lines on demand. Bytes go from the read
 * function into the parser's buffer, and the parser reports header values and lines through
 * ReadingHooks, which stores them in the state and the window. Blocks are decoded in ascending
 * order, so lines have to be asked for from the top down.
 */
#include "reading_state.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace velmora::zyk {

namespace {

// Constant-initialised, so it is ready before any dynamic initialisation runs.
constinit ZykReaderState gReading;

// Connects the parser to the reading: header values go into the state, lines into the window.
class ReadingHooks final : public ParserHooks {
 public:
  explicit ReadingHooks(ZykReaderState& state) : state_(state) {}

  void SetResolution(uint16_t x, uint16_t y) override {
    state_.xResolution = x;
    state_.yResolution = y;
  }

  bool SetSize(uint32_t width, uint32_t height) override {
    // Both values are stored as int32_t, and a larger one would no longer fit.
    if (width > INT32_MAX || height > INT32_MAX) return false;
    state_.widthPixels = static_cast<int32_t>(width);
    state_.heightLines = static_cast<int32_t>(height);
    // Rounds the one-bit-per-pixel row up to a multiple of 4 bytes: width 33 gives 64 >> 3 = 8,
    // width 100 gives 131 >> 3 = 16. The 64-bit sum cannot wrap for a large width.
    state_.lineBytes = static_cast<int32_t>(((uint64_t{width} + 31) >> 3) & ~uint64_t{3});
    return true;
  }

  void SetColours(uint8_t colourByte) override { state_.planes = colourByte; }
  void SetDepth(uint8_t depthCode) override { state_.bitsCode = depthCode; }

  bool BeginPage() override {
    LimitPlanes();
    // Depth codes of 3 and up double the row: with lineBytes 16, code 2 gives 16 bytes and code 3
    // gives 32.
    const int64_t outLineBytes =
        state_.bitsCode < 3 ? int64_t{state_.lineBytes} : 2 * int64_t{state_.lineBytes};
    // lineBits (outLineBytes x 8) must stay a 32-bit number.
    if (outLineBytes > INT32_MAX / 8) return false;
    state_.window.Configure(static_cast<uint32_t>(state_.planes), state_.windowRows,
                            static_cast<size_t>(outLineBytes), state_.heightLines);
    if (!state_.window.Allocate()) return false;
    state_.outLineBytes = static_cast<int32_t>(outLineBytes);
    // Set last, because it ends the loop in ParseZykHead and opens the way to line decoding; a
    // failed allocation leaves it false.
    state_.pageBegun = true;
    return true;
  }

  void EmptyPage() override {
    LimitPlanes();
    // Zero marks a page without row data: CopyImageLine then succeeds without writing to the
    // destination.
    state_.outLineBytes = 0;
    state_.window.Configure(static_cast<uint32_t>(state_.planes), state_.windowRows, 0,
                            state_.heightLines);
    state_.window.EmptyLines(static_cast<uint64_t>(state_.heightLines));
    state_.pageBegun = true;
  }

  bool BlockFull() const override { return state_.window.blockFull(); }
  uint8_t* LineRow(uint32_t plane) override { return state_.window.CurrentRow(plane); }
  size_t LineRowBytes() const override { return state_.window.rowBytes(); }
  bool NextLine(uint32_t planesWritten) override { return state_.window.NextLine(planesWritten); }
  bool EmptyLines(uint64_t count) override { return state_.window.EmptyLines(count); }

 private:
  void LimitPlanes() {
    if (state_.planes > static_cast<int32_t>(kMaxPlanes)) {
      state_.planes = static_cast<int32_t>(kMaxPlanes);
    }
  }

  ZykReaderState& state_;
};

}  // namespace

void ResetReading(ZykReaderState& state) {
  state.xResolution = 0;
  state.yResolution = 0;
  state.widthPixels = 0;
  state.heightLines = 0;
  state.lineBytes = 0;
  state.planes = 4;
  state.bitsCode = 0;
  state.outLineBytes = 0;
  state.pageBegun = false;
  state.broken = false;
  state.readFunction = nullptr;
  state.userValue = nullptr;
  state.reserved = 0;
  state.window.Configure(0, 0, 0, 0);
}

namespace {

// One read, straight into the free tail of the parser's input buffer (that tail is the read
// buffer: 128 KB), then the parser runs over it.
bool ReadOnce(ZykReaderState& state, ReadingHooks& hooks) {
  constexpr auto kCapacity = static_cast<int32_t>(kReadBufferBytes);
  const size_t missing = state.parser.missing();
  // The callback must deliver at least what the parser still lacks, capped at one buffer: 200000
  // missing bytes ask for a minimum of 131072, and later reads bring the rest.
  const int32_t minimum = missing < kReadBufferBytes ? static_cast<int32_t>(missing) : kCapacity;
  uint8_t* buffer = state.parser.ReserveTail(kReadBufferBytes);
  if (buffer == nullptr) return false;
  int32_t got = 0;
  if (state.readFunction(state.userValue, buffer, kCapacity, minimum, &state.reserved, &got) == 0) {
    return false;
  }
  // Only reads that make progress within the buffer count.
  if (got <= 0 || got > kCapacity || got < minimum) return false;
  state.parser.CommitTail(static_cast<size_t>(got));
  // No new bytes are passed, since the read already put them in the parser's own buffer.
  return state.parser.Write(nullptr, 0, hooks);
}

}  // namespace

ZykReaderState& TheReading() {
  return gReading;
}

bool ReaderStart(ZykReaderState& state, ReadCallback readFunction, void* userValue) {
  ResetReading(state);
  if (readFunction == nullptr) return false;
  state.readFunction = readFunction;
  state.userValue = userValue;
  if (!InitHeadDef(state.headDefinition)) return false;
  // Has to be set before the header is parsed, because the page hooks size the window with it.
  state.windowRows = state.headDefinition.windowRows;
  if (!state.parser.Init()) return false;
  return ParseZykHead(state);
}

bool ParseZykHead(ZykReaderState& state) {
  ReadingHooks hooks(state);
  while (!state.pageBegun) {
    if (!ReadOnce(state, hooks)) return false;
  }
  return true;
}

bool ParseZykData(ZykReaderState& state, int32_t first, int32_t count) {
  if (!state.pageBegun || state.broken) return false;
  LineWindow& window = state.window;
  if (!window.StartBlock(first, count)) return false;
  if (window.blockFull()) return true;

  // Lines already held by the parser first, then reads until the block is full.
  ReadingHooks hooks(state);
  // An earlier read may have brought in lines beyond the block it was made for.
  bool decoded = state.parser.Write(nullptr, 0, hooks);
  while (decoded && !window.blockFull()) decoded = ReadOnce(state, hooks);
  // Sticky until the next reset: every later ParseZykData or CopyImageLine call fails at once.
  if (!decoded) state.broken = true;
  return decoded;
}

bool CopyImageLine(ZykReaderState& state, uint8_t* destination, int32_t plane, int32_t line,
                   int32_t size) {
  if (!state.pageBegun || state.broken) return false;
  if (line < 0 || line >= state.heightLines) return false;
  LineWindow& window = state.window;
  const int64_t rows = state.windowRows;
  // Decodes block after block until the line is covered. With 100 window rows and 250 lines, block
  // index 2 starts at 200 and its end is cut from 300 to 250, so 50 lines are decoded.
  while (int64_t{line} >= int64_t{window.blockStart()} + window.linesInBlock()) {
    const int64_t first = int64_t{window.blockIndex()} * rows;
    if (first > state.heightLines) return false;
    int64_t end = (int64_t{window.blockIndex()} + 1) * rows;
    if (end > state.heightLines) end = state.heightLines;
    if (!ParseZykData(state, static_cast<int32_t>(first), static_cast<int32_t>(end - first))) {
      return false;
    }
    window.NextBlock();
  }
  // The line belongs to an earlier block, which cannot be decoded again.
  if (line < window.blockStart()) return false;
  if (plane < 0 || plane >= state.planes) return false;
  if (destination == nullptr || size < state.outLineBytes) return false;
  if (state.outLineBytes == 0) return true;
  const uint8_t* row = window.Row(static_cast<uint32_t>(plane),
                                  int64_t{window.rowBase()} + line - window.blockStart());
  if (row == nullptr) return false;
  std::memcpy(destination, row, static_cast<size_t>(state.outLineBytes));
  return true;
}

void EndReading(ZykReaderState& state) {
  state.window.Release();
  state.parser.Release();
  // Saved across the wipe so that CloseReadingFile can still close it.
  std::FILE* file = state.file;
  state = ZykReaderState{};
  state.file = file;
}

void CloseReadingFile(ZykReaderState& state) {
  if (state.file != nullptr) std::fclose(state.file);
  state.file = nullptr;
}

}  // namespace velmora::zyk
