/*
 * Loads and stores the settings record and updates single fields in it. The functions that touch
 * the file take gSettingsMutex once and then go through LoadLocked and StoreLocked, which expect
 * the lock to be held already. A field update loads the record, changes it in memory and stores
 * all of it under that one lock. The getters for single fields fall back to the block's value or
 * to 0 when nothing could be loaded.
 */
#include "params/local_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths.h"
#include "platform/replace_file.h"

namespace velmora {

namespace {

// Serialises the read-modify-write cycles of the GUI thread and the job thread.
std::mutex gSettingsMutex;

// Reads up to sizeof record bytes; the number read, or -1 when the file cannot be opened.
ssize_t ReadRecord(const std::string& path, LocalSettings& record) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  auto* dst = reinterpret_cast<uint8_t*>(&record);
  size_t done = 0;
  while (done < sizeof record) {
    ssize_t n = ::read(fd, dst + done, sizeof record - done);
    // A signal can interrupt the read before any byte arrives; retrying keeps that from looking
    // like a short file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<ssize_t>(done);
}

bool LoadLocked(LocalSettings& record) {
  std::string path;
  if (!LocalSettingsPath(path)) return false;
  // An empty file gives 0 and one that cannot be opened gives -1, so neither counts as loaded.
  return ReadRecord(path, record) > 0;
}

bool StoreLocked(const LocalSettings& record) {
  std::string path;
  if (!LocalSettingsPath(path)) return false;
  const size_t slash = path.rfind('/');
  // A bare file name or a path directly under the root has no folder to create, so both skip this
  // step.
  if (slash != std::string::npos && slash > 0 &&
      platform::MakeFolders(path.substr(0, slash)) != 0) {
    return false;
  }

  return platform::ReplaceFileContents(path, &record, sizeof record);
}

size_t ClampIndex(size_t resolutionIndex) {
  return resolutionIndex > 3 ? 3 : resolutionIndex;
}

}  // namespace

LocalSettings DefaultLocalSettings() {
  LocalSettings record{};
  record.byCopies = 1;
  record.copies = 1;
  return record;
}

bool LocalSettingsPath(std::string& path) {
  path = platform::SettingsFile();
  return !path.empty();
}

bool LoadLocalSettings(LocalSettings& record) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  return LoadLocked(record);
}

bool StoreLocalSettings(const LocalSettings& record) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  return StoreLocked(record);
}

bool SetBidirFineSlot(size_t resolutionIndex, uint8_t value) {
  // The lock spans load and store, so a change made by another thread cannot be lost in between.
  // std::mutex is not recursive, hence LoadLocked here and not LoadLocalSettings.
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  LocalSettings record{};
  if (!LoadLocked(record)) record = LocalSettings{};
  record.bidirFine[ClampIndex(resolutionIndex)] = value;
  return StoreLocked(record);
}

uint8_t GetBidirFineSlot(const PrinterParameters& block, size_t resolutionIndex) {
  const size_t index = ClampIndex(resolutionIndex);
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  // Prepared with the block's value so that a file too short to reach the slot gives that value.
  LocalSettings record{};
  record.bidirFine[index] = block.bidirFine();
  if (!LoadLocked(record)) return block.bidirFine();
  return record.bidirFine[index];
}

bool StoreLastResolution(uint16_t xResolution, uint16_t yResolution) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  LocalSettings record{};
  if (!LoadLocked(record)) record = LocalSettings{};
  record.lastXResolution = xResolution;
  record.lastYResolution = yResolution;
  return StoreLocked(record);
}

uint32_t GetLastResolution() {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  LocalSettings record{};
  if (!LoadLocked(record)) return 0;
  // The casts keep the shift unsigned. X 720 (0x02D0) and Y 1440 (0x05A0) give 0x05A002D0.
  return static_cast<uint32_t>(record.lastXResolution) |
         static_cast<uint32_t>(record.lastYResolution) << 16;
}

}  // namespace velmora
