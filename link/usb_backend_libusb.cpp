/*
 * Reaches USB devices through libusb: lists a path per attached device and opens the device behind
 * a path as a pair of bulk pipes. Listing and opening start libusb on first use and build paths
 * alike, from the ids and the port location, so a listed path finds its device again while it
 * stays in the same port. Opening claims the first interface with bulk endpoints in both
 * directions. The backend and its opened devices share one libusb context, which ends with the
 * last of them.
 */
#include "link/usb_backend_libusb.h"

#include <libusb.h>

#include <cerrno>
#include <climits>
#include <string>

namespace velmora {

// Ends libusb when the last shared owner goes. The null check matters because libusb_exit(nullptr)
// would act on libusb's default context.
struct LibusbContext {
  libusb_context* context = nullptr;
  ~LibusbContext() {
    if (context != nullptr) libusb_exit(context);
  }
};

namespace {

// Translates a libusb error to the errno value the transfers return; codes without a case,
// LIBUSB_ERROR_IO among them, become EIO.
int ErrnoOf(int libusbError) {
  switch (libusbError) {
    case LIBUSB_ERROR_TIMEOUT:
      return ETIMEDOUT;
    case LIBUSB_ERROR_NO_DEVICE:
      return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
      return ENOENT;
    case LIBUSB_ERROR_PIPE:
      return EPIPE;
    case LIBUSB_ERROR_OVERFLOW:
      return EOVERFLOW;
    case LIBUSB_ERROR_ACCESS:
      return EACCES;
    case LIBUSB_ERROR_BUSY:
      return EBUSY;
    case LIBUSB_ERROR_INTERRUPTED:
      return EINTR;
    case LIBUSB_ERROR_NO_MEM:
      return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return ENOSYS;
    case LIBUSB_ERROR_INVALID_PARAM:
      return EINVAL;
    default:
      return EIO;
  }
}

// Bus 1 with ports 2 and 4 gives "1-2.4"; a root hub, which has no port numbers, or a failed query
// gives "1-0". Eight entries suffice, as USB allows at most seven tiers.
std::string LocationOf(libusb_device* device) {
  uint8_t ports[8];
  int count = libusb_get_port_numbers(device, ports, sizeof ports);
  std::string location = std::to_string(libusb_get_bus_number(device)) + "-";
  if (count <= 0) return location + "0";
  for (int i = 0; i < count; ++i) {
    if (i > 0) location += '.';
    location += std::to_string(ports[i]);
  }
  return location;
}

// Empty when the descriptor cannot be read; the listing leaves such devices out.
std::string PathOf(libusb_device* device) {
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return {};
  return UsbInterfacePath(descriptor.idVendor, descriptor.idProduct, LocationOf(device));
}

// Interface 0 is valid, so -1 marks "none found". Endpoint address 0 is the control endpoint, so 0
// can mean "not seen".
struct BulkInterface {
  int number = -1;
  uint8_t outEndpoint = 0;
  uint8_t inEndpoint = 0;
};

// The first interface (alternate setting 0) with both a bulk OUT and a bulk IN endpoint.
BulkInterface FindBulkInterface(libusb_device* device) {
  BulkInterface found;
  libusb_config_descriptor* config = nullptr;
  // An unconfigured device has no active descriptor and ends here with number -1.
  if (libusb_get_active_config_descriptor(device, &config) != 0 || config == nullptr) return found;
  for (int i = 0; i < config->bNumInterfaces && found.number < 0; ++i) {
    const libusb_interface& interface = config->interface[i];
    if (interface.num_altsetting < 1) continue;
    const libusb_interface_descriptor& setting = interface.altsetting[0];
    uint8_t out = 0;
    uint8_t in = 0;
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
      if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
        continue;
      bool isIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
      if (isIn && in == 0) in = endpoint.bEndpointAddress;
      if (!isIn && out == 0) out = endpoint.bEndpointAddress;
    }
    // Both endpoints must come from the same interface, as out and in restart at 0 for each one.
    // Setting the number ends the outer loop.
    if (out != 0 && in != 0) found = {setting.bInterfaceNumber, out, in};
  }
  libusb_free_config_descriptor(config);
  return found;
}

// Owns the open handle and the claim on its interface. The destructor body runs before context_ is
// released, so the handle is closed while libusb is still up.
class LibusbDevice final : public UsbDevice {
 public:
  LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle,
               BulkInterface interface, unsigned timeoutMs)
      : context_(std::move(context)),
        handle_(handle),
        interface_(interface),
        timeoutMs_(timeoutMs) {}

  ~LibusbDevice() override {
    libusb_release_interface(handle_, interface_.number);
    libusb_close(handle_);
  }

  int BulkWrite(uint32_t pipe, const uint8_t* data, size_t length) override {
    if (pipe != kPipeBulkOut || length > INT_MAX || (data == nullptr && length > 0)) return EINVAL;
    int transferred = 0;
    // libusb uses one function for both directions, hence the const_cast; an OUT transfer only
    // reads the buffer.
    int r = libusb_bulk_transfer(handle_, interface_.outEndpoint, const_cast<uint8_t*>(data),
                                 static_cast<int>(length), &transferred, timeoutMs_);
    if (r != 0) return ErrnoOf(r);
    // A short write without a libusb error counts as EIO.
    return static_cast<size_t>(transferred) == length ? 0 : EIO;
  }

  // A short read is a success with its length in received. On failure received stays 0, even if
  // some bytes arrived before a timeout.
  int BulkRead(uint32_t pipe, uint8_t* buffer, size_t capacity, size_t& received) override {
    received = 0;
    if (pipe != kPipeBulkIn || capacity > INT_MAX || (buffer == nullptr && capacity > 0))
      return EINVAL;
    int transferred = 0;
    int r = libusb_bulk_transfer(handle_, interface_.inEndpoint, buffer, static_cast<int>(capacity),
                                 &transferred, timeoutMs_);
    if (r != 0) return ErrnoOf(r);
    if (transferred < 0 || static_cast<size_t>(transferred) > capacity) return EOVERFLOW;
    received = static_cast<size_t>(transferred);
    return 0;
  }

 private:
  std::shared_ptr<LibusbContext> context_;  // keeps libusb alive while the device is open
  libusb_device_handle* handle_;
  BulkInterface interface_;
  unsigned timeoutMs_;
};

}  // namespace

LibusbBackend::LibusbBackend(unsigned timeoutMs) : timeoutMs_(timeoutMs) {}

LibusbBackend::~LibusbBackend() = default;

bool LibusbBackend::Start() {
  if (context_ != nullptr) return true;
  auto context = std::make_shared<LibusbContext>();
  // context_ is set only after success, so a later call tries again after a failure.
  if (libusb_init(&context->context) != 0) {
    context->context = nullptr;
    return false;
  }
  context_ = std::move(context);
  return true;
}

// False means libusb failed; true with an empty list means no readable device was found.
bool LibusbBackend::ListInterfacePaths(std::vector<std::string>& paths) {
  paths.clear();
  if (!Start()) return false;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(context_->context, &list);
  if (count < 0) return false;
  for (ssize_t i = 0; i < count; ++i) {
    std::string path = PathOf(list[i]);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  libusb_free_device_list(list, 1);
  return true;
}

std::unique_ptr<UsbDevice> LibusbBackend::Open(const std::string& path) {
  if (!Start()) return nullptr;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(context_->context, &list);
  if (count < 0) return nullptr;
  std::unique_ptr<UsbDevice> opened;
  for (ssize_t i = 0; i < count && opened == nullptr; ++i) {
    if (PathOf(list[i]) != path) continue;
    BulkInterface interface = FindBulkInterface(list[i]);
    if (interface.number < 0) continue;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(list[i], &handle) != 0) continue;
    // Where detaching is not supported, the claim below fails if a kernel driver holds the
    // interface.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // No LibusbDevice owns the handle yet, so it is closed by hand.
    if (libusb_claim_interface(handle, interface.number) != 0) {
      libusb_close(handle);
      continue;
    }
    opened = std::make_unique<LibusbDevice>(context_, handle, interface, timeoutMs_);
  }
  // Drops the list's device references; an open handle holds its own.
  libusb_free_device_list(list, 1);
  return opened;
}

}  // namespace velmora
