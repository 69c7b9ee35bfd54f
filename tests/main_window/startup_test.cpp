// Start-up: the parameter read, the snap-fail box, the arguments, a fresh installation's window
// and the local settings restored at start and written on a confirmed exit.
#include <cstring>
#include <thread>

#include "main_window_fixture.h"
#include "params/local_settings.h"
#include "params/param_messages.h"
#include "support/file_text.h"
#include "vprinter/sim_server.h"

namespace velmora::testing {
namespace {

TEST_F(MainWindowTest, WithoutAPrinterOnlyTheSnapFailBoxShowsAndTheProgramEndsWithOne) {
  // The cable is pulled before Start, because the parameters are read there, ahead of any window.
  cable_.SetPresent(false);
  bool ran = false;
  // Start returns the program's exit code and calls the function only once a window runs, so the
  // flag shows whether that point was reached.
  EXPECT_EQ(Start([&](MainDialog&) { ran = true; }), 1);
  EXPECT_EQ(windows_.shown, 0) << "no window before the parameters are read";
  EXPECT_FALSE(ran);
  const auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ParamMessageText(ParamMessage::SnapFail, false));
  EXPECT_EQ(boxes[0].caption, "TIP");
  EXPECT_EQ(boxes[0].icon, ui::Icon::Information);
  EXPECT_EQ(boxes[0].buttons, ui::Buttons::Ok);
  // The box has no owner because no main window exists yet.
  EXPECT_EQ(boxes[0].owner, nullptr);
}

TEST_F(MainWindowTest, ADeviceAddressThatReachesNoPrinterFailsTheSameWay) {
  // The installed in-process backend takes precedence over any address; take it away so the
  // address counts.
  SetUsbBackend(nullptr);
  StartupArgs args;
  std::string error;
  // The socket's path lies in the test's own home directory and nothing listens there, so
  // connecting must fail.
  const std::string address = "sim:unix:" + home_.Path() + "/no-printer.sock";
  const char* argv[] = {"velmoratool", "--device", address.c_str()};
  ASSERT_TRUE(ParseStartupArgs(3, argv, args, error)) << error;
  EXPECT_EQ(args.device, address);
  EXPECT_EQ(Start([](MainDialog&) {}, args), 1);
  EXPECT_EQ(DeviceAddress(), address);
  // The address is kept outside the window and outlasts the failed start, as the line above shows.
  // It is cleared here so that later tests do not inherit it.
  SetDeviceAddress("");
  EXPECT_EQ(ui_.MessageCount(), 1u);
  SetUsbBackend(&backend_);
}

TEST_F(MainWindowTest, VelmoraDeviceNamesThePrinterWhenNoOptionIsGiven) {
  // The server speaks for the fixture's own printer, so what the window saves through the socket
  // can be checked on that object.
  vprinter::SimServer server(printer_);
  std::string why;
  // Listening begins before the thread starts and before the window connects, so the connection
  // does not depend on how soon the thread runs.
  ASSERT_TRUE(server.Listen("unix:" + home_.Path() + "/printer.sock", &why)) << why;
  // Run occupies its thread until Stop is called. A failed ASSERT inside the window's function
  // leaves only that function, so Stop and join are still reached.
  std::thread serving([&] { server.Run(); });
  SetUsbBackend(nullptr);
  {
    // No arguments are passed to Start, which leaves the variable as the source of the address.
    // The block limits it to this one run.
    ScopedEnv device("VELMORA_DEVICE", ("sim:" + server.Address()).c_str());
    EXPECT_EQ(Start([&](MainDialog& d) {
                EXPECT_TRUE(d.Connected());
                // The spit box is locked until its check box is ticked, so the click must come
                // before the typing.
                ASSERT_TRUE(d.Click(mid::kSpitCheck));
                // Flipping the lowest bit gives a neighbouring number that differs from the
                // present one, 6 to 7 or 7 to 6, so there is a change to save whatever the printer
                // holds.
                ASSERT_TRUE(d.Type(mid::kSpit, std::to_string(printer_.Parameters()[71] ^ 1)));
                ASSERT_TRUE(d.Click(mid::kSave));
                EXPECT_EQ(ui_.Messages().back().text, "Data save ok!");
              }),
              0);
    EXPECT_EQ(windows_.shown, 1);
    SetDeviceAddress("");  // drops the socket backend made from the variable
  }
  server.Stop();
  serving.join();
  // Read after the server's thread has been joined, so no other thread is still at work on the
  // printer. One save must make one commit, and start-up none.
  EXPECT_EQ(printer_.Commits(), 1u);
  SetUsbBackend(&backend_);
}

// Parsing needs neither a window nor a printer, so this test does without the fixture.
TEST(StartupArgs, DeviceOptionAndRefusals) {
  struct Case {
    std::vector<const char*> argv;
    bool ok;
    std::string device;
  };
  // An address on the own machine is taken, but one on another host is refused, as are a missing
  // value, an unknown kind of device and an unknown option. Both spellings of the option count,
  // with a space or with an equals sign.
  const Case cases[] = {
      {{"velmoratool"}, true, ""},
      {{"velmoratool", "--device", "usb"}, true, "usb"},
      {{"velmoratool", "--device=sim:tcp:127.0.0.1:9100"}, true, "sim:tcp:127.0.0.1:9100"},
      {{"velmoratool", "--device"}, false, ""},
      {{"velmoratool", "--device", "sim:tcp:10.1.2.3:9100"}, false, ""},
      {{"velmoratool", "--device", "serial"}, false, ""},
      {{"velmoratool", "--verbose"}, false, ""},
  };
  for (const Case& c : cases) {
    StartupArgs args;
    std::string error;
    // The count includes the program's name. The array has no null pointer after its last entry,
    // unlike that of main, so the parser has to go by the count.
    const bool ok = ParseStartupArgs(static_cast<int>(c.argv.size()), c.argv.data(), args, error);
    EXPECT_EQ(ok, c.ok) << c.argv.back();
    if (ok) {
      EXPECT_EQ(args.device, c.device);
    }
    if (!ok) {
      // A refusal must come with a reason, and the device is compared only after a success.
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(MainWindowTest, AFreshInstallationStartsWithOneCopyWasatchAndPrintDisabled) {
  // Nothing is stored before Start, so the window shows its defaults and not a settings file.
  EXPECT_EQ(Start([&](MainDialog& d) {
              EXPECT_EQ(d.Text(mid::kCopies), "1");
              EXPECT_TRUE(d.Checked(mid::kByCopies));
              EXPECT_FALSE(d.Checked(mid::kByLength));
              EXPECT_TRUE(d.Enabled(mid::kCopies));
              EXPECT_FALSE(d.Enabled(mid::kLength));
              EXPECT_TRUE(d.Checked(mid::kRipWasatch));
              for (int radio : {mid::kRipParvex, mid::kRipPhotoPrint, mid::kRipAicolor}) {
                EXPECT_FALSE(d.Checked(radio));
              }
              EXPECT_EQ(d.SelectedRip(), RipKind::Wasatch);
              EXPECT_EQ(d.Text(mid::kPath), "");
              // One copy is already entered, but without a path there is nothing to print.
              EXPECT_FALSE(d.Enabled(mid::kPrint));
              EXPECT_FALSE(d.Enabled(mid::kPause));
              EXPECT_FALSE(d.Enabled(mid::kStop));
              EXPECT_FALSE(d.Visible(mid::kProgressText));
              // The timer is set from the start, not only once a job runs. A missing timer would
              // make at() throw.
              EXPECT_EQ(d.Timers().at(mid::kProgressTimer), 1000u);
              EXPECT_EQ(d.CopiesValue(), 1u);
              // The printer's values, locked until their boxes are ticked.
              const PrinterParameters block = d.Parameters();
              // The texts are compared with the block the window holds, so the test does not
              // depend on the printer's particular values.
              EXPECT_EQ(d.Text(mid::kBarWidth), std::to_string(block.colourBarWidth()));
              EXPECT_EQ(d.Text(mid::kSpit), std::to_string(block.spitThreshold()));
              EXPECT_EQ(d.Text(mid::kStartPosition), std::to_string(GetStartPositionMm(block)));
              EXPECT_FALSE(d.Enabled(mid::kBarWidth));
              EXPECT_FALSE(d.Enabled(mid::kX));
              // Both lists, English.
              const auto ink = d.Items(mid::kInk);
              // The size is an ASSERT because the entries are indexed next. Ink labels count from
              // 1, so entry 3 reads "(4)", whereas paper labels count from 0 and match their
              // index.
              ASSERT_EQ(ink.size(), 8u);
              EXPECT_EQ(ink[0], "(1)ECO(DX11_ECO-300-20170205-A)");
              EXPECT_EQ(ink[3], "(4)None");
              const auto paper = d.Items(mid::kPaper);
              ASSERT_EQ(paper.size(), 16u);
              EXPECT_EQ(paper[0], "(0)Water-based PP");
              EXPECT_EQ(paper[4], "(4)Cotton");
              EXPECT_EQ(paper[5], "(5)TYPE-F");
              EXPECT_EQ(paper[15], "(15)TYPE-P");
              EXPECT_EQ(d.Selection(mid::kInk), 0);
              EXPECT_EQ(d.Selection(mid::kPaper), 0);
              EXPECT_EQ(d.Text(mid::kSettingGroup), "Setting");
              EXPECT_EQ(d.Text(mid::kByLength), "High(mm):");
            }),
            0);
  EXPECT_EQ(windows_.shown, 1);
}

TEST_F(MainWindowTest, ChineseListsAndCaptions) {
  ScopedEnv chinese("LC_ALL", "zh_CN.UTF-8");
  Start([&](MainDialog& d) {
    const auto ink = d.Items(mid::kInk);
    ASSERT_EQ(ink.size(), 8u);
    EXPECT_EQ(ink[0], "(1)油性(DX11_ECO-300-20170205-A)");
    EXPECT_EQ(ink[7], "(8)油性3点(DX11-ECO-300-0425-D3)");
    const auto paper = d.Items(mid::kPaper);
    EXPECT_EQ(paper[4], "(4)棉布");
    // Only some paper names have a Chinese form; this one is the same in both languages.
    EXPECT_EQ(paper[5], "(5)TYPE-F");
    EXPECT_EQ(d.Text(mid::kSettingGroup), "输出控制");
    EXPECT_EQ(d.Text(mid::kByLength), "长度(mm):");
  });
}

// Settings that can be told apart from a fresh start: length mode in place of copies, 5 copies in
// place of 1, another RIP and other list entries. A value that is not restored therefore shows up.
LocalSettings StoredSettings() {
  LocalSettings s = DefaultLocalSettings();
  s.ripKind = 1;
  s.byCopies = 0;
  s.noMargin = 1;
  s.lengthMm = 1234;
  std::strcpy(s.path, "/prints/banner.prt");
  s.inkType = 2;
  s.paperType = 3;
  s.copies = 5;
  // These two, the fine value and the reserved byte below have no control in the window. Their odd
  // values would reveal a save that builds the file anew in place of changing the stored one.
  s.lastXResolution = 360;
  s.lastYResolution = 1200;
  s.bidirFine[2] = 9;
  s.reserved[1] = 0x5A;
  s.ventHole = 1;
  // By the tests below, entry 0 goes to the area box, entry 1 to the width box and entry 3 to the
  // shrink box.
  s.ventHoleValues[0] = 50;
  s.ventHoleValues[1] = 10;
  s.ventHoleValues[2] = 30;
  s.ventHoleValues[3] = 2;
  return s;
}

TEST_F(MainWindowTest, LocalSettingsAreRestoredAtStart) {
  ASSERT_TRUE(StoreLocalSettings(StoredSettings()));
  Start([&](MainDialog& d) {
    EXPECT_TRUE(d.Checked(mid::kRipPhotoPrint));
    EXPECT_FALSE(d.Checked(mid::kRipWasatch));
    EXPECT_EQ(d.Text(mid::kPath), "/prints/banner.prt");
    // The restored path must reach the job request as well, not just the text box.
    EXPECT_STREQ(GetJobRequest().path, "/prints/banner.prt");
    EXPECT_TRUE(d.Checked(mid::kByLength));
    EXPECT_FALSE(d.Checked(mid::kByCopies));
    EXPECT_TRUE(d.Enabled(mid::kLength));
    EXPECT_FALSE(d.Enabled(mid::kCopies));
    EXPECT_EQ(d.Text(mid::kLength), "1234");
    EXPECT_EQ(d.Text(mid::kCopies), "5");
    EXPECT_EQ(d.LengthValue(), 1234u);
    // The box still shows 5, but in length mode the copies count as 0. Only the chosen mode
    // supplies a value.
    EXPECT_EQ(d.CopiesValue(), 0u);
    EXPECT_TRUE(d.Checked(mid::kNoMargin));
    EXPECT_EQ(d.Selection(mid::kInk), 2);
    EXPECT_EQ(d.Selection(mid::kPaper), 3);
    EXPECT_TRUE(d.Checked(mid::kVentHole));
    EXPECT_EQ(d.Text(mid::kVentArea), "50");
    EXPECT_EQ(d.Text(mid::kVentShrink), "2");
    EXPECT_TRUE(d.Enabled(mid::kPrint)) << "a path and a length";
  });
}

TEST_F(MainWindowTest, LocalSettingsAreWrittenOnAConfirmedExitOnly) {
  ASSERT_TRUE(StoreLocalSettings(StoredSettings()));
  std::string path;
  ASSERT_TRUE(LocalSettingsPath(path));
  // The file's bytes as they were, to compare once the exit has been refused.
  const std::string before = FileText(path);
  Start([&](MainDialog& d) {
    // Must come before the typing, because the copies box is disabled in the length mode just
    // restored.
    ASSERT_TRUE(d.Click(mid::kByCopies));  // back to copies
    ASSERT_TRUE(d.Type(mid::kCopies, "7"));
    ASSERT_TRUE(d.Click(mid::kRipParvex));
    ASSERT_TRUE(d.Click(mid::kWhiteRateCheck));
    d.SetSelection(mid::kInk, 4);  // the list is never shown
    ASSERT_TRUE(d.Type(mid::kVentWidth, "12"));

    // The answer is queued first, since the question is asked and answered within RequestClose.
    ui_.QueueAnswer(ui::Answer::No);
    d.RequestClose();
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(FileText(path), before) << "No writes nothing";
    const auto box = ui_.Messages().back();
    EXPECT_EQ(box.text, "Are you sure to exit");
    EXPECT_EQ(box.caption, "Tip");
    EXPECT_EQ(box.buttons, ui::Buttons::YesNo);

    ui_.QueueAnswer(ui::Answer::Yes);
    d.RequestClose();
    EXPECT_TRUE(d.HasEnded());
  });
  EXPECT_TRUE(windows_.endedWhenRunReturned);
  LocalSettings s{};
  ASSERT_TRUE(LoadLocalSettings(s));
  EXPECT_EQ(s.byCopies, 1);
  EXPECT_EQ(s.copies, 7);
  // The stored length survives although the window now counts copies, so both numbers are written
  // whichever mode is chosen.
  EXPECT_EQ(s.lengthMm, 1234u);
  // The file holds 1 for PhotoPrint, as restored above, and 3 for Parvex, chosen here.
  EXPECT_EQ(s.ripKind, 3);
  EXPECT_EQ(s.whiteRate, 2);
  EXPECT_EQ(s.inkType, 4);
  EXPECT_EQ(s.paperType, 3);
  EXPECT_STREQ(s.path, "/prints/banner.prt");
  EXPECT_EQ(s.noMargin, 1);
  EXPECT_EQ(s.ventHole, 1u);
  // Only the width was typed over; it was 10 in the stored file.
  EXPECT_EQ(s.ventHoleValues[1], 12);
  // The fields the window does not own keep the file's values.
  EXPECT_EQ(s.lastXResolution, 360);
  EXPECT_EQ(s.lastYResolution, 1200);
  EXPECT_EQ(s.bidirFine[2], 9);
  EXPECT_EQ(s.reserved[1], 0x5A);
}

}  // namespace
}  // namespace velmora::testing
