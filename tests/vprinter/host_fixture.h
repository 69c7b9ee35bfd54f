// The program's own link code talking to the virtual printer through the in-process backend: a
// temporary home with an open job log, a virtual clock, a scripted user interface and a fresh
// job record.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "link/command_packet.h"
#include "link/inprocess_device.h"
#include "link/log.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "platform/clock.h"
#include "ui/scripted_ui.h"
#include "vprinter/virtual_printer.h"

namespace velmora::vprinter::test {

class ScopedHome {
 public:
  ScopedHome() {
    std::string path =
        (std::filesystem::temp_directory_path() / "velmora-vprinter-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = path;
    if (const char* old = std::getenv("VELMORA_HOME")) old_ = old;
    setenv("VELMORA_HOME", path_.c_str(), 1);
  }
  ~ScopedHome() {
    if (old_) {
      setenv("VELMORA_HOME", old_->c_str(), 1);
    } else {
      unsetenv("VELMORA_HOME");
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> old_;
};

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(VirtualPrinterConfig config = {})
      : clock_(20),
        scopedClock_(clock_),
        printer_(std::make_unique<VirtualPrinter>(std::move(config))),
        backend_(*printer_),
        scopedBackend_(backend_),
        channel_(),
        scopedChannel_(channel_),
        job_(std::make_unique<PrintJob>()) {
    ClearJob(*job_);
    std::memset(GetPrinterParameters()->raw, 0, kParameterBlockBytes);
  }

  void SetUp() override {
    ASSERT_EQ(OpenJobLog(*job_), 0);
    SetUsbIds(*job_);
  }

  ~HostFixture() override { ClosePrinterDevice(*job_); }

  ScopedHome home_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  ui::ScriptedUi ui_;
  std::unique_ptr<VirtualPrinter> printer_;
  InProcessBackend backend_;
  ScopedUsbBackend scopedBackend_;
  UsbParamChannel channel_;
  ScopedParamChannel scopedChannel_;
  std::unique_ptr<PrintJob> job_;
};

}  // namespace velmora::vprinter::test
