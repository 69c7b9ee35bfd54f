/*
 * Turns the operator's typed options into a cleared job record. FillJobFromOptions settles the
 * path first and refuses one that is too long, then reads the numbers through ParseBoundedDecimal.
 */
#include "app/job_options.h"

#include <cstring>

#include "pipeline/print_job.h"
#include "platform/paths.h"

namespace velmora {

uint32_t ParseBoundedDecimal(const std::string& text, size_t maxChars) {
  uint64_t value = 0;
  const size_t n = text.size() < maxChars ? text.size() : maxChars;
  for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Testing after each digit keeps the 64-bit value from wrapping: "4294967296" returns
    // UINT32_MAX.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool FillJobFromOptions(PrintJob& job, const JobOptions& options) {
  ClearJob(job);
  const std::string path = options.translated ? platform::TranslationFile() : options.path;
  // A path that does not fit is refused rather than cut: a cut path could name another file.
  if (path.size() >= sizeof job.filePath) return false;
  std::memcpy(job.filePath, path.c_str(), path.size() + 1);
  job.translatedInput = options.translated ? 1 : 0;
  job.ripKind = static_cast<uint8_t>(options.ripKind);
  const uint32_t copies = ParseBoundedDecimal(options.copiesText, 7);
  // Held at the field's limit, since a plain cast would turn 70000 into 4464.
  job.copies = static_cast<uint16_t>(copies > 0xFFFF ? 0xFFFF : copies);
  job.seamless = options.seamless ? 1 : 0;
  job.inkSelection = options.inkSelection;
  if (options.byLength) {
    // Zero copies marks a print by length; ComputeJobProgress then measures against a length
    // instead of a copy count.
    job.copies = 0;
    job.lengthMm = ParseBoundedDecimal(options.lengthText, 15);
  } else {
    job.lengthMm = 0;
  }
  return true;
}

}  // namespace velmora
