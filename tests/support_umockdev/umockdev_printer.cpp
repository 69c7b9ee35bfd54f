#include "umockdev_printer.h"

// <sys/ioctl.h> first: the usbdevfs header uses the _IO macros without including them in C++.
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

namespace velmora::testing {

namespace {

constexpr const char* kDevNode = "/dev/bus/usb/001/002";
constexpr uint8_t kOutEndpoint = 0x01;
constexpr uint8_t kInEndpoint = 0x82;

// Device, configuration, interface and the two bulk endpoint descriptors, as the kernel exposes
// them in the sysfs "descriptors" attribute.
std::string DescriptorHex(uint16_t vendorId, uint16_t productId) {
  const uint8_t bytes[] = {
      // device: USB 2.0, vendor class, 64-byte control packets, no strings, one configuration
      18, 1, 0x00, 0x02, 0xFF, 0x00, 0x00, 64, static_cast<uint8_t>(vendorId),
      static_cast<uint8_t>(vendorId >> 8), static_cast<uint8_t>(productId),
      static_cast<uint8_t>(productId >> 8), 0x00, 0x01, 0, 0, 0, 1,
      // configuration 1: 32 bytes in all, one interface, self-powered
      9, 2, 32, 0, 1, 1, 0, 0xC0, 50,
      // interface 0, alternate setting 0, two endpoints, vendor class
      9, 4, 0, 0, 2, 0xFF, 0x00, 0x00, 0,
      // bulk OUT 0x01 and bulk IN 0x82, 512-byte packets
      7, 5, kOutEndpoint, 2, 0x00, 0x02, 0, 7, 5, kInEndpoint, 2, 0x00, 0x02, 0};
  std::string hex;
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    hex += digits;
  }
  return hex;
}

}  // namespace

// One submitted URB until it is reaped.
struct Urb {
  UMockdevIoctlData* urb = nullptr;     // the client's struct usbdevfs_urb (own reference)
  UMockdevIoctlData* buffer = nullptr;  // its data buffer (own reference), may be null
  bool in = false;
  bool done = false;  // status and length are final
  int status = 0;
  int actualLength = 0;
};

struct UmockdevPrinter::State {
  UsbPeer& peer;
  std::atomic<bool>& holdReads;
  std::atomic<int>& unknownRequests;
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::deque<Urb> urbs;  // submitted, not yet reaped, in submission order

  State(UsbPeer& p, std::atomic<bool>& hold, std::atomic<int>& unknown)
      : peer(p), holdReads(hold), unknownRequests(unknown) {}

  ~State() {
    // No more calls into this object, then the testbed (and its handler thread) goes.
    if (handler != nullptr) g_signal_handlers_disconnect_by_data(handler, this);
    if (testbed != nullptr) g_object_unref(testbed);
    if (handler != nullptr) g_object_unref(handler);
    for (Urb& u : urbs) Release(u);
  }

  static void Release(Urb& u) {
    if (u.buffer != nullptr) g_object_unref(u.buffer);
    if (u.urb != nullptr) g_object_unref(u.urb);
    u.buffer = u.urb = nullptr;
  }

  void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    if (!peer.Present()) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return;
    }
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (urbData == nullptr) {
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    const bool out = urb->endpoint == kOutEndpoint;
    if (urb->type != USBDEVFS_URB_TYPE_BULK || (!out && urb->endpoint != kInEndpoint) ||
        urb->buffer_length < 0) {
      g_object_unref(urbData);
      umockdev_ioctl_client_complete(client, -1, EINVAL);
      return;
    }
    Urb entry;
    entry.urb = urbData;
    entry.in = !out;
    if (urb->buffer_length > 0) {
      entry.buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                 static_cast<gsize>(urb->buffer_length), nullptr);
      if (entry.buffer == nullptr) {
        Release(entry);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
      }
    }
    if (out) {
      std::span<const uint8_t> data;
      if (entry.buffer != nullptr)
        data =
            std::span<const uint8_t>(entry.buffer->data, static_cast<size_t>(urb->buffer_length));
      const bool accepted = peer.BulkWrite(kPipeBulkOut, data);
      entry.done = true;
      entry.status = accepted ? 0 : -EPROTO;
      entry.actualLength = accepted ? urb->buffer_length : 0;
    }
    urbs.push_back(entry);
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  // Gives a held IN URB its answer from the peer.
  void Answer(Urb& u) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
    const size_t capacity = static_cast<size_t>(urb->buffer_length);
    std::optional<std::vector<uint8_t>> reply =
        peer.Present() ? peer.BulkRead(kPipeBulkIn, capacity) : std::nullopt;
    u.done = true;
    if (!reply) {
      u.status = peer.Present() ? -EPROTO : -ENODEV;
    } else if (reply->size() > capacity) {
      u.status = -EOVERFLOW;
    } else {
      if (!reply->empty()) std::memcpy(u.buffer->data, reply->data(), reply->size());
      u.status = 0;
      u.actualLength = static_cast<int>(reply->size());
    }
  }

  void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    for (auto it = urbs.begin(); it != urbs.end(); ++it) {
      if (!it->done) {
        if (holdReads.load()) continue;
        Answer(*it);
      }
      auto* urb = reinterpret_cast<usbdevfs_urb*>(it->urb->data);
      urb->status = it->status;
      urb->actual_length = it->actualLength;
      UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
      if (pointer == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
      }
      umockdev_ioctl_data_set_ptr(pointer, 0, it->urb);
      umockdev_ioctl_client_complete(client, 0, 0);
      g_object_unref(pointer);
      Release(*it);
      urbs.erase(it);
      return;
    }
    umockdev_ioctl_client_complete(client, -1, EAGAIN);
  }

  // Cancels a URB that has no answer yet; it comes back with -ENOENT at the next reap.
  void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    gulong address = 0;
    std::memcpy(&address, arg->data, std::min(sizeof address, static_cast<size_t>(arg->data_len)));
    for (Urb& u : urbs) {
      if (u.urb->client_addr != address) continue;
      if (u.done) break;  // already finished: the client reaps it as it is
      u.done = true;
      u.status = -ENOENT;
      u.actualLength = 0;
      umockdev_ioctl_client_complete(client, 0, 0);
      return;
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
  }

  gboolean Handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
        if (caps == nullptr) {
          umockdev_ioctl_client_complete(client, -1, EFAULT);
          return TRUE;
        }
        // With scatter-gather libusb submits a whole bulk transfer as one URB (as on current
        // kernels), so the peer sees each transfer in one piece.
        const uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                               USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER |
                               USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(caps->data, &value, sizeof value);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(caps);
        return TRUE;
      }
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_DISCONNECT_CLAIM:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_RESETEP:
      case USBDEVFS_RESET:
      case USBDEVFS_IOCTL:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      case USBDEVFS_GETDRIVER:
        umockdev_ioctl_client_complete(client, -1, ENODATA);  // no kernel driver bound
        return TRUE;
      case USBDEVFS_SUBMITURB:
        Submit(client, arg);
        return TRUE;
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY:
        Reap(client, arg);
        return TRUE;
      case USBDEVFS_DISCARDURB:
        Discard(client, arg);
        return TRUE;
      default:
        unknownRequests.fetch_add(1);
        return FALSE;
    }
  }

  static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<State*>(self)->Handle(client);
  }
};

UmockdevPrinter::UmockdevPrinter(UsbPeer& peer)
    : state_(std::make_unique<State>(peer, holdReads_, unknownRequests_)) {
  state_->testbed = umockdev_testbed_new();
  if (state_->testbed == nullptr) {
    error_ = "umockdev testbed not created";
    return;
  }
  state_->handler = umockdev_ioctl_base_new();
  g_signal_connect_after(state_->handler, "handle-ioctl", G_CALLBACK(&State::OnIoctl),
                         state_.get());
  GError* error = nullptr;
  // The handler goes first, so that the device answers as soon as it appears.
  if (!umockdev_testbed_attach_ioctl(state_->testbed, kDevNode, state_->handler, &error)) {
    error_ = error != nullptr ? error->message : "attach_ioctl failed";
    g_clear_error(&error);
    return;
  }
  const std::string description = std::string("P: /devices/usb1/") + kLocation +
                                  "\n"
                                  "N: bus/usb/001/002\n"
                                  "E: SUBSYSTEM=usb\n"
                                  "E: DEVNAME=/dev/bus/usb/001/002\n"
                                  "E: DEVTYPE=usb_device\n"
                                  "E: BUSNUM=001\n"
                                  "E: DEVNUM=002\n"
                                  "A: busnum=1\\n\n"
                                  "A: devnum=2\\n\n"
                                  "A: bConfigurationValue=1\\n\n"
                                  "A: speed=480\\n\n"
                                  "H: descriptors=" +
                                  DescriptorHex(peer.VendorId(), peer.ProductId()) + "\n";
  if (!umockdev_testbed_add_from_string(state_->testbed, description.c_str(), &error)) {
    error_ = error != nullptr ? error->message : "add_from_string failed";
    g_clear_error(&error);
    return;
  }
  ready_ = true;
}

UmockdevPrinter::~UmockdevPrinter() = default;

}  // namespace velmora::testing
