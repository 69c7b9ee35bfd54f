// The main window's commands: when Print is offered, the file choice, saving the edited
// parameters, the title in both link states, the buttons of the other windows, Pause and Stop.
#include <cstdio>

#include "main_window_fixture.h"
#include "params/param_messages.h"
#include "support/file_text.h"

namespace velmora::testing {
namespace {

// What the operator does before looking at Print.
struct PrintCase {
  const char* name;
  bool choosePath;
  bool byLength;
  const char* copies;  // typed into the copies box (nullptr: left alone)
  const char* length;  // typed into the length box (nullptr: left alone)
  bool printEnabled;
};

// The eight characters "00000001" are read as the first seven, which make 0, so Print stays off;
// reading all eight would give 1 and enable it. An empty or non-numeric copies box has the same
// effect as zero. The default-copy row leaves the box alone and still expects Print, so the window
// must start with a usable count.
const PrintCase kPrintCases[] = {
    {"NoPathButCopies", false, false, "3", nullptr, false},
    {"PathAndCopies", true, false, "2", nullptr, true},
    {"PathAndTheDefaultCopy", true, false, nullptr, nullptr, true},
    {"CopiesZero", true, false, "0", nullptr, false},
    {"CopiesCleared", true, false, "", nullptr, false},
    {"CopiesNotANumber", true, false, "abc", nullptr, false},
    {"CopiesBeyondSevenDigitsReadAsSeven", true, false, "00000001", nullptr, false},
    {"LengthModeZeroLength", true, true, nullptr, "0", false},
    {"LengthModeLength", true, true, nullptr, "500", true},
    {"LengthModeNoPath", false, true, nullptr, "500", false},
};

// GoogleTest finds this function through the namespace of PrintCase and prints the row's name in
// failure messages instead of its raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << c.name;
}

class PrintOffered : public MainWindowTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintOffered, OnlyWithAPathAndCopiesOrLength) {
  const PrintCase& c = GetParam();
  // The test never creates this file. Print depends on a path having been chosen, not on the file
  // being there.
  const std::string file = home_.Path() + "/chart.prn";
  Start([&](MainDialog& d) {
    if (c.choosePath) ChooseFile(ui_, d, file);
    // The mode is set before any typing, because the length box is locked in copies mode and Type
    // returns false on a locked box. For the same reason the length rows leave the copies null.
    if (c.byLength) {
      ASSERT_TRUE(d.Click(mid::kByLength));
    }
    if (c.copies != nullptr) {
      ASSERT_TRUE(d.Type(mid::kCopies, c.copies));
    }
    if (c.length != nullptr) {
      ASSERT_TRUE(d.Type(mid::kLength, c.length));
    }
    EXPECT_EQ(d.Enabled(mid::kPrint), c.printEnabled);
    if (c.byLength) {
      EXPECT_FALSE(d.Enabled(mid::kCopies));
      EXPECT_FALSE(d.Enabled(mid::kNoMargin));
      EXPECT_FALSE(d.Type(mid::kCopies, "4")) << "the copies box is locked in length mode";
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintOffered, ::testing::ValuesIn(kPrintCases),
                         [](const ::testing::TestParamInfo<PrintCase>& p) {
                           // The name becomes part of the test's name, so each row needs a unique
                           // one made of letters and digits.
                           return std::string(p.param.name);
                         });

TEST_F(MainWindowTest, ACancelledFileChoiceLeavesPrintDisabledEvenAfterAnEarlierChoice) {
  const std::string file = home_.Path() + "/chart.prt";
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    EXPECT_TRUE(d.Enabled(mid::kPrint));
    EXPECT_EQ(d.Text(mid::kPath), file);
    EXPECT_STREQ(GetJobRequest().path, file.c_str());

    // An empty optional plays the operator cancelling the file chooser. That disables Print
    // although the earlier path is still displayed, so text in the path box does not mean that
    // Print is on offer.
    ui_.QueueOpenFile(std::nullopt);
    ASSERT_TRUE(d.Click(mid::kChooseFile));
    EXPECT_FALSE(d.Enabled(mid::kPrint));
    EXPECT_EQ(d.Text(mid::kPath), file) << "the earlier path stays in the box";

    const auto requests = ui_.OpenRequests();
    // The size is asserted before the elements are read, since an index beyond the end would be
    // undefined behaviour.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "选择文件```");
    ASSERT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(requests[0].filters[0].description, "PRINT FILE(*.prt)");
    EXPECT_EQ(requests[0].filters[0].pattern, "*.prt");
    EXPECT_EQ(requests[0].filters[1].pattern, "*.*");
  });
}

TEST_F(MainWindowTest, ParvexAndWasatchFilesAreOfferedAsPrn) {
  Start([&](MainDialog& d) {
    // The requests are recorded in this order, so index 0 is Parvex, 1 is Wasatch and 2 is
    // Aicolor. The third shows that the pattern returns to "*.prt" for another kind.
    for (int radio : {mid::kRipParvex, mid::kRipWasatch, mid::kRipAicolor}) {
      ASSERT_TRUE(d.Click(radio));
      ui_.QueueOpenFile(std::nullopt);
      ASSERT_TRUE(d.Click(mid::kChooseFile));
    }
    const auto requests = ui_.OpenRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].filters[0].description, "PRINT FILE(*.prn)");
    EXPECT_EQ(requests[1].filters[0].pattern, "*.prn");
    EXPECT_EQ(requests[2].filters[0].pattern, "*.prt");
  });
}

// The two mode boxes are opposites: clearing either one ticks the other, so one mode is active
// after each click. The fields follow the mode, with the length box open in one and the copies and
// no-margin controls in the other.
TEST_F(MainWindowTest, TheModeBoxesFollowEachOther) {
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kByLength));  // on
    EXPECT_FALSE(d.Checked(mid::kByCopies));
    EXPECT_TRUE(d.Enabled(mid::kLength));
    ASSERT_TRUE(d.Click(mid::kByLength));  // off again: back to copies
    EXPECT_TRUE(d.Checked(mid::kByCopies));
    EXPECT_FALSE(d.Enabled(mid::kLength));
    EXPECT_TRUE(d.Enabled(mid::kCopies));
    EXPECT_TRUE(d.Enabled(mid::kNoMargin));
    ASSERT_TRUE(d.Click(mid::kByCopies));  // copies off: length mode
    EXPECT_TRUE(d.Checked(mid::kByLength));
    EXPECT_TRUE(d.Enabled(mid::kLength));
    EXPECT_FALSE(d.Enabled(mid::kCopies));
    // The unlock boxes.
    EXPECT_FALSE(d.Enabled(mid::kWhiteRate));
    ASSERT_TRUE(d.Click(mid::kWhiteRateCheck));
    EXPECT_TRUE(d.Enabled(mid::kWhiteRate));
    // The option becomes 2 as soon as the box is ticked, without a selection being made. Clearing
    // the box gives 0 again as well as locking the field.
    EXPECT_EQ(d.WhiteRateOption(), 2);
    ASSERT_TRUE(d.Click(mid::kWhiteRateCheck));
    EXPECT_FALSE(d.Enabled(mid::kWhiteRate));
    EXPECT_EQ(d.WhiteRateOption(), 0);
  });
}

TEST_F(MainWindowTest, SaveReportsFailWithoutChangesAndWritesAChangedField) {
  const vprinter::ParameterBlock original = printer_.Parameters();
  Start([&](MainDialog& d) {
    // Nothing has been edited yet. Save then reports a failure and must not commit anything to the
    // printer.
    ASSERT_TRUE(d.Click(mid::kSave));
    ASSERT_EQ(ui_.MessageCount(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text, "Data save fail!");
    EXPECT_EQ(ui_.Messages()[0].caption, "TIP");
    EXPECT_EQ(printer_.Commits(), 0u);
    EXPECT_EQ(printer_.Parameters(), original);

    // The bar width field is locked until its box is ticked, so this click has to come before the
    // typing.
    ASSERT_TRUE(d.Click(mid::kBarWidthCheck));
    // The cast keeps the new width within one byte: an original of 250 gives 257, which wraps to
    // 1. The result always differs from the original, so Save has a change to write.
    const uint8_t width = static_cast<uint8_t>(original[214] + 7);
    ASSERT_TRUE(d.Type(mid::kBarWidth, std::to_string(width)));
    ASSERT_TRUE(d.Click(mid::kLeftToRight));
    ASSERT_TRUE(d.Click(mid::kSave));
    EXPECT_EQ(ui_.Messages().back().text, "Data save ok!");
  });
  const vprinter::ParameterBlock saved = printer_.Parameters();
  EXPECT_EQ(saved[214], static_cast<uint8_t>(original[214] + 7));
  // The exclusive or flips just this bit of the original: a set bit is expected as 0 and a clear
  // one as set. The test thus works whatever the printer's block starts with.
  EXPECT_EQ(saved[87] & kLeftToRightBit, (original[87] & kLeftToRightBit) ^ kLeftToRightBit);
  // All bytes apart from the two edited ones must come back unchanged, including the ones the
  // window has no field for.
  for (size_t i = 0; i < saved.size(); ++i) {
    if (i != 214 && i != 87) {
      EXPECT_EQ(saved[i], original[i]) << "byte " << i;
    }
  }
}

TEST_F(MainWindowTest, SaveWithoutAPrinterFails) {
  Start([&](MainDialog& d) {
    // The cable goes after start-up, so the window is already open and its fields can be edited;
    // Save is what meets the missing printer.
    cable_.SetPresent(false);
    ASSERT_TRUE(d.Click(mid::kBarWidthCheck));
    ASSERT_TRUE(d.Type(mid::kBarWidth, "9"));
    ASSERT_TRUE(d.Click(mid::kSave));
    EXPECT_EQ(ui_.Messages().back().text, "Data save fail!");
    cable_.SetPresent(true);
  });
}

std::string ConnectedTitle(const PrinterParameters& block) {
  char title[256];
  // The board codes appear in upper-case hexadecimal and the other numbers in decimal, so a code
  // of 171 reads AB.
  std::snprintf(title, sizeof title, "Velmora Tool 3200 V103(10)_CW - M:%d-%X-%d C:%d-%X-%d,%d",
                block.mainBoardVersion(), block.mainBoardCode(), block.mainBoardSerial(),
                block.carriageBoardVersion(), block.carriageBoardCode(),
                block.carriageBoardSerial(), block.machineCode());
  return title;
}

TEST_F(MainWindowTest, TheTitleShowsTheLinkStateInBothLanguages) {
  for (const char* lang : {"C", "zh_CN.UTF-8"}) {
    // The language is set before Start, because the window builds its first title during start-up.
    ScopedEnv env("LC_ALL", lang);
    const bool chinese = lang[0] == 'z';
    int opened = 0;
    // The hook is set anew on each pass, since it refers to the counter declared inside this loop.
    prepare_ = [&](MainDialog& d) { d.hooks.driverIo = [&](MainDialog&) { ++opened; }; };
    Start([&](MainDialog& d) {
      PrinterParameters block{};
      const vprinter::ParameterBlock raw = printer_.Parameters();
      // The raw block is copied into the parameter type so that its accessors can supply the
      // numbers for the expected title.
      std::copy(raw.begin(), raw.end(), block.raw);
      EXPECT_EQ(d.Title(), ConnectedTitle(block));

      cable_.SetPresent(false);
      // This click makes the window read the printer again. The title is checked after it because
      // that read is what updates the link state; the second click below brings the connected
      // title back in the same way.
      ASSERT_TRUE(d.Click(mid::kDriverSetup));
      EXPECT_EQ(opened, 1) << "the window opens even when the read failed";
      EXPECT_FALSE(d.Connected());
      EXPECT_EQ(d.Title(), std::string("Velmora Tool 3200 V103(10)_CW - ") +
                               (chinese ? "打印机未连接" : "Printer link fail"));

      cable_.SetPresent(true);
      ASSERT_TRUE(d.Click(mid::kDriverSetup));
      EXPECT_TRUE(d.Connected());
      EXPECT_EQ(d.Title(), ConnectedTitle(block));
    });
  }
}

// A dialog of the given template id that a hook opens; the scripted host ends it.
class OtherWindow final : public ui::Dialog {
 public:
  explicit OtherWindow(const ui::DialogTemplate& t) : ui::Dialog(t) {}
};
constexpr ui::ControlTemplate kNoControls[] = {ui::Control(1, ui::ControlKind::Button, "OK")};
// The first number is the template id, which the scripted host records for each dialog it opens.
// The ids must differ, or the order check could not tell the windows apart.
constexpr ui::DialogTemplate kPassword{166, "Password", nullptr, kNoControls};
constexpr ui::DialogTemplate kDriverIo{120, "Driver IO", nullptr, kNoControls};
constexpr ui::DialogTemplate kColours{130, "Colours", nullptr, kNoControls};
constexpr ui::DialogTemplate kCalibration{131, "Calibration", nullptr, kNoControls};
constexpr ui::DialogTemplate kWizard{153, "Wizard", nullptr, kNoControls};

TEST_F(MainWindowTest, TheOtherWindowsOpenModallyOverTheMainWindowThroughTheirHooks) {
  const std::string file = MakeFile(RipKind::PhotoPrint, 360, 720);
  uint32_t wizardX = 0, wizardY = 0;
  prepare_ = [&](MainDialog& d) {
    auto open = [](const ui::DialogTemplate& t) {
      // The hook keeps a reference to the template and no copy. That works because the templates
      // are constants that live as long as the program; a local template would be gone by the time
      // the hook runs.
      return [&t](MainDialog& owner) {
        OtherWindow w(t);
        owner.RunModal(w);
      };
    };
    d.hooks.passwordThenSetup = open(kPassword);
    d.hooks.driverIo = open(kDriverIo);
    d.hooks.colourSequence = open(kColours);
    d.hooks.calibrationDialog = open(kCalibration);
    d.hooks.calibrationWizard = [&](MainDialog& owner) {
      // The resolutions are read inside the hook, while the main window still has the chosen file.
      // The file was made with 360 by 720, two different values, so swapped axes would be noticed.
      wizardX = owner.FileResolutionX();
      wizardY = owner.FileResolutionY();
      OtherWindow w(kWizard);
      owner.RunModal(w);
    };
  };
  Start([&](MainDialog& d) {
    ASSERT_TRUE(d.Click(mid::kRipPhotoPrint));
    ChooseFile(ui_, d, file);
    for (int id : {mid::kEngineer, mid::kDriverSetup, mid::kSeriesColor, mid::kCalibrator}) {
      ASSERT_TRUE(d.Click(id)) << id;
    }
    // A click on a hidden button returns false and opens nothing, so the button is made visible
    // before its hook can be tried.
    EXPECT_FALSE(d.Click(mid::kCalibration)) << "never shown";
    d.SetVisible(mid::kCalibration, true);
    ASSERT_TRUE(d.Click(mid::kCalibration));
  });
  // The ids follow the order of the clicks. The two similar names are easily confused: kCalibrator
  // opens the wizard, 153, while kCalibration opens the calibration dialog, 131.
  EXPECT_EQ(dialogs_.Opened(), (std::vector<int>{166, 120, 130, 153, 131}));
  EXPECT_EQ(wizardX, 360u);
  EXPECT_EQ(wizardY, 720u);
}

TEST_F(MainWindowTest, TheWizardGetsDefaultResolutionsForAFileThatDoesNotOpen) {
  uint32_t x = 0, y = 0;
  prepare_ = [&](MainDialog& d) {
    d.hooks.calibrationWizard = [&](MainDialog& owner) {
      x = owner.FileResolutionX();
      y = owner.FileResolutionY();
    };
  };
  Start([&](MainDialog& d) {
    for (int radio : {mid::kRipWasatch, mid::kRipParvex}) {
      // Both values are cleared for each kind, so a hook that did not run would leave zeros and
      // fail the checks instead of passing on the previous results.
      x = y = 0;
      ASSERT_TRUE(d.Click(radio));
      ChooseFile(ui_, d, home_.Path() + "/missing.prn");
      ASSERT_TRUE(d.Click(mid::kCalibrator));
      // 270 by 600 stands in when the file cannot be opened, for both file kinds tried here.
      EXPECT_EQ(x, 270u);
      EXPECT_EQ(y, 600u);
    }
  });
}

TEST_F(MainWindowTest, PauseAnsweredNoSendsNothingAndAsksAgain) {
  Start([&](MainDialog& d) {
    // The printing state is entered directly, without a job thread, so the flags of the job record
    // change only through the clicks below.
    d.EnterPrintingState();
    ASSERT_TRUE(d.Enabled(mid::kPause));
    // The second pass shows that a No leaves no trace: the same question comes again and not the
    // one about continuing.
    for (int i = 0; i < 2; ++i) {
      ui_.QueueAnswer(ui::Answer::No);
      ASSERT_TRUE(d.Click(mid::kPause));
      const auto box = ui_.Messages().back();
      EXPECT_EQ(box.text, "Pause print job?");
      EXPECT_EQ(box.caption, "TIP");
      EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
      EXPECT_EQ(box.icon, ui::Icon::Information);
      EXPECT_EQ(d.Job().hostPause.load(), 0);
      EXPECT_FALSE(d.Paused());
      // The tick follows the answer and not the click, so a refused pause leaves the box unticked.
      EXPECT_FALSE(d.Checked(mid::kPause));
    }
    ui_.QueueAnswer(ui::Answer::Yes);
    ASSERT_TRUE(d.Click(mid::kPause));
    EXPECT_EQ(d.Job().hostPause.load(), 1);
    EXPECT_TRUE(d.Paused());
    EXPECT_TRUE(d.Checked(mid::kPause));

    // While paused, the same button asks the opposite question. A No now keeps the pause, with the
    // flag at 1, and only a Yes sets it back to 0.
    ui_.QueueAnswer(ui::Answer::No);
    ASSERT_TRUE(d.Click(mid::kPause));
    EXPECT_EQ(ui_.Messages().back().text, "Continue print job?");
    EXPECT_EQ(d.Job().hostPause.load(), 1);
    EXPECT_TRUE(d.Paused());
    ui_.QueueAnswer(ui::Answer::Yes);
    ASSERT_TRUE(d.Click(mid::kPause));
    EXPECT_EQ(d.Job().hostPause.load(), 0);
    EXPECT_FALSE(d.Paused());
    EXPECT_FALSE(d.Checked(mid::kPause));

    // A refused stop must leave the cancel flag at 0, since a set flag ends a running job.
    ui_.QueueAnswer(ui::Answer::No);
    ASSERT_TRUE(d.Click(mid::kStop));
    EXPECT_EQ(ui_.Messages().back().text, "Cancel current print job?");
    EXPECT_EQ(d.Job().hostCancel.load(), 0);
    d.EnterIdleState();
  });
}

TEST_F(MainWindowTest, PrintingStateLocksTheOptionsAndIdleGivesThemBack) {
  Start([&](MainDialog& d) {
    // This box is ticked beforehand so that the bar width field is open before printing. Returning
    // to idle must then open it again, while the white rate field, whose box was never ticked,
    // stays locked.
    ASSERT_TRUE(d.Click(mid::kBarWidthCheck));
    d.EnterPrintingState();
    EXPECT_TRUE(d.JobRunning());
    for (int id :
         {mid::kPrint, mid::kInk, mid::kRipWasatch, mid::kPath, mid::kChooseFile, mid::kSave,
          mid::kDataImport, mid::kEngineer, mid::kCalibrator, mid::kVentHole, mid::kVentArea,
          mid::kBarWidthCheck, mid::kBarWidth, mid::kCopies, mid::kLength, mid::kNoMargin}) {
      EXPECT_FALSE(d.Enabled(id)) << id;
    }
    EXPECT_TRUE(d.Enabled(mid::kPause));
    EXPECT_TRUE(d.Enabled(mid::kStop));
    d.EnterIdleState();
    EXPECT_FALSE(d.JobRunning());
    // Print is enabled here although the test chose no file, so entering the idle state does not
    // repeat the path check.
    for (int id : {mid::kPrint, mid::kInk, mid::kChooseFile, mid::kBarWidthCheck, mid::kBarWidth,
                   mid::kCopies, mid::kNoMargin}) {
      EXPECT_TRUE(d.Enabled(id)) << id;
    }
    EXPECT_FALSE(d.Enabled(mid::kWhiteRate)) << "its box is not ticked";
    EXPECT_FALSE(d.Enabled(mid::kLength)) << "copies mode";
    EXPECT_FALSE(d.Enabled(mid::kPause));
    EXPECT_FALSE(d.Enabled(mid::kStop));
  });
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST_F(MainWindowTest, DataExportAndImportUseThePaperTypeAsTheTableIndex) {
  const std::string table = home_.Path() + "/tables.lsd";
  // Declared outside the script because the last check, made after the window has closed, still
  // needs it.
  vprinter::ParameterBlock changed{};
  Start([&](MainDialog& d) {
    d.SetSelection(mid::kPaper, 3);  // the list is never shown; the settings file chooses it
    ui_.QueueSaveFile(table);
    // The path is queued before the click, since the click opens the file chooser at once.
    ASSERT_TRUE(d.Click(mid::kDataExport));
    EXPECT_EQ(ui_.Messages().back().text, "Export file:" + table + ", Table((3)) save!");
    const std::string bytes = FileText(table);
    // The size is asserted before byte 4 is read, so a short file stops the script here.
    ASSERT_EQ(bytes.size(), 8076u);
    // Table 3 is bit 3 of the mask, and 1 shifted left by 3 gives 0x08.
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 0x08) << "table mask: table 3 only";

    // The printer's block changes; importing table 3 brings the exported one back.
    changed = printer_.Parameters();
    // The addition wraps within the byte, so 255 becomes 0. The final check undoes it with the
    // same cast, where 0 minus 1 gives 255 again.
    changed[214] = static_cast<uint8_t>(changed[214] + 1);
    // The printer's block has to differ from the exported one, or an import that wrote nothing
    // would pass unnoticed.
    printer_.SetParameters(changed);
    ui_.QueueOpenFile(table);
    ASSERT_TRUE(d.Click(mid::kDataImport));
    EXPECT_EQ(ui_.Messages().back().text, "Parameter file import successful! Num:1");
  });
  EXPECT_EQ(printer_.Parameters()[214], static_cast<uint8_t>(changed[214] - 1));
}

}  // namespace
}  // namespace velmora::testing
