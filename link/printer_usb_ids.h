// The printer's USB identity: the one place that names it.
#pragma once

#include <cstdint>

namespace velmora {

inline constexpr uint16_t kPrinterVendorId = 0x1201;
inline constexpr uint16_t kPrinterProductId = 0x4852;
// The ids as they stand in an interface path (link/usb_device.h) and in the job record.
inline constexpr char kPrinterVendorText[] = "vid_1201";
inline constexpr char kPrinterProductText[] = "pid_4852";

}  // namespace velmora
