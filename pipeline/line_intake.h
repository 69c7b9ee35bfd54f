// Line intake: stores image lines, one colour plane at a time, in the pass buffers and runs a
// round of passes whenever enough lines have arrived; flushes the stored lines at a copy end or
// the job end; chooses the print direction of each pass.
//
// Only the thread that produces the lines calls these: the job thread for print files, the GUI
// thread for calibration pattern jobs. The swath queue is the only hand-over to the transmitter.
#pragma once

#include <cstdint>

#include "pipeline/print_job.h"

namespace velmora {

// Stores `byteCount` bytes of plane `plane` of the next image line in its pass buffer (at most the
// stored line length, `lineBytes`, is taken). After the last plane of a line, counts the line and
// runs a round once `roundRows` lines are stored. Lines beyond `imageLines` are ignored.
// False only when a round could not be queued because the job must stop, or when the job's
// buffers are not allocated. Line-producing thread.
bool LineIntake(PrintJob& job, uint8_t plane, uint32_t byteCount, const uint8_t* bytes);

// Builds and queues the `roundPasses` passes of one round, then moves the pass buffers up.
// False at once when a swath could not be queued (the buffers are then not moved).
// Line-producing thread.
bool BuildRound(PrintJob& job);

// Moves the kept rows of every pass buffer up by `roundAdvanceRows` and clears the rows behind
// them. Line-producing thread.
void ShiftPassBuffers(PrintJob& job);

// Direction of the next pass (1 = reverse): alternates when bidirectional, else fixedDirection.
// Updates `reverse`. Line-producing thread.
uint8_t NextDirection(PrintJob& job);

// Runs the rounds that empty the pass buffers at a copy end or the job end (3, or 4 with heavy
// feathering or five and more passes). Skipped when the swath limit is reached or the job is
// cancelled. Trailing empty passes are dropped. False when a swath could not be queued.
// Line-producing thread.
bool FlushLastSwaths(PrintJob& job);

}  // namespace velmora
