// Start-up timing of the window program, for measuring: with VELMORA_STARTUP_TRACE set to the
// wall-clock time of the program's exec in nanoseconds since the epoch (`date +%s%N`), the program
// writes one line on stderr when its main window is first painted:
//   velmoratool: first paint of the main window 123.4 ms after exec (98.7 ms after Qt started)
// Any other value gives only the time after Qt started. Without the variable nothing is done.
#pragma once

namespace velmora {

// Notes the time and watches for the main window's first paint. GUI thread, once the
// QApplication exists.
void StartStartupTrace();

}  // namespace velmora
