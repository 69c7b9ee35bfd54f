// The library's exports: thin calls into the one reading.
#include <cstdio>

#include "file_reader.h"
#include "head_definition.h"
#include "reading_state.h"
#include "zykreader.h"

using velmora::zyk::TheReading;
using velmora::zyk::ZykReaderState;

extern "C" {

// The result depends on the pointers alone, so true does not prove that a page is loaded. A plane
// line of 100 bytes is reported as 800 bits, padding included.
bool ZYK_API GetInfo(int32_t* lineBits, int32_t* lines, int32_t* bitsPerPixel) {
  if (lineBits == nullptr || lines == nullptr || bitsPerPixel == nullptr) return false;
  const ZykReaderState& state = TheReading();
  *lineBits = state.outLineBytes * 8;
  *lines = state.heightLines;
  *bitsPerPixel = state.bitsCode < 3 ? 1 : 2;
  return true;
}

bool ZYK_API GetImageByLine(uint8_t* destination, int32_t plane, int32_t line, int32_t size) {
  return velmora::zyk::CopyImageLine(TheReading(), destination, plane, line, size);
}

int32_t ZYK_API Init(ReadCallback readCallback, void* userValue) {
  ZykReaderState& state = TheReading();
  // The head definition is set before the start, and differs from the one in InitFromFile; this is
  // what gives each way of starting its own block height.
  velmora::zyk::SetUpHeadDef(state.headDefinition, velmora::zyk::kHostNozzles,
                             velmora::zyk::kHostWindowRows);
  return velmora::zyk::ReaderStart(state, readCallback, userValue) ? 1 : 0;
}

void ZYK_API Uninit(void) {
  velmora::zyk::EndReading(TheReading());
}

int32_t ZYK_API InitFromFile(const char* path) {
  ZykReaderState& state = TheReading();
  velmora::zyk::SetUpHeadDef(state.headDefinition, velmora::zyk::kFileNozzles,
                             velmora::zyk::kFileWindowRows);
  // Closing comes before the open because the state holds a single file handle, which the next
  // line overwrites. A null path then takes the same route as a failed open.
  velmora::zyk::CloseReadingFile(state);
  state.file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (state.file == nullptr) {
    // The earlier reading has lost its file: nothing may be fetched from it any more.
    velmora::zyk::ResetReading(state);
    return 0;
  }
  // The file handle doubles as the user value, so the file reader plugs in like a host's own read
  // function.
  return velmora::zyk::ReaderStart(state, velmora::zyk::GetZykDataFromFile, state.file) ? 1 : 0;
}

void ZYK_API UninitFromFile(void) {
  ZykReaderState& state = TheReading();
  // The reading ends first, so it is gone before the file it draws on is closed.
  velmora::zyk::EndReading(state);
  velmora::zyk::CloseReadingFile(state);
}

int32_t ZYK_API GetJobColors(void) {
  return TheReading().planes;
}

bool ZYK_API GetResolution(int32_t* x, int32_t* y) {
  const ZykReaderState& state = TheReading();
  // Both resolutions are checked before either is stored, so a failed call leaves the caller's
  // values untouched.
  if (x == nullptr || y == nullptr || state.xResolution == 0 || state.yResolution == 0) {
    return false;
  }
  *x = state.xResolution;
  *y = state.yResolution;
  return true;
}

}  // extern "C"
