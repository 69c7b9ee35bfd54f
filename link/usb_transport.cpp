#include "link/usb_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/word_sum.h"
#include "link/log.h"
#include "link/printer_usb_ids.h"
#include "link/transmit.h"
#include "platform/clock.h"

namespace velmora {

std::atomic<uint16_t> MessageSequence{1};

namespace {

constexpr uint16_t kSyncWords[7] = {0xABCD, 0xEC38, 0xB92B, 0x7CAE, 0x9899, 0xC2F0, 0xDC35};
constexpr size_t kMaxFrames = 0xFFFF;  // the header counts frames in 16 bits

// The job whose link stop ends this thread's transfers (the transmit thread's job), or null.
thread_local const LinkJob* tStopWatch = nullptr;

bool StopWatched() {
  return tStopWatch != nullptr && LinkStopRequested(*tStopWatch);
}

std::atomic<LogFile*> gFallbackLog{nullptr};

// Where the transport's lines go: the log of the handle's job, else the fallback log (nowhere
// while none is installed).
LogFile& LogJob(const UsbHandle* handle) {
  static LogFile gNoLog{};
  if (handle != nullptr && handle->logJob != nullptr) return *handle->logJob;
  LogFile* fallback = gFallbackLog.load();
  return fallback != nullptr ? *fallback : gNoLog;
}

// Where frame `index` of `count` lies in its message; `remaining` words are still to place.
uint16_t FramePosition(size_t index, size_t count, size_t remaining, size_t capacity) {
  if (count == 1) return kFrameOnly;
  if (remaining <= capacity) return kFrameLast;
  return index == 0 ? kFrameFirst : kFrameMiddle;
}

void PutHeader(uint8_t* frame, uint16_t kind, uint16_t position, uint16_t index, uint16_t word11,
               uint16_t count, uint32_t totalWords) {
  for (size_t i = 0; i < 7; ++i) PutU16(frame + 2 * i, kSyncWords[i]);
  PutU16(frame + 2 * 7, kind);
  PutU16(frame + 2 * 8, position);
  PutU16(frame + 2 * 9, MessageSequence.load());
  PutU16(frame + 2 * 10, index);
  PutU16(frame + 2 * 11, word11);
  PutU16(frame + 2 * 12, count);
  PutU16(frame + 2 * 13, static_cast<uint16_t>(totalWords >> 16));
  PutU16(frame + 2 * 14, static_cast<uint16_t>(totalWords));
  PutU16(frame + 2 * 15, WordSum(frame, 15));
}

// Logs "hold:%d" when one transfer took longer than the slow limit.
void NoteTransferTime(const UsbHandle* handle, uint32_t startMs) {
  uint32_t elapsed = platform::TickMs() - startMs;
  if (elapsed > kSlowTransferMs) Log(LogJob(handle), "hold:%d\r\n", static_cast<int>(elapsed));
}

// A message whose frame count or word count the header cannot hold is refused before anything
// is sent: sending part of it would report lost data as sent.
bool FitsHeader(UsbHandle* handle, size_t words, size_t frames) {
  if (frames <= kMaxFrames && words <= UINT32_MAX) return true;
  Log(LogJob(handle), "Tx message too long: %zu words\n", words);
  return false;
}

bool SendShortFrames(UsbHandle* handle, const uint8_t* data, size_t words) {
  const size_t count = (words + kShortFrameDataWords - 1) / kShortFrameDataWords;
  if (words == 0) {
    MessageSequence.fetch_add(1);
    return true;
  }
  if (!FitsHeader(handle, words, count)) return false;
  if (handle == nullptr) return UsbWrite(handle, nullptr, kShortFrameWords);
  uint8_t* frame = handle->shortFrame;
  size_t remaining = words;
  for (size_t index = 0; index < count; ++index) {
    const size_t n = std::min(remaining, kShortFrameDataWords);
    PutHeader(frame, kKindShortFrames, FramePosition(index, count, remaining, kShortFrameDataWords),
              static_cast<uint16_t>(index), kShortFrameDataWords, static_cast<uint16_t>(count),
              static_cast<uint32_t>(words));
    std::memset(frame + 2 * kFrameHeaderWords, 0, 2 * kShortFrameDataWords);
    std::memcpy(frame + 2 * kFrameHeaderWords, data + 2 * (words - remaining), 2 * n);
    PutU16(frame + 2 * (kShortFrameWords - 1), WordSum(frame, kShortFrameWords - 1));
    if (!UsbWrite(handle, frame, kShortFrameWords)) return false;
    remaining -= n;
  }
  MessageSequence.fetch_add(1);
  return true;
}

bool SendLongFrames(UsbHandle* handle, const uint8_t* data, size_t words) {
  const size_t count = (words + kLongFrameDataWords - 1) / kLongFrameDataWords;
  if (words == 0) {
    MessageSequence.fetch_add(1);
    return true;
  }
  if (!FitsHeader(handle, words, count)) return false;
  if (handle == nullptr) return UsbWrite(handle, nullptr, kLongTransferWords);
  uint8_t* buffer = handle->longFrames.get();
  size_t remaining = words;
  size_t slot = 0;
  size_t frames = 0;
  size_t n = 0;
  for (size_t index = 0; index < count; ++index) {
    n = std::min(remaining, kLongFrameDataWords);
    uint8_t* frame = buffer + 2 * kLongSlotWords * slot;
    PutHeader(frame, kKindLongFrames, FramePosition(index, count, remaining, kLongFrameDataWords),
              static_cast<uint16_t>(index), static_cast<uint16_t>(n - 1),
              static_cast<uint16_t>(count), static_cast<uint32_t>(words));
    std::memcpy(frame + 2 * kFrameHeaderWords, data + 2 * (words - remaining), 2 * n);
    // The 16 zero words behind the data, and the rest of a partly filled slot, so that a full
    // transfer never carries the previous message's words.
    std::memset(frame + 2 * (kFrameHeaderWords + n), 0,
                2 * (kLongSlotWords - kFrameHeaderWords - n));
    remaining -= n;
    ++frames;
    if (frames % kLongSlotsPerTransfer == 0) {
      if (!UsbWrite(handle, buffer, kLongTransferWords)) {
        Log(LogJob(handle), "数据发送异常:%d/%d\n", static_cast<int>(frames),
            static_cast<int>(count));
        return false;
      }
      slot = 0;
    } else {
      ++slot;
    }
  }
  const size_t k = frames % kLongSlotsPerTransfer;
  if (k != 0) {
    // The transfer ends right behind the last frame's data: its 16 zero words are not sent.
    const size_t transferWords = (k - 1) * kLongSlotWords + kFrameHeaderWords + n;
    if (!UsbWrite(handle, buffer, transferWords)) {
      Log(LogJob(handle), "Last数据发送异常:%d/%d\n", static_cast<int>(frames),
          static_cast<int>(count));
      return false;
    }
  }
  MessageSequence.fetch_add(1);
  return true;
}

std::string_view IdText(const char (&text)[16]) {
  return std::string_view(text, strnlen(text, sizeof text));
}

void PutIdText(char (&field)[16], const char* text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, sizeof field - 1);
}

}  // namespace

void SetTransportFallbackLog(LogFile* log) {
  gFallbackLog.store(log);
}

UsbHandle::UsbHandle(std::unique_ptr<UsbDevice> openDevice, LinkJob* job)
    : device(std::move(openDevice)),
      logJob(job),
      longFrames(std::make_unique<uint8_t[]>(2 * kLongTransferWords)),
      shortFrame{},
      packet{} {}

UsbHandle::~UsbHandle() = default;

void SetUsbIds(LinkJob& job) {
  PutIdText(job.usbPid, kPrinterProductText);
  PutIdText(job.usbVid, kPrinterVendorText);
}

bool OpenPrinterDevice(LinkJob& job) {
  ClosePrinterDevice(job);
  std::string why;
  UsbBackend* backend = ActiveUsbBackend(&why);
  std::vector<std::string> paths;
  if (backend == nullptr || !backend->ListInterfacePaths(paths)) {
    if (!why.empty()) Log(job, "device %s: %s\n", DeviceAddress().c_str(), why.c_str());
    Log(job, "ERROR   -   SetupDiGetClassDevs()");
    Log(job, "USB设备未连接\n");
    return false;
  }
  const std::string_view vid = IdText(job.usbVid);
  const std::string_view pid = IdText(job.usbPid);
  UsbHandle* handle = nullptr;
  for (const std::string& path : paths) {
    if (!InterfacePathMatches(path, vid, pid)) continue;
    std::unique_ptr<UsbDevice> device = backend->Open(path);
    if (device == nullptr) continue;  // accepted but does not open: keep searching
    handle = new UsbHandle(std::move(device), &job);
    break;
  }
  if (handle == nullptr) Log(job, "打印机设备未连接\n");
  job.hDevice.store(handle);
  return handle != nullptr;
}

void ClosePrinterDevice(LinkJob& job) {
  delete job.hDevice.exchange(nullptr);
}

void WatchLinkStop(const LinkJob* job) {
  tStopWatch = job;
}

bool UsbWrite(UsbHandle* handle, const uint8_t* buffer, size_t words) {
  if (StopWatched()) return false;
  int error = ENODEV;
  if (handle != nullptr && handle->device != nullptr) {
    const uint32_t start = platform::TickMs();
    error = handle->device->BulkWrite(kPipeBulkOut, buffer, 2 * words);
    NoteTransferTime(handle, start);
  }
  if (error == 0) return true;
  Log(LogJob(handle), "Tx error:%d\n", error);
  return false;
}

bool SendMessage(UsbHandle* handle, const uint8_t* buffer, size_t bytes, FrameKind kind) {
  const size_t words = bytes / 2;  // an odd last byte is not sent
  if (buffer == nullptr && words > 0) return false;
  switch (kind) {
    case FrameKind::Short:
      return SendShortFrames(handle, buffer, words);
    case FrameKind::Long:
      return SendLongFrames(handle, buffer, words);
  }
  Log(LogJob(handle), "Tx未定义数据类型:%d\r\n", static_cast<int>(kind));
  return false;
}

bool ReceiveMessage(UsbHandle* handle, uint8_t* destination, size_t size, uint32_t& receivedBytes) {
  receivedBytes = 0;
  if (destination == nullptr) size = 0;
  size_t offset = 0;  // where the next packet's data belongs
  size_t stored = 0;  // bytes of the message placed in `destination` (a prefix of it)
  for (;;) {
    // A printer that keeps sending (replies of another kind, middle frames without end) cannot
    // hold the transmit thread past a stop.
    if (StopWatched()) return false;
    int error = ENODEV;
    size_t got = 0;
    uint8_t* packet = handle != nullptr ? handle->packet : nullptr;
    if (handle != nullptr && handle->device != nullptr) {
      std::memset(packet, 0, kUsbPacketBytes);
      const uint32_t start = platform::TickMs();
      error = handle->device->BulkRead(kPipeBulkIn, packet, kUsbPacketBytes, got);
      NoteTransferTime(handle, start);
    }
    if (error != 0) {
      Log(LogJob(handle), "Rx error:%d\n", error);
      return false;
    }
    const uint16_t position = GetU16(packet + 2 * 8);
    const uint16_t dataWords = GetU16(packet + 2 * 11);
    const size_t b = 2 * static_cast<size_t>(dataWords);
    const bool known = position == kFrameFirst || position == kFrameLast ||
                       position == kFrameMiddle || position == kFrameOnly;
    // A packet shorter than its header, or one that claims more data than it carries, is as
    // unreadable as one of unknown position.
    if (!known || got < kPacketDataOffset || b > got - kPacketDataOffset) {
      Log(LogJob(handle), "usb接收到不可识别数据包:%X\n",
          static_cast<unsigned>(position) << 16 | dataWords);
      return true;
    }
    if (position == kFrameFirst || position == kFrameOnly) {
      offset = 0;
      stored = 0;
    }
    if (size > offset + b) {
      std::memcpy(destination + offset, packet + kPacketDataOffset, b);
      stored = offset + b;
    } else {
      Log(LogJob(handle), "REC溢出\r\n");
    }
    offset += b;
    if (position == kFrameLast || position == kFrameOnly) {
      receivedBytes = static_cast<uint32_t>(stored);
      return true;
    }
  }
}

}  // namespace velmora
