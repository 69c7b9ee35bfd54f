// The host through real libusb against an emulated USB device whose answers come from the virtual
// printer: reading the parameter block, saving changes by difference, and a small print job.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "e2e/printer_fixture.h"
#include "link/command_packet.h"
#include "link/usb_backend_libusb.h"
#include "link/usb_transport.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "umockdev_printer.h"

namespace velmora::e2e {
namespace {

// Puts real libusb between the host and the virtual printer for the length of a test. SetUp builds
// the chain from the device upward and TearDown takes it apart from the top down, so each layer
// outlives the one that uses it. Parameter reads and saves go through channel_, which shares the
// fixture's job().
class LibusbPrinting : public VirtualPrinterFixture {
 protected:
  void SetUp() override {
    // The emulated device first: libusb must start inside the testbed.
    emulated_ = std::make_unique<velmora::testing::UmockdevPrinter>(printer_);
    // A failure here leaves libusb_ and installed_ null. TearDown still runs after it, and
    // resetting a null unique_ptr does nothing.
    ASSERT_TRUE(emulated_->Ready()) << emulated_->Error();
    libusb_ = std::make_unique<LibusbBackend>();
    installed_ = std::make_unique<ScopedUsbBackend>(*libusb_);
  }
  void TearDown() override {
    ClosePrinterDevice(job());  // before libusb goes
    if (emulated_ != nullptr) {
      EXPECT_EQ(emulated_->UnknownRequests(), 0);
    }
    // The backend is uninstalled while the LibusbBackend it refers to is still alive, and libusb
    // ends while the emulated device still exists.
    installed_.reset();
    libusb_.reset();
    emulated_.reset();
  }

  std::unique_ptr<velmora::testing::UmockdevPrinter> emulated_;
  std::unique_ptr<LibusbBackend> libusb_;
  std::unique_ptr<ScopedUsbBackend> installed_;
  UsbParamChannel channel_{job()};
  ScopedParamChannel scopedChannel_{channel_};
};

// Returns a vector so that EXPECT_EQ compares the contents; two raw arrays would be compared by
// address.
std::vector<uint8_t> BytesOf(const PrinterParameters& block) {
  uint8_t raw[kParameterBlockBytes];
  CopyParametersOut(block, raw);
  return {raw, raw + kParameterBlockBytes};
}

TEST_F(LibusbPrinting, ReadsTheParameterBlock) {
  PrinterParameters block{};
  ASSERT_TRUE(ReadParameters(block, job()));
  const auto printer = printer_.Parameters();
  EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(printer.begin(), printer.end()));
  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
}

TEST_F(LibusbPrinting, SavesChangedBytesAndReadsThemBack) {
  PrinterParameters block{};
  ASSERT_TRUE(ReadParameters(block, job()));
  uint8_t snapshot[kParameterBlockBytes];
  CopyParametersOut(block, snapshot);
  // Three bytes far apart change; everything else stays.
  uint8_t edited[kParameterBlockBytes];
  std::copy(snapshot, snapshot + kParameterBlockBytes, edited);
  // Each of the three edits changes its byte whatever it held: the additions wrap, so 250 + 7 is
  // stored as 1, and XOR with a nonzero value never gives the old byte back. The count of 3 below
  // depends on this.
  edited[20] = static_cast<uint8_t>(edited[20] + 7);
  edited[109] = static_cast<uint8_t>(edited[109] ^ 0x5A);
  edited[214] = static_cast<uint8_t>(edited[214] + 1);
  LoadParametersKeepIdentity(block, edited);

  uint32_t changed = 0;
  ASSERT_EQ(SaveParametersByDifference(block, snapshot, changed, job()), kSaveDone);
  EXPECT_EQ(changed, 3u);
  EXPECT_EQ(printer_.Commits(), 1u);
  EXPECT_TRUE(printer_.StagedWrites().empty()) << "the commit took every staged byte";
  const auto stored = printer_.Parameters();
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()),
            std::vector<uint8_t>(edited, edited + kParameterBlockBytes));

  // A second block, zeroed first, is filled from the printer, so the comparison does not rest on
  // the copy the host already held.
  PrinterParameters again{};
  ASSERT_TRUE(ReadParameters(again, job()));
  EXPECT_EQ(BytesOf(again), std::vector<uint8_t>(edited, edited + kParameterBlockBytes));
  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
}

TEST_F(LibusbPrinting, PrintsASmallJob) {
  const std::string path = MakeFile(RipKind::Wasatch, 360, 600);
  ExpectCleanJob(PrintFile(path, RipKind::Wasatch));
  EXPECT_EQ(ui_.MessageCount(), 0u);
  EXPECT_TRUE(printer_.Violations().empty()) << Describe(printer_.Violations());
}

}  // namespace
}  // namespace velmora::e2e
