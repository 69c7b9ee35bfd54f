// Print base setup: turns the printer's parameter block and the print file's image geometry into
// the job geometry (resolutions, dot clock, paper advance, feathering band, nozzle-row offsets,
// head arrangement, width check, pass-buffer row layout) and allocates the job's buffers.
//
// Threads: Api_BuildPrintBase and its steps run on the transmit thread, inside the reply handling
// of "Job create", while the job thread waits in JobStart for that reply; nothing else touches the
// fields they write at that time. FreeBuffers runs on the job thread (JobEnd) after every swath
// was sent. Each operation works only on the PrintJob it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

// Bytes of the printer's parameter block.
constexpr uint32_t kPrintBaseBlockBytes = 252;

// Derives the whole job geometry from `block`, the parameter block that follows the header of the
// "Job create" reply, and allocates the job buffers. The block is copied into the program's
// parameter block first. `length` is the number of bytes readable at `block`: a block shorter
// than 252 bytes (or none) is refused with false before anything is read. Returns false when a
// step fails; the reply then counts as failed and the job does not start. Failures that the
// operator must see set an error code (kErrorDriverOrRipModeInvalid, kErrorOverflowPrintWidth,
// kErrorVerticalAxisInvalid, or kErrorOverflowDataBuffer for a failed allocation); a bad resolution
// shows a message box and sets none. Transmit thread (reply handling); tests on their own jobs.
bool Api_BuildPrintBase(PrintJob& job, const uint8_t* block, uint32_t length);

// Checks xResolution (270, 300, 360, 450) and yResolution (600, 1200, 1800, 2400) and sets
// clockLead, passCount and the dot clock (dotClockMul/Div and the copies ...B). An unknown
// resolution shows the message box "Fail Pixel X" or "Pixel Y Fail" (caption "Error") and
// returns false without an error code. Thread of Api_BuildPrintBase.
bool CheckResolution(PrintJob& job);

// Checks colourCount (5) and bitsPerPixel (2), runs the feathering setup (FeatherSetup in
// pipeline/head_data.h; a pattern job without keepFeathering prints unfeathered) and sets
// stepLines, historyRows, roundPasses, roundRows, roundAdvanceRows, roundRowsFilled,
// firstPasses and dotCount. Needs passCount (CheckResolution). Thread of Api_BuildPrintBase.
bool ImageGeometry(PrintJob& job);

// Sets maxPrintWidthMm from the carriage travel (u32 at 192; 0 = 2150 mm) less the reserve of
// the print start position (u16 at 116), and returns false when the image (lineBits,
// bitsPerPixel, xResolution) is wider. `block` is the whole 252-byte parameter block.
// Thread of Api_BuildPrintBase.
bool CheckMaxWidth(PrintJob& job, const uint8_t* block);

// Sets stepsPerLine and stepMotorSteps from yResolution, feedCalibration, feedCorrection,
// passCount, stepLines and (double head) headBVerticalOffset. False when yResolution or
// feedCalibration is 0. Thread of Api_BuildPrintBase.
bool FeedGeometry(PrintJob& job);

// Allocates and zeroes the five pass buffers (passCount x rowStride x 4000 bytes each), gives
// every swath slot a data buffer of swathBufferSize bytes (kept when it has one) and a cleared
// header, allocates the staging buffer and resets the swath ring; sets swathSpan,
// swathBufferSize and buffersAllocated. Needs rowStride, rowOffset, dotClockDivB and
// carriageSpeed. On a failed allocation it logs the failure, frees what it allocated, sets
// error 5 and returns false; no missing buffer is ever used. Thread of Api_BuildPrintBase.
bool AllocateBuffers(PrintJob& job);

// Frees the pass buffers, the swath data buffers and the staging buffer and clears their
// pointers; does nothing unless buffersAllocated is 1, so a second call is harmless.
// Job thread (JobEnd), after the transmitter has let go of every slot.
void FreeBuffers(PrintJob& job);

// Bytes of one pass buffer: passCount x rowStride x 4000.
size_t PassBufferBytes(const PrintJob& job);

// Carriage speed for an X resolution and the speed level of parameter byte 82: levels 1..9 are
// fractions of the resolution's base speed, 10 is the base, any other level is its own value.
uint8_t CarriageSpeedFor(uint16_t xResolution, uint8_t level);

// Index into the per-pass parameter arrays for a Y resolution: 900 -> 1, 1200 -> 2, 1800 -> 3,
// 2400 -> 4, anything else -> 0 (from yResolution / 300: 3, 4, 6, 8).
uint8_t PassTableIndex(uint16_t yResolution);

}  // namespace velmora
