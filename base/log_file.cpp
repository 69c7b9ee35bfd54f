// The job log file and the parameter dump.
#include "base/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/scramble_key.h"
#include "base/word_sum.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace velmora {

namespace {

constexpr size_t kLineBuffer = 512;
constexpr size_t kMaxLineText = kLineBuffer - 2;  // room for the line feed and the terminator

// Serialises every access to a log file and to its logPath, so that lines of different threads
// never interleave and a line is never written to half of a path being replaced.
std::mutex gLogMutex;

std::atomic<LogObserver> gLogObserver{nullptr};

// Writes all of `text` to `fd`; a failed write drops the rest.
void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Appends `text` to the job's log file, creating it again if it was removed meanwhile. Called
// with gLogMutex held.
void AppendLocked(const LogFile& log, const char* text, size_t length) {
  int fd = ::open(log.logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteAll(fd, text, length);
  ::close(fd);
}

void AppendHexByte(std::string& out, uint8_t value) {
  static const char kHex[] = "0123456789ABCDEF";
  out += kHex[value >> 4];
  out += kHex[value & 0x0F];
}

}  // namespace

int OpenJobLog(LogFile& log) {
  const platform::LocalTime t = platform::Now();
  const std::string folder = platform::LogFolder();
  if (!platform::FileExists(folder)) {
    int rc = platform::MakeFolders(folder);
    if (rc != 0) return rc;
  }

  char base[kLineBuffer];
  std::snprintf(base, sizeof base, "%s/Y%d%02d%02d_%02d%02d", folder.c_str(), t.year, t.month,
                t.day, t.hour, t.minute);

  std::lock_guard<std::mutex> lock(gLogMutex);
  log.logEnabled = 0;
  // Takes the first free name; O_EXCL makes the choice safe against a file appearing between the
  // check and the creation (two jobs of the same minute started at once).
  int fd = -1;
  for (unsigned n = 0;; ++n) {
    char name[sizeof log.logPath];
    int len = n == 0 ? std::snprintf(name, sizeof name, "%s.txt", base)
                     : std::snprintf(name, sizeof name, "%s(%u).txt", base, n);
    if (len < 0 || static_cast<size_t>(len) >= sizeof name) return 0;  // path too long: no log
    std::memcpy(log.logPath, name, static_cast<size_t>(len) + 1);
    if (platform::FileExists(name)) continue;
    fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) break;
    if (errno != EEXIST) return 0;  // not creatable: logging stays off
  }
  char version[32];
  int len = std::snprintf(version, sizeof version, "V%d(%d) \r\n", 103, 10);
  WriteAll(fd, version, static_cast<size_t>(len));
  log.logEnabled = 1;
  ::close(fd);
  return 0;
}

void Log(LogFile& log, const char* format, ...) {
  if (log.logEnabled != 1) return;
  char line[kLineBuffer];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(line, kMaxLineText + 1, format, args);
  va_end(args);
  if (len < 0) return;
  size_t length = static_cast<size_t>(len) > kMaxLineText ? kMaxLineText : static_cast<size_t>(len);
  line[length++] = '\n';
  line[length] = '\0';

  {
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (log.logEnabled != 1) return;
    AppendLocked(log, line, length);
  }
  if (LogObserver observer = gLogObserver.load()) {
    line[length - 1] = '\0';
    observer(line);
  }
}

void SetLogObserver(LogObserver observer) {
  gLogObserver.store(observer);
}

void DumpPrinterInfo(LogFile& log, const uint8_t* data, size_t length) {
  if (log.logEnabled != 1) return;
  if (data == nullptr) length = 0;
  const uint8_t seed = static_cast<uint8_t>(platform::TickMs() & 0xFF);
  const uint16_t sum = length ? WordSum(data, length / 2) : 0;

  // The dump always shows 13 bytes and then whole rows of 16; bytes the block does not have are
  // taken as 0 and scrambled like the rest, so the whole dump unscrambles to the block and zeros.
  const size_t rows = length > 13 ? (length - 14) / 16 + 1 : 0;
  const size_t shown = 13 + rows * 16;
  std::string text = "@Printer info@\r\n";
  text.reserve(text.size() + 8 + shown * 2 + (rows + 1) * 2);
  char head[8];
  std::snprintf(head, sizeof head, "%02X%04X", seed, sum);
  text += head;
  for (size_t i = 0; i < shown; ++i) {
    uint8_t value = (i < length ? data[i] : 0) ^ kScrambleKey[(i + seed) % 255];
    AppendHexByte(text, value);
    if (i == 12 || (i > 12 && (i - 13) % 16 == 15)) text += "\r\n";
  }

  std::lock_guard<std::mutex> lock(gLogMutex);
  if (log.logEnabled != 1) return;
  AppendLocked(log, text.data(), text.size());
}

}  // namespace velmora
