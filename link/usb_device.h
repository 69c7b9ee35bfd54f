// The device layer under the USB transport: how the printer's interfaces are listed and how an
// open interface moves bulk data.
//
// A backend lists the interface paths of the USB devices that are present and opens one of them.
// An open device offers the two pipes the printer uses: pipe 0 (bulk OUT, host to printer) and
// pipe 2 (bulk IN, printer to host). Three backends exist:
//   "usb"                    libusb-1.0, the real printer (default)
//   "sim:unix:PATH"          the virtual printer over a Unix stream socket (docs/sim-protocol.md)
//   "sim:tcp:127.0.0.1:PORT" the same over TCP; only loopback addresses are accepted
// and an in-process backend (link/inprocess_device.h) that a test or the virtual printer installs
// with SetUsbBackend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Pipe numbers of the printer's interface.
constexpr uint32_t kPipeBulkOut = 0;
constexpr uint32_t kPipeBulkIn = 2;

// One bulk read from the printer is one 128-byte packet.
constexpr size_t kUsbPacketBytes = 128;

// Time-out of one bulk transfer of the libusb and socket backends. A printer that is busy with a
// carriage pass, a paper feed or a head cleaning answers within a few seconds; a transfer that
// takes longer than this counts as failed (the link then reconnects).
constexpr unsigned kUsbTransferTimeoutMs = 15000;

// Class GUID of USB device interfaces, the last element of every interface path.
inline constexpr std::string_view kUsbDeviceInterfaceGuid =
    "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// An open printer interface. Not thread-safe: one thread uses a device at a time.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;  // closes the device

  // Writes all `length` bytes on `pipe` as one bulk transfer. Returns 0 when every byte was
  // accepted, otherwise a non-zero error code (an errno value, or the failure status a peer
  // reported) for the log.
  virtual int BulkWrite(uint32_t pipe, const uint8_t* data, size_t length) = 0;

  // Reads one bulk transfer of at most `capacity` bytes on `pipe` into `buffer` and stores the
  // byte count in `received`. Returns 0 on success, otherwise a non-zero error code; `received`
  // is 0 then. A device that offers more than `capacity` bytes is a failed transfer.
  virtual int BulkRead(uint32_t pipe, uint8_t* buffer, size_t capacity, size_t& received) = 0;
};

// A way to reach USB devices. Which threads may call it: any, one at a time.
class UsbBackend {
 public:
  virtual ~UsbBackend() = default;

  // Fills `paths` with the interface paths of the present devices. False when the devices
  // cannot be listed at all (no USB subsystem, a broken socket path); `paths` is empty then.
  virtual bool ListInterfacePaths(std::vector<std::string>& paths) = 0;

  // Opens the interface at `path` for exclusive use; nullptr when it cannot be opened (gone,
  // busy, no permission).
  virtual std::unique_ptr<UsbDevice> Open(const std::string& path) = 0;
};

// Makes the backend a device address names ("" and "usb" mean libusb). Returns nullptr and a reason
// in `why` (when given) for an address that names no backend, such as a non-loopback address.
std::unique_ptr<UsbBackend> MakeUsbBackend(std::string_view address, std::string* why = nullptr);

// True when `address` names a backend; front ends check a --device option with it.
bool ValidDeviceAddress(std::string_view address, std::string* why = nullptr);

// The device address in use: the one set by SetDeviceAddress, else the VELMORA_DEVICE environment
// variable, else "usb". Any thread.
std::string DeviceAddress();

// Sets the device address (front ends pass their --device option; an empty text returns to
// VELMORA_DEVICE or "usb") and drops the backend made from the previous address. Call while no
// device is open.
void SetDeviceAddress(std::string_view address);

// The backend in use: the installed one, else one made from DeviceAddress() on first use (kept
// until the address changes). nullptr when the address names no backend; the reason goes to `why`.
// Any thread, one at a time (the transport's callers never overlap).
UsbBackend* ActiveUsbBackend(std::string* why = nullptr);

// Installs a backend that takes precedence over the device address (nullptr removes it). The caller
// keeps ownership and keeps it alive while installed. Call while no device is open.
void SetUsbBackend(UsbBackend* backend);

// Installs a backend for the lifetime of a scope (tests, the virtual printer).
class ScopedUsbBackend {
 public:
  explicit ScopedUsbBackend(UsbBackend& backend) { SetUsbBackend(&backend); }
  ~ScopedUsbBackend() { SetUsbBackend(nullptr); }
  ScopedUsbBackend(const ScopedUsbBackend&) = delete;
  ScopedUsbBackend& operator=(const ScopedUsbBackend&) = delete;
};

// The interface path of a USB device as the enumeration presents it:
// \\?\usb#vid_VVVV&pid_PPPP#LOCATION#{a5dcbf10-6530-11d2-901f-00c04fb951ed}, ids in lower-case
// hex.
std::string UsbInterfacePath(uint16_t vendorId, uint16_t productId, std::string_view location);

// True when `path`, upper-cased, contains both `vidText` and `pidText`, upper-cased (anywhere, in
// either order). This is how the printer is picked among the present devices.
bool InterfacePathMatches(std::string_view path, std::string_view vidText,
                          std::string_view pidText);

}  // namespace velmora
