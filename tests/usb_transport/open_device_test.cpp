/*
 * Checks how a printer is found and opened, from the device address through the choice of backend
 * to the match of an interface path against the job's id texts. The open tests install a backend
 * with scripted paths, then read back which paths were tried and which devices were destroyed. The
 * address tests work on settings shared by the whole process, the option and an environment
 * variable, so they must reset them before they end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/socket_device.h"
#include "transport_fixture.h"

namespace velmora::testing {
namespace {

// A backend with a fixed list of paths; only the paths in `openable` open.
class ListedBackend final : public UsbBackend {
 public:
  bool listable = true;
  std::vector<std::string> paths;
  std::set<std::string> openable;
  std::vector<std::string> openTried;
  // Shared with the devices handed out, so a test can still read `destroyed` after the device
  // itself is gone.
  std::vector<std::shared_ptr<ScriptedDevice::State>> opened;

  bool ListInterfacePaths(std::vector<std::string>& out) override {
    out = listable ? paths : std::vector<std::string>{};
    return listable;
  }
  std::unique_ptr<UsbDevice> Open(const std::string& path) override {
    // Noted before the check, so refused paths are recorded as well.
    openTried.push_back(path);
    if (!openable.contains(path)) return nullptr;
    opened.push_back(std::make_shared<ScriptedDevice::State>());
    return std::make_unique<ScriptedDevice>(opened.back());
  }
};

const std::string kGuid = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// Built from kGuid during start-up, so kGuid must stay defined above it.
const std::string kPrinter = "\\\\?\\usb#vid_1201&pid_4852#1-3" + kGuid;

class OpenPrinterDeviceTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    SetUsbIds(*job_);
  }
  ListedBackend backend_;
  // Refers to backend_, which must therefore be declared first so that it is built earlier and
  // destroyed later.
  ScopedUsbBackend installed_{backend_};
};

TEST_F(OpenPrinterDeviceTest, SetUsbIdsWritesTheIdTexts) {
  EXPECT_STREQ(job_->usbPid, "pid_4852");
  EXPECT_STREQ(job_->usbVid, "vid_1201");
}

// Both id texts must occur in the path. Letter case, their order and whatever follows them play no
// part.
TEST(InterfacePathMatchesTest, NeedsBothIdsInAnyCaseAndOrder) {
  struct Case {
    std::string path;
    bool match;
  } cases[] = {
      {kPrinter, true},
      {"\\\\?\\USB#VID_1201&PID_4852#5-1.2" + kGuid, true},
      {"\\\\?\\usb#Vid_1201&Pid_4852#x", true},
      {"\\\\?\\usb#pid_4852&vid_1201#x", true},
      {"\\\\?\\usb#vid_1201&pid_4853#1-3" + kGuid, false},
      {"\\\\?\\usb#vid_1202&pid_4852#1-3" + kGuid, false},
      {"\\\\?\\usb#vid_1201#1-3" + kGuid, false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InterfacePathMatches(c.path, "vid_1201", "pid_4852"), c.match) << c.path;
  EXPECT_TRUE(InterfacePathMatches(kPrinter, "VID_1201", "PID_4852"));
  // An empty id text makes the match fail even though the other id is in the path.
  EXPECT_FALSE(InterfacePathMatches(kPrinter, "", "pid_4852"));
  EXPECT_FALSE(InterfacePathMatches(kPrinter, "vid_1201", ""));
}

TEST(InterfacePathTest, HasTheEnumerationForm) {
  EXPECT_EQ(UsbInterfacePath(0x1201, 0x4852, "1-3"), kPrinter);
  // Ids are written as four lower-case hex digits with leading zeros: 0xABCD gives abcd and 0x0001
  // gives 0001.
  EXPECT_EQ(UsbInterfacePath(0xABCD, 0x0001, "2-1.4"),
            "\\\\?\\usb#vid_abcd&pid_0001#2-1.4" + kGuid);
}

TEST_F(OpenPrinterDeviceTest, OpensTheFirstMatchingPathThatOpens) {
  const std::string otherProduct = "\\\\?\\usb#vid_1201&pid_1111#1-1" + kGuid;
  const std::string deadPrinter = "\\\\?\\usb#vid_1201&pid_4852#1-2" + kGuid;
  const std::string upperPrinter = "\\\\?\\USB#VID_1201&PID_4852#1-4" + kGuid;
  // The first two paths do not match and must not even be tried. deadPrinter matches but refuses
  // to open, upperPrinter opens, and kPrinter is never reached.
  backend_.paths = {"\\\\?\\usb#vid_046d&pid_c52b#1-5" + kGuid, otherProduct, deadPrinter,
                    upperPrinter, kPrinter};
  // otherProduct would open if asked, so only the id check can keep it out of openTried.
  backend_.openable = {otherProduct, upperPrinter, kPrinter};

  ASSERT_TRUE(OpenPrinterDevice(*job_));

  EXPECT_EQ(backend_.openTried, (std::vector<std::string>{deadPrinter, upperPrinter}));
  ASSERT_NE(job_->hDevice.load(), nullptr);
  EXPECT_EQ(job_->hDevice.load()->logJob, job_.get());
  EXPECT_EQ(LogText().find("打印机设备未连接"), std::string::npos);
}

TEST_F(OpenPrinterDeviceTest, OpeningClosesTheDeviceOpenBefore) {
  backend_.paths = {kPrinter};
  backend_.openable = {kPrinter};
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  // The second open must release the first device, or the job would lose its only handle to it.
  ASSERT_TRUE(OpenPrinterDevice(*job_));
  ASSERT_EQ(backend_.opened.size(), 2u);
  EXPECT_TRUE(backend_.opened[0]->destroyed);
  EXPECT_FALSE(backend_.opened[1]->destroyed);

  ClosePrinterDevice(*job_);
  EXPECT_EQ(job_->hDevice.load(), nullptr);
  EXPECT_TRUE(backend_.opened[1]->destroyed);
  ClosePrinterDevice(*job_);  // closing twice is harmless
}

TEST_F(OpenPrinterDeviceTest, NoMatchingDeviceLeavesTheHandleEmpty) {
  backend_.paths = {"\\\\?\\usb#vid_1201&pid_1111#1-1" + kGuid,
                    "\\\\?\\usb#vid_1201&pid_4852#1-2" + kGuid};
  // The one path that opens has the wrong product, and both paths with the right ids refuse, so
  // neither a match nor an openable path is enough alone.
  backend_.openable = {backend_.paths[0]};
  backend_.paths.push_back(kPrinter);

  EXPECT_FALSE(OpenPrinterDevice(*job_));

  EXPECT_EQ(job_->hDevice.load(), nullptr);
  EXPECT_EQ(LogCount("打印机设备未连接\n"), 1);
}

TEST_F(OpenPrinterDeviceTest, UnlistableDevicesAreReported) {
  // A failed listing has its own log line, different from the one for a list without a usable
  // printer.
  backend_.listable = false;
  EXPECT_FALSE(OpenPrinterDevice(*job_));
  EXPECT_EQ(job_->hDevice.load(), nullptr);
  EXPECT_EQ(LogCount("ERROR   -   SetupDiGetClassDevs()"), 1);
  EXPECT_EQ(LogCount("USB设备未连接\n"), 1);
}

TEST_F(OpenPrinterDeviceTest, WithoutIdTextsNothingIsOpened) {
  backend_.paths = {kPrinter};
  backend_.openable = {kPrinter};
  // SetUp() filled both texts. Cleared, they must not act as a wildcard that matches the listed
  // printer.
  std::memset(job_->usbPid, 0, sizeof job_->usbPid);
  std::memset(job_->usbVid, 0, sizeof job_->usbVid);
  EXPECT_FALSE(OpenPrinterDevice(*job_));
  EXPECT_TRUE(backend_.openTried.empty());
}

TEST_F(OpenPrinterDeviceTest, IdTextsFillingTheWholeFieldAreReadWithinIt) {
  backend_.paths = {kPrinter};
  backend_.openable = {kPrinter};
  // With no terminator in the field, the reader has to stop at the field's size. The open then
  // fails because the text matches no path.
  std::memset(job_->usbPid, 'x', sizeof job_->usbPid);  // no terminator
  EXPECT_FALSE(OpenPrinterDevice(*job_));
}

// TCP addresses pass only with a numeric loopback host and a port from 1 to 65535. The host ends
// at the last colon, so ::1:80 is host ::1 with port 80. Names are case-sensitive, which is why
// "USB" is refused.
TEST(DeviceAddressTest, NamesTheBackends) {
  struct Case {
    const char* address;
    bool valid;
  } cases[] = {
      {"", true},
      {"usb", true},
      {"sim:unix:/tmp/velmora.sock", true},
      {"sim:tcp:127.0.0.1:5000", true},
      {"sim:tcp:127.8.9.10:1", true},
      {"sim:tcp:[::1]:65535", true},
      {"sim:tcp:::1:80", true},
      {"sim:tcp:10.0.0.1:5000", false},
      {"sim:tcp:192.168.1.2:5000", false},
      {"sim:tcp:localhost:5000", false},
      {"sim:tcp:[::2]:5000", false},
      {"sim:tcp:127.0.0.1:0", false},
      {"sim:tcp:127.0.0.1:65536", false},
      {"sim:tcp:127.0.0.1:12x", false},
      {"sim:tcp:127.0.0.1", false},
      {"sim:unix:", false},
      {"sim:udp:127.0.0.1:5000", false},
      {"USB", false},
      {"inprocess", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ValidDeviceAddress(c.address, &why), c.valid) << c.address;
    // The validator and the factory must agree on each address, otherwise an address could pass
    // the check and still give no backend.
    EXPECT_EQ(MakeUsbBackend(c.address) != nullptr, c.valid) << c.address;
    if (!c.valid) {
      EXPECT_FALSE(why.empty()) << c.address;
    }
  }
  // A Unix socket path has a small fixed limit, 108 bytes on Linux, and this one is 201 bytes
  // long.
  EXPECT_FALSE(ValidDeviceAddress("sim:unix:/" + std::string(200, 'a')));
}

TEST(DeviceAddressTest, ComesFromTheOptionThenTheEnvironmentThenUsb) {
  const char* old = std::getenv("VELMORA_DEVICE");
  // Copied at once because setenv and unsetenv may invalidate the pointer from getenv. Afterwards
  // `old` serves only to tell an unset variable from a set one.
  std::string saved = old != nullptr ? old : "";
  SetDeviceAddress("");
  unsetenv("VELMORA_DEVICE");
  EXPECT_EQ(DeviceAddress(), "usb");
  setenv("VELMORA_DEVICE", "sim:unix:/tmp/a", 1);
  EXPECT_EQ(DeviceAddress(), "sim:unix:/tmp/a");
  SetDeviceAddress("sim:tcp:127.0.0.1:7000");
  EXPECT_EQ(DeviceAddress(), "sim:tcp:127.0.0.1:7000");
  // An empty option counts as not given, so the environment decides again.
  SetDeviceAddress("");
  EXPECT_EQ(DeviceAddress(), "sim:unix:/tmp/a");
  if (old != nullptr) {
    setenv("VELMORA_DEVICE", saved.c_str(), 1);
  } else {
    unsetenv("VELMORA_DEVICE");
  }
}

TEST_F(TransportTest, BadDeviceAddressFailsTheOpenWithItsReason) {
  SetUsbIds(*job_);
  SetDeviceAddress("sim:tcp:10.1.1.1:80");
  EXPECT_EQ(ActiveUsbBackend(), nullptr);
  EXPECT_FALSE(OpenPrinterDevice(*job_));
  // Reset before the remaining checks because the address outlives this test and would spoil later
  // opens.
  SetDeviceAddress("");
  EXPECT_EQ(LogCount("USB设备未连接\n"), 1);
  EXPECT_NE(LogText().find("sim:tcp:10.1.1.1:80"), std::string::npos);
}

TEST(ActiveUsbBackendTest, InstalledBackendComesFirst) {
  ListedBackend backend;
  {
    ScopedUsbBackend installed(backend);
    EXPECT_EQ(ActiveUsbBackend(), &backend);
  }
  // Compared with the scoped backend and not with null, because the result now depends on the
  // device address in force.
  EXPECT_NE(ActiveUsbBackend(), &backend);
}

}  // namespace
}  // namespace velmora::testing
