/*
 * Decides which backend reaches the printer and keeps that choice for the whole process. A backend
 * installed with SetUsbBackend wins. Otherwise the set address, then VELMORA_DEVICE, then "usb" is
 * turned into a libusb or socket backend on first use, which is kept while the address stays the
 * same. The choice lives in one state behind a mutex, while the path helpers at the end are
 * stateless text functions.
 */
#include "link/usb_device.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "link/socket_device.h"
#include "link/usb_backend_libusb.h"

namespace velmora {

namespace {

struct BackendState {
  std::mutex mutex;
  bool addressSet = false;
  std::string address;
  std::unique_ptr<UsbBackend> made;  // made from `madeFor`
  std::string madeFor;
  UsbBackend* installed = nullptr;
};

BackendState& State() {
  static BackendState state;
  return state;
}

// The caller holds state.mutex. An empty VELMORA_DEVICE counts as unset.
std::string AddressLocked(BackendState& state) {
  if (state.addressSet) return state.address;
  const char* env = std::getenv("VELMORA_DEVICE");
  if (env != nullptr && env[0] != '\0') return env;
  return "usb";
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::unique_ptr<UsbBackend> MakeUsbBackend(std::string_view device, std::string* why) {
  if (device.empty() || device == "usb") return std::make_unique<LibusbBackend>();
  std::string reason;
  if (auto address = ParseSimAddress(device, &reason))
    return std::make_unique<SocketBackend>(*address);
  if (why != nullptr) *why = reason;
  return nullptr;
}

bool ValidDeviceAddress(std::string_view address, std::string* why) {
  if (address.empty() || address == "usb") return true;
  return ParseSimAddress(address, why).has_value();
}

std::string DeviceAddress() {
  BackendState& state = State();
  std::lock_guard lock(state.mutex);
  return AddressLocked(state);
}

void SetDeviceAddress(std::string_view address) {
  BackendState& state = State();
  std::lock_guard lock(state.mutex);
  state.addressSet = !address.empty();
  state.address = std::string(address);
  // Pointers handed out earlier by ActiveUsbBackend to this backend dangle from here on; an
  // installed backend is left alone.
  state.made.reset();
  state.madeFor.clear();
}

UsbBackend* ActiveUsbBackend(std::string* why) {
  BackendState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.installed != nullptr) return state.installed;
  std::string address = AddressLocked(state);
  // A failed make leaves `made` null, so the next call tries again and fills `why` again.
  // Comparing the address also catches a changed VELMORA_DEVICE.
  if (state.made == nullptr || state.madeFor != address) {
    state.made = MakeUsbBackend(address, why);
    state.madeFor = address;
  }
  return state.made.get();
}

void SetUsbBackend(UsbBackend* backend) {
  BackendState& state = State();
  std::lock_guard lock(state.mutex);
  state.installed = backend;
}

std::string UsbInterfacePath(uint16_t vendorId, uint16_t productId, std::string_view location) {
  char ids[32];
  // Ids 0x1201 and 0x4852 give "vid_1201&pid_4852", 17 characters, so `ids` has room to spare.
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
  std::string path = "\\\\?\\usb#";
  path += ids;
  path += '#';
  path += location;
  path += '#';
  path += kUsbDeviceInterfaceGuid;
  return path;
}

bool InterfacePathMatches(std::string_view path, std::string_view vidText,
                          std::string_view pidText) {
  // An empty id text would match every device and open whatever comes first.
  if (vidText.empty() || pidText.empty()) return false;
  const std::string upperPath = Upper(path);
  return upperPath.find(Upper(vidText)) != std::string::npos &&
         upperPath.find(Upper(pidText)) != std::string::npos;
}

}  // namespace velmora
