// The USB transport: finds and opens the printer and moves framed messages over its two pipes.
//
// Every transfer starts with a 16-word frame header. Short messages (command packets) travel in
// 128-byte frames of 47 data words; long messages (swath data) in 8 KB frame slots of up to 4064
// data words, up to seven slots per transfer; a transfer that is not full ends right behind its
// last frame's data. Replies arrive as 128-byte packets that are put back together into one
// message.
//
// Threads: the transport has no lock. The transmit thread owns the device while a job runs, the
// GUI thread uses it when none runs; two threads never send or receive at the same time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/link_job.h"
#include "link/usb_device.h"

namespace velmora {

// Frame layout.
constexpr size_t kFrameHeaderWords = 16;
constexpr size_t kShortFrameWords = 64;
constexpr size_t kShortFrameDataWords = 47;
constexpr size_t kLongSlotWords = 4096;
constexpr size_t kLongFrameDataWords = 4064;
constexpr size_t kLongFrameTrailWords = 16;
constexpr size_t kLongSlotsPerTransfer = 7;
constexpr size_t kLongTransferWords = kLongSlotWords * kLongSlotsPerTransfer;  // 28,672
constexpr size_t kPacketDataOffset = 32;
constexpr size_t kPacketMaxDataWords = (kUsbPacketBytes - kPacketDataOffset) / 2;  // 48

// Message kinds (header word 7) and frame positions (header word 8).
constexpr uint16_t kKindShortFrames = 0x0BAA;
constexpr uint16_t kKindLongFrames = 0x85B5;
constexpr uint16_t kFrameOnly = 0xF008;
constexpr uint16_t kFrameFirst = 0xF001;
constexpr uint16_t kFrameMiddle = 0xF004;
constexpr uint16_t kFrameLast = 0xF002;

// Transfers slower than this log "hold:%d".
constexpr uint32_t kSlowTransferMs = 100;

// The message counter of the program: 1 at start, advanced after every message sent completely
// (also one of zero words), unchanged by a message whose sending failed. Written by the thread
// that sends.
extern std::atomic<uint16_t> MessageSequence;

// An open printer device and the transport's buffers for it (allocated once at open, so nothing
// is allocated per transfer). Lines of the transport go to the log of `logJob`, or to the
// fallback log when it is null.
struct UsbHandle {
  explicit UsbHandle(std::unique_ptr<UsbDevice> openDevice, LinkJob* job = nullptr);
  ~UsbHandle();
  UsbHandle(const UsbHandle&) = delete;
  UsbHandle& operator=(const UsbHandle&) = delete;

  std::unique_ptr<UsbDevice> device;
  LinkJob* logJob;
  std::unique_ptr<uint8_t[]> longFrames;  // kLongTransferWords words
  uint8_t shortFrame[kShortFrameWords * 2];
  uint8_t packet[kUsbPacketBytes];
};

// Installs the log that lines of the transport without a job go to (the process-wide job's log;
// nullptr: none). Any thread.
void SetTransportFallbackLog(LogFile* log);

// Writes the printer's id texts "pid_4852" and "vid_1201" into job.usbPid and job.usbVid. Call
// before the device may be opened. Thread that owns the job record's link fields.
void SetUsbIds(LinkJob& job);

// Closes any open device, then opens the first present interface whose path contains both id
// texts and that opens; stores it in job.hDevice (null when none). Returns whether one opened.
// GUI thread or transmit thread (never both at once).
bool OpenPrinterDevice(LinkJob& job);

// Closes job.hDevice if it is set and sets it to null. Same threads as OpenPrinterDevice.
void ClosePrinterDevice(LinkJob& job);

// Makes every transfer of the calling thread fail, without touching the device, once the link of
// `job` is being stopped (LinkStopRequested), so that no loop over transfers or packets outlasts
// a stop; nullptr ends the watch. The transmit thread sets it at its start and clears it at its
// end; other threads never watch.
void WatchLinkStop(const LinkJob* job);

// One bulk write of `words` x 2 bytes on pipe 0; logs "Tx error:%d" on failure. Thread that owns
// the device.
bool UsbWrite(UsbHandle* handle, const uint8_t* buffer, size_t words);

// How a message is cut into frames: command packets go in short frames, swath data in long ones.
enum class FrameKind : uint8_t { Short = 0, Long = 1 };

// Sends `bytes` / 2 words of `buffer` as one message in frames of `kind`. Any other value logs
// and sends nothing (false). Thread that owns the device.
bool SendMessage(UsbHandle* handle, const uint8_t* buffer, size_t bytes, FrameKind kind);

// Reads packets until a message is complete and copies its data into `destination` (`size`
// bytes); `receivedBytes` is the number of bytes stored there. A packet that does not fit is
// skipped with "REC溢出". An unrecognisable packet ends the receive with true and 0 bytes. False
// when a read fails. Thread that owns the device.
bool ReceiveMessage(UsbHandle* handle, uint8_t* destination, size_t size, uint32_t& receivedBytes);

}  // namespace velmora
