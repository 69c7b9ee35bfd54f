// The job buffers: five pass buffers, six swath data buffers and the staging buffer.
#include <cstdlib>
#include <cstring>

#include "link/log.h"
#include "pipeline/print_base.h"

namespace velmora {

namespace {

constexpr uint8_t kErrorOverflowDataBuffer = 5;
constexpr size_t kSwathSpeedOffset = 6;
constexpr size_t kSwathSpitModeOffset = 5;

void ReleaseAll(PrintJob& job) {
  for (auto& p : job.pPassBuffer) {
    std::free(p);
    p = nullptr;
  }
  for (auto& slot : job.swathSlots) {
    std::free(slot.data);
    slot.data = nullptr;
  }
  std::free(job.pStaging);
  job.pStaging = nullptr;
}

bool FailAllocation(PrintJob& job) {
  ReleaseAll(job);
  job.buffersAllocated = 0;
  SetError(job, kErrorOverflowDataBuffer);
  return false;
}

}  // namespace

bool AllocateBuffers(PrintJob& job) {
  // A second setup of the same job starts from fresh buffers of its own size.
  FreeBuffers(job);
  ReleaseAll(job);

  const uint32_t div = job.dotClockDivB != 0 ? job.dotClockDivB : 1;
  const uint64_t span = (uint64_t{job.rowOffset[0]} + div + 19) / div * div;
  job.swathSpan = static_cast<uint16_t>(span);
  const uint64_t swathBytes = (span + 2 * uint64_t{job.rowStride} + 256) * 3200;
  const size_t passBytes = PassBufferBytes(job);
  job.swathBufferSize = static_cast<uint32_t>(swathBytes);
  if (swathBytes > UINT32_MAX || span > UINT16_MAX) {
    Log(job, "mem: malloc PrintOutBuf fail! %d-%d", 0, static_cast<int>(job.swathBufferSize));
    return FailAllocation(job);
  }

  for (int i = 0; i < 5; ++i) {
    // calloc hands out zero pages, so the zeroing costs nothing until the rows are used.
    job.pPassBuffer[i] = passBytes != 0 ? static_cast<uint8_t*>(std::calloc(passBytes, 1)) : nullptr;
    if (job.pPassBuffer[i] == nullptr) {
      Log(job, "mem: malloc pJob->Mem.pPassBuffer fail %d-%d!", i, static_cast<int>(passBytes));
      return FailAllocation(job);
    }
  }
  Log(job, "mem: malloc %d, %d-%d", 5, static_cast<int>(passBytes), job.swathBufferSize);

  for (size_t i = 0; i < kSwathSlots; ++i) {
    Swath& slot = job.swathSlots[i];
    std::memset(slot.header, 0, sizeof slot.header);
    slot.dataLength = 0;
    const auto speed = static_cast<uint16_t>(job.carriageSpeed * 600);
    slot.header[kSwathSpeedOffset] = static_cast<uint8_t>(speed);
    slot.header[kSwathSpeedOffset + 1] = static_cast<uint8_t>(speed >> 8);
    slot.header[kSwathSpitModeOffset] = 0;
    slot.data = static_cast<uint8_t*>(std::malloc(job.swathBufferSize));
    if (slot.data == nullptr) {
      Log(job, "mem: malloc PrintOutBuf fail! %d-%d", static_cast<int>(i),
          static_cast<int>(job.swathBufferSize));
      return FailAllocation(job);
    }
    slot.state.store(kSwathFree, std::memory_order_release);
  }

  job.pStaging = static_cast<uint8_t*>(std::calloc(job.swathBufferSize, 1));
  if (job.pStaging == nullptr) {
    Log(job, "mem: malloc PrintOutBuf fail! %d-%d", static_cast<int>(kSwathSlots),
        static_cast<int>(job.swathBufferSize));
    return FailAllocation(job);
  }
  job.queueReadIndex = 0;
  job.queueWriteIndex = 0;
  job.queueCount = 0;
  job.swathNumber = 0;
  job.pOpenSwath = nullptr;
  job.queueOpen = 0;
  job.buffersAllocated = 1;
  return true;
}

void FreeBuffers(PrintJob& job) {
  if (job.buffersAllocated != 1) return;
  ReleaseAll(job);
  job.buffersAllocated = 0;
  Log(job, "mem: free --");
}

}  // namespace velmora
