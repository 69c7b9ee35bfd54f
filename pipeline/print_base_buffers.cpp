// The job buffers: five pass buffers, six swath data buffers and the staging buffer.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "base/byte_order.h"
#include "link/log.h"
#include "pipeline/head_data_kernel.h"
#include "pipeline/pass_workers.h"
#include "pipeline/print_base.h"

namespace velmora {

namespace {

constexpr size_t kSwathSpeedOffset = 6;
constexpr size_t kSwathSpitModeOffset = 5;

// Large zeroed buffers straight from the kernel, asking for huge pages: the pass builder reads
// 400 rows far apart in every pass buffer, which with small pages costs a page walk per row.
// The mapping's base and length sit in the 64 bytes before the returned pointer.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHeader = 64;

uint8_t* MapZeroed(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t length = bytes + kHeader + kHugePage;
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(base);
  // Data on a huge-page boundary, the header just before it.
  const uintptr_t first =
      (reinterpret_cast<uintptr_t>(start) + kHeader + kHugePage - 1) & ~(kHugePage - 1);
  auto* data = reinterpret_cast<uint8_t*>(first);
  ::madvise(data, bytes, MADV_HUGEPAGE);
  void* header[2] = {base, reinterpret_cast<void*>(length)};
  std::memcpy(data - kHeader, header, sizeof header);
  return data;
}

void Unmap(uint8_t* data) {
  if (data == nullptr) return;
  void* header[2];
  std::memcpy(header, data - kHeader, sizeof header);
  ::munmap(header[0], reinterpret_cast<size_t>(header[1]));
}

void ReleaseAll(PrintJob& job) {
  for (auto& p : job.pPassBuffer) {
    Unmap(p);
    p = nullptr;
  }
  for (auto& slot : job.swathSlots) {
    std::free(slot.data);
    slot.data = nullptr;
  }
  Unmap(job.pStaging);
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
    // Fresh anonymous pages are zero, so the zeroing costs nothing until the rows are used.
    job.pPassBuffer[i] = MapZeroed(passBytes);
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
    PutU16(slot.header + kSwathSpeedOffset, speed);
    slot.header[kSwathSpitModeOffset] = 0;
    // Whole 64-byte lines, so that the pass builder can stream its head data into the slot.
    const size_t lines = (size_t{job.swathBufferSize} + 63) / 64 * 64;
    slot.data = static_cast<uint8_t*>(std::aligned_alloc(64, lines));
    if (slot.data == nullptr) {
      Log(job, "mem: malloc PrintOutBuf fail! %d-%d", static_cast<int>(i),
          static_cast<int>(job.swathBufferSize));
      return FailAllocation(job);
    }
    slot.state.store(kSwathFree, std::memory_order_release);
  }

  job.pStaging = MapZeroed(job.swathBufferSize);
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
  head_data::Workspace();  // the pass builder's working memory, made once per process
  StartPassWorkers();
  return true;
}

void FreeBuffers(PrintJob& job) {
  if (job.buffersAllocated != 1) return;
  StopPassWorkers();
  ReleaseAll(job);
  job.buffersAllocated = 0;
  Log(job, "mem: free --");
}

}  // namespace velmora
