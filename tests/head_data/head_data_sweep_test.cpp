// The production sweep against a pixel-by-pixel builder, on random pass buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "head_data_fixture.h"
#include "pipeline/head_data_kernel.h"
#include "pipeline/pass_workers.h"
#include "platform/clock.h"
#include "reference_head_data.h"

namespace velmora::testing {
namespace {

// One pass to build: a head geometry plus the job settings that change what the sweep does.
// geometry.featherRows is not used as given here: each test overwrites it with
// FeatherRowsFor(featherLevel) before it constructs its jobs.
struct SweepCase {
  const char* name;
  HeadGeometry geometry;
  uint8_t featherLevel;
  bool reverse;
  bool doubleHead;
  // Bit g switches the g-th head B row in the order 0, 7, 5, 2, 1, 6, 4, 3. 0xC1 has bits 0, 6 and
  // 7 set, so rows 0, 4 and 3 fire for pixels; the reference's colour bars ignore the mask.
  uint8_t whiteMask;
  uint8_t passIndex;
  uint16_t passStartRow;
  uint16_t bidirOffset;
  double density;  // share of non-zero pixels
};

// Fills a job from the case and the seed alone, so two jobs configured with the same arguments
// start with equal settings and pixels. The comparison rests on that: building clears the printed
// pixels, so the two builders cannot share one job.
void Configure(HeadDataJob& h, const SweepCase& c, uint32_t seed) {
  PrintJob& job = h.job();
  job.reverse = c.reverse ? 1 : 0;
  job.doubleHead = c.doubleHead ? 1 : 0;
  job.headBOffsetForward = 13;
  job.headBOffsetReverse = 21;
  job.headBVerticalOffset = 6;
  job.layerDelayLines = 40;
  job.bidirOffset = c.bidirOffset;
  job.whiteMask = c.whiteMask;
  job.passIndex = c.passIndex;
  job.passStartRow = c.passStartRow;
  std::mt19937 rng(seed);
  for (auto& v : job.randomHalf) v = rng() & 1;
  // One entry in eight is set on average. A pixel of value 1 goes to the pair's first row where
  // the entry is set and to the second row otherwise; randomHalf does the same for value 2 with
  // even odds.
  for (auto& v : job.randomEighth) v = (rng() & 7) == 0;
  // Only the rows this pass can reach, with a margin on both sides.
  const size_t lastRow = std::min<size_t>(size_t{job.passStartRow} + 400u * job.passCount + 64,
                                          size_t{job.passCount} * 4000);
  const size_t bytes = lastRow * job.rowStride;
  // Density 0.5 gives 32767, and a pixel is inked when its low 16 random bits are below that.
  // Density 1.0 gives 65535, so one value out of 65536 still leaves a pixel empty.
  const auto threshold = static_cast<uint32_t>(c.density * 65535.0);
  // The xorshift state must not be zero, or the shifts below would keep it zero for good. It runs
  // on from plane to plane, which gives the planes different pixels.
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (int p = 0; p < 5; ++p) {
    for (size_t i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      for (int k = 0; k < 4; ++k) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const bool dot = (x & 0xFFFF) < threshold;
        // An inked pixel gets 1, 2 or 3, drawn from bits above the 16 used for the density. The
        // first of the four pixels ends up in the top two bits, where the reference reads it
        // first.
        b = static_cast<uint8_t>(b << 2 | (dot ? 1 + (x >> 20) % 3 : 0));
      }
      job.pPassBuffer[p][i] = b;
    }
  }
}

uint8_t* RowOf(PrintJob& job, int plane, int64_t row) {
  return job.pPassBuffer[plane] + static_cast<size_t>(row) * job.rowStride;
}

// ReferencePlanePass takes its plane from job.colourIndex, so that is set before each call. It ORs
// drops into pStaging, so the job's staging buffer must still be clear.
void BuildByReference(PrintJob& job) {
  for (int p = 0; p < 5; ++p) {
    job.colourIndex = static_cast<uint8_t>(p);
    // With a double head, plane 4 starts at another row than the colours: start row 500 gives 500
    // - 40 + 6 = 466.
    const int64_t row = p == 4 && job.doubleHead ? int64_t{job.passStartRow} - job.layerDelayLines +
                                                       job.headBVerticalOffset
                                                 : job.passStartRow;
    ReferencePlanePass(job, RowOf(job, p, row));
  }
}

// Compares what a build leaves behind: the head data, the pass buffers with the printed pixels
// cleared, and the dot counts. The byte loop gives up after five differences so that a broken
// sweep does not flood the log.
void ExpectSameResult(HeadDataJob& a, HeadDataJob& b) {
  PrintJob& x = a.job();
  PrintJob& y = b.job();
  size_t differences = 0;
  for (uint32_t i = 0; i < x.swathBufferSize && differences < 5; ++i) {
    if (x.pStaging[i] != y.pStaging[i]) {
      ++differences;
      ADD_FAILURE() << "head data byte " << i << " (column " << i / 1600 << ", byte " << i % 1600
                    << "): " << int(x.pStaging[i]) << " != " << int(y.pStaging[i]);
    }
  }
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(std::memcmp(x.pPassBuffer[p], y.pPassBuffer[p], a.PassBytes()), 0)
        << "pass buffer " << p;
  }
  // Plane 4 is left out because the reference keeps no dot count for it.
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(x.dotCount[p].load(), y.dotCount[p].load()) << "plane " << p;
}

// FeatherSetup runs on a job of its own. FeatherTableBit takes no job, so the table made here
// serves the jobs the tests create later, which do not call FeatherSetup themselves.
class SweepMatchesReference : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    PrintJob& job = table_.job();
    job.featherLevel = GetParam().featherLevel;
    FeatherSetup(job);
  }
  platform::VirtualClock clock_;
  platform::ScopedClock scoped_{clock_};
  HeadDataJob table_;
};

TEST_P(SweepMatchesReference, WholePass) {
  const SweepCase& c = GetParam();
  HeadGeometry g = c.geometry;
  g.featherRows = FeatherRowsFor(c.featherLevel);
  HeadDataJob fast(g);
  HeadDataJob slow(g);
  Configure(fast, c, 7);
  Configure(slow, c, 7);
  BuildPassPlanes(fast.job());
  BuildByReference(slow.job());
  ExpectSameResult(fast, slow);
  // The whole-pass build must leave colourIndex at the last plane, as a build plane by plane does.
  EXPECT_EQ(fast.job().colourIndex, 4);
}

TEST_P(SweepMatchesReference, PlaneByPlane) {
  const SweepCase& c = GetParam();
  HeadGeometry g = c.geometry;
  g.featherRows = FeatherRowsFor(c.featherLevel);
  HeadDataJob fast(g);
  HeadDataJob slow(g);
  Configure(fast, c, 11);
  Configure(slow, c, 11);
  PrintJob& job = fast.job();
  for (int p = 0; p < 5; ++p) {
    job.colourIndex = static_cast<uint8_t>(p);
    job.pRowOut = RowOf(job, p, job.passStartRow);
    job.pRowOutB =
        RowOf(job, p, int64_t{job.passStartRow} - job.layerDelayLines + job.headBVerticalOffset);
    BuildPlanePass(job);
  }
  BuildByReference(slow.job());
  ExpectSameResult(fast, slow);
}

TEST_P(SweepMatchesReference, PortableSweep) {
  const SweepCase& c = GetParam();
  HeadGeometry g = c.geometry;
  g.featherRows = FeatherRowsFor(c.featherLevel);
  HeadDataJob fast(g);
  HeadDataJob slow(g);
  Configure(fast, c, 5);
  Configure(slow, c, 5);
  PrintJob& job = fast.job();
  head_data::PlaneLayout layouts[5];
  size_t count = 0;
  for (uint8_t p = 0; p < 5; ++p) {
    job.colourIndex = p;
    const int64_t row = p == 4 && job.doubleHead ? int64_t{job.passStartRow} - job.layerDelayLines +
                                                       job.headBVerticalOffset
                                                 : job.passStartRow;
    // count moves on only when LayoutPlane accepts the plane, so the entry of a plane it turns
    // down is reused by the next one and the list has no gaps.
    if (head_data::LayoutPlane(job, p, RowOf(job, p, row), layouts[count])) ++count;
  }
  head_data::SweepGeneric(job, layouts, count, {true, true, job.featherRows > 0});
  BuildByReference(slow.job());
  ExpectSameResult(fast, slow);
}

// The pass stored straight into a target that holds old bytes, on one and on several threads and
// with the portable sweep: every byte the swath sends equals the reference built into a cleared
// staging buffer, and nothing past the given length is touched.
TEST_P(SweepMatchesReference, StoredIntoTarget) {
  const SweepCase& c = GetParam();
  HeadGeometry g = c.geometry;
  g.featherRows = FeatherRowsFor(c.featherLevel);
  struct Run {
    uint32_t threads;
    bool portable;
  };
  for (const Run run : {Run{1, false}, Run{3, false}, Run{2, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << run.threads << " threads" << (run.portable ? ", portable" : ""));
    SetPassThreads(run.threads);
    StartPassWorkers();
    HeadDataJob fast(g);
    HeadDataJob slow(g);
    Configure(fast, c, 13);
    Configure(slow, c, 13);
    PrintJob& job = fast.job();
    // Two columns short of the end, so that clearing must stop at the length it is given.
    const size_t bytes = job.swathBufferSize - 2 * 1600 - 320;
    // The old 0xA5 bytes expose any byte below the length that was neither stored nor cleared.
    std::vector<uint8_t> target(job.swathBufferSize, 0xA5);
    if (run.portable) {
      head_data::PlaneLayout layouts[5];
      size_t count = 0;
      for (uint8_t p = 0; p < 5; ++p) {
        job.colourIndex = p;
        const int64_t row =
            p == 4 && job.doubleHead
                ? int64_t{job.passStartRow} - job.layerDelayLines + job.headBVerticalOffset
                : job.passStartRow;
        if (head_data::LayoutPlane(job, p, RowOf(job, p, row), layouts[count])) ++count;
      }
      head_data::SweepGeneric(job, layouts, count,
                              {true, true, job.featherRows > 0, target.data(), true, bytes});
    } else {
      BuildPassPlanesInto(job, target.data(), bytes);
      EXPECT_EQ(job.colourIndex, 4);
    }
    BuildByReference(slow.job());
    // ExpectSameResult reads pStaging, so the target is copied there. Zeroing the tail makes the
    // comparison also demand that the reference has no drop past the given length.
    std::memcpy(job.pStaging, target.data(), bytes);
    std::memset(job.pStaging + bytes, 0, job.swathBufferSize - bytes);
    ExpectSameResult(fast, slow);
    EXPECT_EQ(target[bytes], 0xA5);
    EXPECT_EQ(target.back(), 0xA5);
  }
  SetPassThreads(0);
  StopPassWorkers();
}

INSTANTIATE_TEST_SUITE_P(
    HeadData, SweepMatchesReference,
    ::testing::Values(
        SweepCase{"Forward", {300, 600, 12, 0, 0}, 0, false, false, 0xFF, 0, 0, 0, 0.5},
        SweepCase{"Reverse", {300, 600, 30, 0, 0}, 0, true, false, 0xFF, 1, 399, 4, 0.5},
        SweepCase{"BarsForward", {300, 600, 30, 0, 2}, 0, false, false, 0xC1, 2, 798, 0, 0.3},
        SweepCase{"BarsReverse", {270, 600, 54, 0, 1}, 0, true, false, 0x3E, 3, 10, 7, 0.3},
        SweepCase{"Feather40", {300, 1200, 36, 0, 0}, 20, false, false, 0xFF, 5, 197, 0, 0.7},
        SweepCase{
            "Feather200Reverse", {360, 1200, 72, 0, 1}, 100, true, false, 0xFF, 6, 1000, 3, 0.9},
        SweepCase{"Feather355", {450, 2400, 36, 0, 0}, 255, false, true, 0x7F, 7, 300, 0, 0.5},
        SweepCase{
            "DoubleHeadReverse", {360, 1800, 108, 0, 1}, 60, true, true, 0x81, 9, 500, 11, 0.5},
        SweepCase{"Dense", {300, 600, 96, 0, 0}, 0, false, false, 0xFF, 0, 0, 0, 1.0},
        SweepCase{"Sparse", {300, 600, 96, 0, 0}, 30, true, false, 0xFF, 0, 0, 0, 0.01}),
    [](const ::testing::TestParamInfo<SweepCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmora::testing
