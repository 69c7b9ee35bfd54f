// An emulated USB printer for tests that drive the libusb backend through the real libusb code.
//
// umockdev builds a sandbox sysfs and /dev with one USB device (the peer's vendor and product id,
// bus 1, port path "1-3", one interface with a bulk OUT endpoint 0x01 and a bulk IN endpoint 0x82)
// and answers libusb's usbdevfs ioctls: a bulk OUT transfer goes to UsbPeer::BulkWrite on pipe 0,
// a bulk IN transfer is answered by UsbPeer::BulkRead on pipe 2.
//
// Use: create the UmockdevPrinter first, then the LibusbBackend (libusb must start inside the
// testbed). A test program that uses this links velmora_umockdev_harness, which also links
// umockdev's preload library into the program, so it runs without umockdev-wrapper.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "link/inprocess_device.h"

namespace velmora::testing {

class UmockdevPrinter {
 public:
  // The peer is called on umockdev's handler thread; it must answer without blocking and outlive
  // this object.
  explicit UmockdevPrinter(UsbPeer& peer);
  ~UmockdevPrinter();
  UmockdevPrinter(const UmockdevPrinter&) = delete;
  UmockdevPrinter& operator=(const UmockdevPrinter&) = delete;

  // False when the testbed could not be set up (the reason is in Error()).
  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }

  // The location part of the device's interface path.
  static constexpr const char* kLocation = "1-3";

  // While set, bulk IN transfers are held without an answer (a printer that does not reply), so
  // libusb's time-out and cancel path runs; clearing it lets the next reap fetch the answer.
  void HoldReads(bool hold) { holdReads_.store(hold); }

  // usbdevfs requests the emulation did not know (0 in a healthy run).
  int UnknownRequests() const { return unknownRequests_.load(); }

  struct State;  // handler state, lives on umockdev's thread

 private:
  bool ready_ = false;
  std::string error_;
  std::atomic<bool> holdReads_{false};
  std::atomic<int> unknownRequests_{0};
  std::unique_ptr<State> state_;
};

}  // namespace velmora::testing
