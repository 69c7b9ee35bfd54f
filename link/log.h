// Error reporting on the job: the error code stored in the job record and the message box that
// shows its text. The log file itself, the error texts and the scramble key live in base/; this
// header brings them along for the code that logs and reports.
#pragma once

#include <cstdint>

#include "base/error_texts.h"
#include "base/log_file.h"
#include "link/link_job.h"

namespace velmora {

// Stores `code` in job.errorCode unless kErrorCantLink is stored, logs its text and shows it in a
// message box; the calling thread waits until the operator closes it. Any thread.
void SetError(LinkJob& job, uint8_t code);

// Shows the text of `code` in a message box (caption "Tip", OK only); returns the button pressed.
int ShowErrorBox(LinkJob& job, uint16_t code);

}  // namespace velmora
