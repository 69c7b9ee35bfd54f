/*
 * Stores a wizard page's typed fields in the parameter block. Each page function passes a lambda
 * to the shared Save template, which reads the block, snapshots it, lets the lambda write the
 * fields and then saves by comparing with the snapshot. Text becomes numbers through
 * PageFieldValue, so an empty field stores 0.
 */
#include "calibration/page_save.h"

#include "pipeline/print_job.h"

namespace velmora {

namespace {

constexpr int32_t kFineLimit = 100;

// Keeps negative values in two's complement: -1 is stored as 255.
uint8_t LowByte(int32_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// Read, snapshot, store, save by difference.
template <typename Store>
PageSaveResult Save(PrinterParameters& block, PrintJob& job, Store store) {
  PageSaveResult result;
  if (!ReadParameters(block, job)) return result;
  result.read = true;
  uint8_t snapshot[kParameterBlockBytes];
  // The snapshot has to come after the read and before the store, or the comparison would miss the
  // page's changes.
  CopyParametersOut(block, snapshot);
  store(result);
  uint32_t changed = 0;
  result.saved = SaveParametersByDifference(block, snapshot, changed, job);
  return result;
}

}  // namespace

PageSaveResult SaveVerticalAxisPage(PrinterParameters& block, PrintJob& job,
                                    const VerticalAxisPage& page) {
  return Save(block, job, [&](PageSaveResult& r) {
    block.setStepValue(static_cast<uint16_t>(PageFieldValue(page.stepText)));
    const int32_t fine = PageFieldValue(page.fineText);
    // The range test comes first, so an outside value never reaches SetStepFine. A refusal does
    // not stop the save: the step value set above is still written.
    if (fine < -kFineLimit || fine > kFineLimit || !SetStepFine(block, page.passIndex, fine)) {
      r.fineRefused = true;
      r.fineValue = fine;
    }
  });
}

PageSaveResult SaveBidirPage(PrinterParameters& block, PrintJob& job, const BidirPage& page) {
  return Save(block, job, [&](PageSaveResult&) {
    block.setBidirValue(page.resolutionIndex, LowByte(PageFieldValue(page.valueText)));
    SetBidirFine(block, page.resolutionIndex, LowByte(PageFieldValue(page.fineText)));
  });
}

PageSaveResult SaveHeadGapHorizontalPage(PrinterParameters& block, PrintJob& job,
                                         const HeadGapHorizontalPage& page) {
  return Save(block, job, [&](PageSaveResult&) {
    block.setHeadGapForward(page.resolutionIndex, LowByte(PageFieldValue(page.forwardText)));
    block.setHeadGapReverse(page.resolutionIndex, LowByte(PageFieldValue(page.reverseText)));
  });
}

PageSaveResult SaveHeadGapVerticalPage(PrinterParameters& block, PrintJob& job,
                                       const HeadGapVerticalPage& page) {
  return Save(block, job, [&](PageSaveResult&) {
    block.setHeadGapVertical(page.passIndex, LowByte(PageFieldValue(page.valueText)));
  });
}

}  // namespace velmora
