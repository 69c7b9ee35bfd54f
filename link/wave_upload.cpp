// Waveform table upload: file check, data blocks, status queries.
#include "link/wave_upload.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/byte_order.h"
#include "base/word_sum.h"
#include "link/command_packet.h"
#include "link/log.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "ui/ui_services.h"

namespace velmora {

namespace {

constexpr size_t kStatusReplyBytes = 10;
constexpr uint32_t kRefusedBlockWaitMs = 20;
constexpr uint32_t kFirstStatusWaitMs = 100;
constexpr uint32_t kStatusWaitMs = 300;
// Combined with the block number in byte 0 of the final block: if block 3 is the last, it goes out
// as 0x83.
constexpr uint8_t kLastBlockMark = 0x80;
constexpr uint16_t kStatusRejected = 0;
constexpr uint16_t kStatusTaken = 1;

// The first snprintf only measures. The text gets one extra byte for the terminator the second
// call writes, and the resize drops it again.
std::string Format(const char* format, const std::string& path, int a, int b) {
  const int n = std::snprintf(nullptr, 0, format, path.c_str(), a, b);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, path.c_str(), a, b);
  text.resize(static_cast<size_t>(n));
  return text;
}

// The waveform boxes have no owner and no icon, an OK button only.
void ShowBox(const std::string& text, const char* caption) {
  ui::MessageBoxRequest request;
  request.owner = nullptr;
  request.text = text;
  request.caption = caption;
  request.buttons = ui::Buttons::Ok;
  request.icon = ui::Icon::None;
  ui::Ui().ShowMessage(request);
}

// Size of the open file, or -1 when it cannot be told.
long FileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  // Back to the start, because the caller reads the file from its current position.
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Sends one block, repeating a refused one every 20 ms while the device stays open, a bounded
// number of times. False when the link is gone or the printer keeps refusing.
bool SendBlock(LinkJob& job, const uint8_t* block) {
  // The limit is tested after a failed send, so a block goes out at most kWaveBlockRepeats + 1
  // times. A null hDevice ends the loop at once, without the wait.
  for (int repeat = 0;; ++repeat) {
    // What the printer answers to a data block beyond its status is not used.
    if (SendWaveCommand(job, kWaveBlock, block, kWaveBlockBytes, nullptr, 0)) return true;
    if (job.hDevice.load() == nullptr || repeat == kWaveBlockRepeats) return false;
    platform::SleepMs(kRefusedBlockWaitMs);
  }
}

// Only the first word of the reply is the status; `status` keeps its old value when the command
// fails.
bool QueryStatus(LinkJob& job, uint16_t& status) {
  uint8_t reply[kStatusReplyBytes] = {};
  if (!SendWaveCommand(job, kWaveStatus, nullptr, 0, reply, sizeof reply)) return false;
  status = GetU16(reply);
  return true;
}

}  // namespace

// The checks run from cheap to costly: open, size, checksum, and only then is anything sent to the
// printer. A file that does not open returns without a box; the two other failures show one.
WaveResult LoadWaveFile(LinkJob& job, const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return WaveResult::NotOpened;
  const long size = FileSize(file.get());
  // Zero-filled, so the count and checksum words are defined even when the file is too short to
  // hold them.
  uint8_t buffer[kWaveFileMaxBytes] = {};
  // Never more than the buffer holds; a larger file is a size error.
  const size_t want = size < 0 ? sizeof buffer : std::min<size_t>(size, sizeof buffer);
  const size_t got = std::fread(buffer, 1, want, file.get());
  // When the size cannot be told, the number of bytes read stands in for it.
  const long fileBytes = size < 0 ? static_cast<long>(got) : size;
  const uint16_t count = GetU16(buffer);
  const uint16_t stored = GetU16(buffer + 2);
  const bool chinese = platform::IsChineseUi();
  // The word count in the head must account for the whole file: a count of 300 needs exactly 600
  // bytes behind the head. The last test catches short reads and files larger than the buffer,
  // where `got` stays below the file size.
  if (fileBytes - static_cast<long>(kWaveHeadBytes) != 2L * count || count > kWaveMaxWords ||
      got != static_cast<size_t>(fileBytes)) {
    const int shownBytes = static_cast<int>(std::min<long>(fileBytes, INT_MAX));
    ShowBox(Format(chinese ? "文件:%s\r\n大小(%d-%d)不符,无效退出!"
                           : "File:%s\r\n Size (%d-%d) wrong,Quit!",
                   path, shownBytes, count),
            "Error");
    return WaveResult::SizeError;
  }
  // The sum covers the data words only, not the head that stores it.
  const uint16_t computed = WordSum(buffer + kWaveHeadBytes, count);
  if (computed != stored) {
    ShowBox(Format(chinese ? "文件:%s\r\nchecksum(%X-%X)不符,无效退出!"
                           : "File:%s\r\n checksum (%X-%X) wrong, Quit!",
                   path, computed, stored),
            "Error");
    return WaveResult::ChecksumError;
  }
  return UploadWave(job, buffer + kWaveHeadBytes, count);
}

// Sends the table block by block, then polls until the printer takes or rejects it. `words` must
// hold 2 x `count` bytes.
WaveResult UploadWave(LinkJob& job, const uint8_t* words, uint16_t count) {
  // Clamped before the size and checksum are derived, so both describe what is really sent.
  count = std::min(count, kWaveMaxWords);
  const size_t bytes = 2u * count;
  const uint16_t checksum = WordSum(words, count);
  uint8_t block[kWaveBlockBytes] = {};
  size_t blockBytes = std::min(bytes, kWaveFirstBlockData);
  // The first block has an 8-byte head with the total byte count and checksum; later blocks have
  // only number and length, so their data starts at byte 2. Its byte 0 stays 0 even when it is the
  // only block.
  block[0] = 0;
  block[1] = static_cast<uint8_t>(blockBytes);
  block[2] = 3;
  block[3] = 1;
  PutU16(block + 4, static_cast<uint16_t>(bytes));
  PutU16(block + 6, checksum);
  std::memcpy(block + 8, words, blockBytes);
  size_t sent = 0;
  uint8_t blockNumber = 1;
  // A count of 0 sends no block and goes straight to the status query.
  while (sent < bytes) {
    if (!SendBlock(job, block)) {
      Log(job, "Wave link fail!");
      return WaveResult::LinkFailed;
    }
    // Advanced only after the block was accepted, so `sent` is also the offset of the next block's
    // data.
    sent += blockBytes;
    const size_t remaining = bytes - sent;
    if (remaining == 0) break;
    // Bytes of the block behind the new data keep what the previous block left.
    blockBytes = std::min(remaining, kWaveNextBlockData);
    block[0] =
        static_cast<uint8_t>(blockNumber | (remaining <= kWaveNextBlockData ? kLastBlockMark : 0));
    block[1] = static_cast<uint8_t>(blockBytes);
    std::memcpy(block + 2, words + sent, blockBytes);
    ++blockNumber;
  }
  platform::SleepMs(kFirstStatusWaitMs);
  uint16_t status = 0;
  if (!QueryStatus(job, status)) {
    Log(job, "Wave link fail!");
    return WaveResult::LinkFailed;
  }
  for (int queries = 0;; ++queries) {
    if (status == kStatusRejected) {
      Log(job, "Wave table Update fail!");
      return WaveResult::Rejected;
    }
    if (status == kStatusTaken) {
      Log(job, "Wave(%X-%d) Update OK!", checksum, count);
      ShowBox(platform::IsChineseUi() ? "波形加载成功" : "Wave load success", "Tip");
      return WaveResult::Taken;
    }
    // Tested after the status, so the last reply still counts. Any status other than rejected or
    // taken means keep waiting, up to kWaveStatusRepeats further queries after the first.
    if (queries == kWaveStatusRepeats) return WaveResult::Busy;
    platform::SleepMs(kStatusWaitMs);
    if (!QueryStatus(job, status)) {
      Log(job, "Wave link fail!");
      return WaveResult::LinkFailed;
    }
  }
}

}  // namespace velmora
