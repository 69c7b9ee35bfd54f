/*
 * Edits the parameter block through tables that tie a control id to a getter and a setter, so
 * showing and saving walk the same data. OnInit fills the form from the block in memory. Save
 * reads the block from the printer, takes a snapshot, lays the form over it and, once confirmed,
 * saves the differences. Suction and head settings have rules of their own, held in a branch of
 * Save and in StoreHeads. Fields that are not on the form keep the values just read.
 */
#include "setup/machine_setup_dialog.h"

#include <cstring>

#include "params/param_messages.h"
#include "pipeline/print_job.h"
#include "platform/locale.h"
#include "resources/templates/machine_setup_dialog.h"
#include "setup/number_text.h"
#include "setup/save_review.h"
#include "setup/setup_windows.h"
#include "ui/ui_services.h"

namespace velmora {
namespace {

using namespace machine_setup_ids;
using P = PrinterParameters;
using Get8 = uint8_t (P::*)() const;
using Set8 = void (P::*)(uint8_t);
using Get16 = uint16_t (P::*)() const;
using Set16 = void (P::*)(uint16_t);

// One control and the field it shows and saves.
struct Setting {
  // Selects the accessor pair in use: Word calls get16 and set16, the other kinds call get8 and
  // set8. The other pair stays null, so an entry with the wrong kind would call through a null
  // member pointer.
  enum class Kind : uint8_t { Byte, Word, Bit, InkSupply };
  int control;
  Kind kind;
  Get8 get8 = nullptr;
  Set8 set8 = nullptr;
  Get16 get16 = nullptr;
  Set16 set16 = nullptr;
  // A mask, not a bit position: it is combined directly with the flag byte.
  uint8_t bit = 0;
};

constexpr Setting Byte(int control, Get8 get, Set8 set) {
  return {control, Setting::Kind::Byte, get, set};
}
constexpr Setting Word(int control, Get16 get, Set16 set) {
  return {control, Setting::Kind::Word, nullptr, nullptr, get, set};
}
constexpr Setting Bit(int control, Get8 get, Set8 set, uint8_t bit) {
  return {control, Setting::Kind::Bit, get, set, nullptr, nullptr, bit};
}
// Secondary ink supply: low nibble 0xF when on, 0 when off; the high nibble is carried.
constexpr Setting InkSupply(int control) {
  return {control, Setting::Kind::InkSupply, &P::secondaryInkEnable, &P::setSecondaryInkEnable};
}

// Saved first, before the suction branch.
constexpr Setting kLeading[] = {
    Bit(kBootCleaning, &P::cleanFlags, &P::setCleanFlags, kCleanAtPowerOn),
    Bit(kSpitInCap, &P::panelFlags, &P::setPanelFlags, kPanelSpitInStation),
};

// Shown only; the suction branch of Save writes them.
constexpr Setting kSuction[] = {
    Byte(kSuctionStandard, &P::suctionStandard, &P::setSuctionStandard),
    Byte(kSuctionEnhance, &P::suctionLevel, &P::setSuctionLevel),
    Byte(kSuctionTimes, &P::suctionCount, &P::setSuctionCount),
    Byte(kSuctionTime, &P::suctionTime, &P::setSuctionTime),
    Byte(kCapHeight, &P::suctionLevel, &P::setSuctionLevel),
};

// Everything else, in the order Save writes it (the heads come between the spit counts and the
// head width). whiteInkRate is shown twice: 1287, written last, is the value kept.
constexpr Setting kBeforeHeads[] = {
    Byte(1284, &P::pumpInterval, &P::setPumpInterval),
    Byte(1263, &P::separationDelay, &P::setSeparationDelay),
    Byte(1264, &P::wipeDelay, &P::setWipeDelay),
    Bit(1360, &P::cleanFlags, &P::setCleanFlags, kCleanAfterArea),
    Word(1265, &P::cleanArea, &P::setCleanArea),
    Byte(1266, &P::cleanSpitCount, &P::setCleanSpitCount),
    Byte(1267, &P::printSpitCount, &P::setPrintSpitCount),
    Byte(1268, &P::moistureSpitCount, &P::setMoistureSpitCount),
};
// Several entries share a flag byte such as panelFlags. Each changes its own bit in the block, so
// their order among themselves does not matter, unlike that of two entries for one whole field.
constexpr Setting kAfterHeads[] = {
    Word(1269, &P::headWidth, &P::setHeadWidth),
    Byte(1270, &P::headSpacing, &P::setHeadSpacing),
    InkSupply(1377),
    Bit(1378, &P::deviceFlags, &P::setDeviceFlags, kDeviceInkOnCarriage),
    Byte(1271, &P::secondaryInkSpeed, &P::setSecondaryInkSpeed),
    Byte(1272, &P::secondaryInkMaxTime, &P::setSecondaryInkMaxTime),
    Bit(1383, &P::deviceFlags, &P::setDeviceFlags, kDeviceWiperMotor),
    Bit(1384, &P::deviceFlags, &P::setDeviceFlags, kDeviceWiperReversed),
    Byte(1273, &P::wiperSpeed, &P::setWiperSpeed),
    Byte(1274, &P::wiperDistance, &P::setWiperDistance),
    Byte(1275, &P::wiperDepth, &P::setWiperDepth),
    Byte(1276, &P::suctionDepth, &P::setSuctionDepth),
    Byte(1277, &P::stationTop, &P::setStationTop),
    Byte(kWhiteInkFirst, &P::whiteInkRate, &P::setWhiteInkRate),
    Byte(1279, &P::dryingDelay, &P::setDryingDelay),
    Word(1280, &P::jetStartPoint, &P::setJetStartPoint),
    Byte(1281, &P::nozzleTestCount, &P::setNozzleTestCount),
    Bit(1395, &P::directionFlags, &P::setDirectionFlags, kLeftToRightBit),
    Bit(1396, &P::panelFlags, &P::setPanelFlags, kPanelHideSuctionHeight),
    Byte(1282, &P::unwindDelay, &P::setUnwindDelay),
    Byte(1283, &P::takeUpDelay, &P::setTakeUpDelay),
    Byte(1285, &P::spitDelay, &P::setSpitDelay),
    Byte(1286, &P::idleSpit, &P::setIdleSpit),
    Byte(kWhiteInkLast, &P::whiteInkRate, &P::setWhiteInkRate),
    Byte(1288, &P::unwindForce, &P::setUnwindForce),
    Bit(1399, &P::panelFlags, &P::setPanelFlags, kPanelSwapFunctionKeys),
    Bit(1400, &P::panelFlags, &P::setPanelFlags, kPanelDualMotorUnwind),
    Bit(1401, &P::deviceFlags, &P::setDeviceFlags, kDeviceSwapYKeys),
    Bit(1402, &P::panelFlags, &P::setPanelFlags, kPanelReturnAfterJob),
};

// The block holds the list position, not the number shown: entry 2 stands for "4".
constexpr const char* kHeadCounts[] = {"1", "2", "4"};
constexpr const char* kHeadTypes[] = {"Dx5", "Dx11", "G5", "4720", "3200"};
// Entry i belongs to the box kHeadBoxA + i, so the four boxes need consecutive control ids in this
// order.
constexpr uint8_t kHeadBits[] = {kHeadA, kHeadB, kHeadC, kHeadD};

// The array length is deduced from the argument, so a table can grow without a count to maintain.
// Numbers appear unsigned: a byte saved from the text -1 comes back as 255.
template <size_t N>
void ShowAll(ui::Dialog& d, const P& block, const Setting (&settings)[N]) {
  for (const Setting& s : settings) {
    switch (s.kind) {
      case Setting::Kind::Byte:
        d.SetText(s.control, ShowNumber((block.*s.get8)()));
        break;
      case Setting::Kind::Word:
        d.SetText(s.control, ShowNumber((block.*s.get16)()));
        break;
      case Setting::Kind::Bit:
        d.SetChecked(s.control, ((block.*s.get8)() & s.bit) != 0);
        break;
      case Setting::Kind::InkSupply:
        // Only a full low nibble counts as on: 0xAF is ticked, 0xA3 is not.
        d.SetChecked(s.control, ((block.*s.get8)() & 0x0F) == 0x0F);
        break;
    }
  }
}

// Entries are stored in table order, so a later entry for the same field wins. A box that is empty
// or holds no number stores 0.
template <size_t N>
void StoreAll(const ui::Dialog& d, P& block, const Setting (&settings)[N]) {
  for (const Setting& s : settings) {
    switch (s.kind) {
      case Setting::Kind::Byte:
        (block.*s.set8)(ReadByteField(d.Text(s.control)));
        break;
      case Setting::Kind::Word:
        (block.*s.set16)(ReadWordField(d.Text(s.control)));
        break;
      case Setting::Kind::Bit: {
        // Changing one bit of the current byte keeps its other flags: for bit 0x04, an unticked
        // box turns 0x05 into 0x01.
        const uint8_t v = (block.*s.get8)();
        (block.*s.set8)(d.Checked(s.control) ? static_cast<uint8_t>(v | s.bit)
                                             : static_cast<uint8_t>(v & ~s.bit));
        break;
      }
      case Setting::Kind::InkSupply: {
        // 0xA3 becomes 0xAF when the box is ticked and 0xA0 when it is not.
        const uint8_t high = (block.*s.get8)() & 0xF0;
        (block.*s.set8)(static_cast<uint8_t>(high | (d.Checked(s.control) ? 0x0F : 0x00)));
        break;
      }
    }
  }
}

std::vector<std::string> ListOf(const auto& texts) {
  return std::vector<std::string>(std::begin(texts), std::end(texts));
}

}  // namespace

MachineSetupDialog::MachineSetupDialog(PrinterParameters& block, PrintJob& job,
                                       ui::Dialog* mainWindow)
    : ui::Dialog(kMachineSetupDialog), block_(block), job_(job), mainWindow_(mainWindow) {}

void MachineSetupDialog::OnInit() {
  // The captions of the interface's language come with the template.
  Show();
  SetEnabled(kSuctionStandard, false);
  SetEnabled(kSuctionEnhance, false);
  SetEnabled(kSuctionTimes, false);
  SetEnabled(kSuctionTime, true);
  SetEnabled(kCapHeight, true);
}

void MachineSetupDialog::Show() {
  ShowAll(*this, block_, kLeading);
  ShowAll(*this, block_, kSuction);
  ShowAll(*this, block_, kBeforeHeads);
  // The entries must be there before one of them can be selected. A stored count index of 3
  // matches no entry, and StoreHeads then keeps it.
  SetItems(kHeadCount, ListOf(kHeadCounts));
  SetItems(kHeadType, ListOf(kHeadTypes));
  SetSelection(kHeadCount, block_.headCountIndex());  // an index beyond the list selects nothing
  SetSelection(kHeadType, block_.headType());
  for (int i = 0; i < 4; ++i) SetChecked(kHeadBoxA + i, (block_.headSelect() & kHeadBits[i]) != 0);
  ShowAll(*this, block_, kAfterHeads);
}

void MachineSetupDialog::OnCommand(int id, ui::Notify) {
  switch (id) {
    case kSave:
      Save();
      break;
    case kCancel:
      End(ui::kResultCancel);
      break;
    case kWaveform:
      OpenWaveformDialog(mainWindow_ != nullptr ? *mainWindow_ : *this);
      break;
    default:
      break;
  }
}

void MachineSetupDialog::Save() {
  if (!ReadParameters(block_, job_)) return;
  uint8_t snapshot[kParameterBlockBytes];
  // Edits to the block must come after this copy. One made earlier would be in both versions and
  // count as no difference.
  CopyParametersOut(block_, snapshot);
  // A save that is given up leaves the block as the printer has it.
  auto giveUp = [&] { std::memcpy(block_.raw, snapshot, kParameterBlockBytes); };

  // This stores the kSpitInCap flag, and the branch below tests the same box, so the flag and the
  // way the suction fields are filled agree.
  StoreAll(*this, block_, kLeading);
  // When ticked, three boxes each fill their own field, and the suction times stay as read.
  if (Checked(kSpitInCap)) {
    block_.setSuctionStandard(ReadByteField(Text(kSuctionStandard)));
    block_.setSuctionLevel(ReadByteField(Text(kSuctionEnhance)));
    block_.setSuctionCount(ReadByteField(Text(kSuctionTimes)));
  } else {
    // One height serves four fields and one time serves four more: 60 in the height box sets
    // level, standard, count and level 2 to 60.
    const uint8_t height = ReadByteField(Text(kCapHeight));
    block_.setSuctionLevel(height);
    block_.setSuctionStandard(height);
    block_.setSuctionCount(height);
    block_.setSuctionLevel2(height);
    const uint8_t time = ReadByteField(Text(kSuctionTime));
    block_.setSuctionTime(time);
    block_.setSuctionTime2(time);
    block_.setSuctionTime3(time);
    block_.setSuctionTime4(time);
  }
  // The leading flags and suction fields are already changed in the block here, so a refusal has
  // to put the snapshot back.
  if (!StoreHeads()) {
    giveUp();
    return;
  }
  StoreAll(*this, block_, kBeforeHeads);
  StoreAll(*this, block_, kAfterHeads);

  // After a refusal the form stays open with its entries, ready for another attempt; only a
  // completed save closes it with kResultOk.
  if (!ConfirmParameterChanges(*this, block_, snapshot)) {
    giveUp();
    return;
  }
  uint32_t count = 0;
  if (SaveParametersByDifference(block_, snapshot, count, job_) != kSaveDone) return;
  ui::Inform(*this, StatusText(kStatusSaveOk), "OK");
  End(ui::kResultOk);
}

bool MachineSetupDialog::StoreHeads() {
  // Two results from the same boxes: the number ticked, for the limit below, and the mask that is
  // stored. A and C give 2 and kHeadA | kHeadC.
  int ticked = 0;
  uint8_t heads = 0;
  for (int i = 0; i < 4; ++i) {
    if (Checked(kHeadBoxA + i)) {
      ++ticked;
      heads |= kHeadBits[i];
    }
  }
  const int countEntry = Selection(kHeadCount);
  const char* refusal = nullptr;
  const bool chinese = platform::IsChineseUi();
  // Entry 0 allows one head and entry 1 allows two, so A, B and C ticked with entry 1 are refused.
  // Entry 2 needs no test with four boxes, and no limit applies when no entry is selected.
  if (countEntry == 0 && ticked > 1) {
    refusal = chinese ? "单头机型只能选择1个有效喷头"
                      : "There are valid nozzles no more than 1 in single nozzle mathcine!";
  } else if (countEntry == 1 && ticked >= 3) {
    refusal = chinese ? "双头机型不能选择多于2个有效喷头"
                      : "There are valid nozzles no more than 2 in double nozzles mathcine!";
  }
  if (refusal != nullptr) {
    ui::MessageBoxRequest box;
    box.text = refusal;
    box.caption = chinese ? "错误" : "Error";
    box.icon = ui::Icon::Error;
    ui::Ui().ShowMessage(box);
    return false;
  }
  // A list that shows no entry (the block held a number beyond it) keeps the stored nibble.
  const int typeEntry = Selection(kHeadType);
  const uint8_t count =
      countEntry >= 0 ? static_cast<uint8_t>(countEntry) : block_.headCountIndex();
  const uint8_t type = typeEntry >= 0 ? static_cast<uint8_t>(typeEntry) : block_.headType();
  // The type goes into the high nibble and the count position into the low one: type entry 2 with
  // count entry 1 gives 0x21.
  block_.setHeadConfig(static_cast<uint8_t>(type << 4 | (count & 0x0F)));
  block_.setHeadSelect(heads);
  return true;
}

}  // namespace velmora
