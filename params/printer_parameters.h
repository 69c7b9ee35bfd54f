// The printer's parameter block: the 252-byte machine configuration that the printer keeps and
// the program mirrors in one in-memory copy.
//
// The block is a wire format. Every field has a fixed offset and width and every multi-byte
// field is little-endian, so the block is kept as raw bytes and read through accessors named
// after its fields. Bytes that no accessor names are carried unchanged.
//
// Editors follow one cycle: ReadParameters, CopyParametersOut (the snapshot), change fields,
// SaveParametersByDifference against the snapshot.
//
// One process-wide block is reached through CurrentParameters(); every operation takes the block
// it works on (and the job whose device it uses) as parameters so tests can use their own.
//
// Threads: no lock guards the block. The editors run on the GUI thread while no job runs; the
// job-create reply handling (transmit thread) overwrites the block and the job thread reads it
// while no editor is open. Every function below may be called from any one of those threads
// under that rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_order.h"
#include "params/job_parameter_fields.h"

namespace velmora {

constexpr size_t kParameterBlockBytes = 252;

// Bytes 132..155: the machine identity, kept from the printer when a table is loaded.
constexpr size_t kIdentityOffset = 132;
constexpr size_t kIdentityBytes = 24;

// Results of SaveParametersByDifference.
constexpr uint8_t kSaveNoChange = 0;  // nothing differs, nothing sent
constexpr uint8_t kSaveDone = 1;      // every change sent and committed
constexpr uint8_t kSaveFailed = 2;    // an exchange failed

// Head selection bits (high nibble of byte 90).
constexpr uint8_t kHeadA = 0x10;
constexpr uint8_t kHeadB = 0x20;
constexpr uint8_t kHeadC = 0x40;
constexpr uint8_t kHeadD = 0x80;

// Bits of cleanFlags (byte 84).
constexpr uint8_t kCleanAtPowerOn = 0x10;
constexpr uint8_t kCleanAfterArea = 0x40;

// Bit of directionFlags (byte 87): print left to right when printing in one direction.
constexpr uint8_t kLeftToRightBit = 0x20;

// Bits of deviceFlags (byte 106).
constexpr uint8_t kDeviceSwapYKeys = 0x01;
constexpr uint8_t kDeviceWiperMotor = 0x02;
constexpr uint8_t kDeviceInkOnCarriage = 0x10;
constexpr uint8_t kDeviceFarEndSpit = 0x20;
constexpr uint8_t kDeviceWiperReversed = 0x40;

// Bits of panelFlags (byte 236).
constexpr uint8_t kPanelHideSuctionHeight = 0x01;
constexpr uint8_t kPanelSwapFunctionKeys = 0x02;
constexpr uint8_t kPanelDualMotorUnwind = 0x04;
constexpr uint8_t kPanelReturnAfterJob = 0x08;
constexpr uint8_t kPanelSpitInStation = 0x10;

struct PrinterParameters {
  uint8_t raw[kParameterBlockBytes];

  // Raw little-endian access. Offsets beyond the block read as 0 and are not written.
  uint8_t Byte(size_t offset) const { return offset < kParameterBlockBytes ? raw[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return offset <= kParameterBlockBytes - 2 ? GetU16(raw + offset) : Byte(offset);
  }
  uint32_t U32(size_t offset) const {
    if (offset <= kParameterBlockBytes - 4) return GetU32(raw + offset);
    return static_cast<uint32_t>(U16(offset)) | static_cast<uint32_t>(U16(offset + 2)) << 16;
  }
  void SetByte(size_t offset, uint8_t v) {
    if (offset < kParameterBlockBytes) raw[offset] = v;
  }
  void SetU16(size_t offset, uint16_t v) {
    if (offset <= kParameterBlockBytes - 2) {
      PutU16(raw + offset, v);
    } else {
      SetByte(offset, static_cast<uint8_t>(v));
    }
  }
  void SetU32(size_t offset, uint32_t v) {
    if (offset <= kParameterBlockBytes - 4) {
      PutU32(raw + offset, v);
    } else {
      SetU16(offset, static_cast<uint16_t>(v));
      SetU16(offset + 2, static_cast<uint16_t>(v >> 16));
    }
  }

  // Board identity (set by the printer only).
  uint8_t mainBoardVersion() const { return raw[0]; }
  uint8_t carriageBoardVersion() const { return raw[1]; }
  uint16_t carriageBoardCode() const { return U16(2); }
  uint16_t mainBoardCode() const { return U16(4); }
  uint16_t carriageBoardSerial() const { return U16(6); }
  uint8_t statusByte() const { return raw[8]; }
  void setMainBoardVersion(uint8_t v) { raw[0] = v; }
  void setCarriageBoardVersion(uint8_t v) { raw[1] = v; }
  void setCarriageBoardCode(uint16_t v) { SetU16(2, v); }
  void setMainBoardCode(uint16_t v) { SetU16(4, v); }
  void setCarriageBoardSerial(uint16_t v) { SetU16(6, v); }
  void setStatusByte(uint8_t v) { raw[8] = v; }

  // Colour code of channel 0..7 of head 0..3 (A, B, C, D): bytes 9..40.
  uint8_t channelColour(size_t head, size_t channel) const {
    return head < 4 && channel < 8 ? raw[9 + head * 8 + channel] : 0;
  }
  void setChannelColour(size_t head, size_t channel, uint8_t v) {
    if (head < 4 && channel < 8) raw[9 + head * 8 + channel] = v;
  }

  // Calibration arrays. `r` is a resolution index 0..3, `p` a pass index 0..4. An index beyond
  // the array reads as 0 and is not written.
  uint8_t bidirValue(size_t r) const { return r < 4 ? raw[41 + r] : 0; }
  uint8_t headGapVertical(size_t p) const { return p < 5 ? raw[45 + p] : 0; }
  uint8_t headGapForward(size_t r) const { return r < 4 ? raw[50 + r] : 0; }
  uint8_t headGapReverse(size_t r) const { return r < 4 ? raw[59 + r] : 0; }
  uint8_t headGapC(size_t r) const { return r < 4 ? raw[68 + r] : 0; }
  void setBidirValue(size_t r, uint8_t v) {
    if (r < 4) raw[41 + r] = v;
  }
  void setHeadGapVertical(size_t p, uint8_t v) {
    if (p < 5) raw[45 + p] = v;
  }
  void setHeadGapForward(size_t r, uint8_t v) {
    if (r < 4) raw[50 + r] = v;
  }
  void setHeadGapReverse(size_t r, uint8_t v) {
    if (r < 4) raw[59 + r] = v;
  }
  void setHeadGapC(size_t r, uint8_t v) {
    if (r < 4) raw[68 + r] = v;
  }

  // UV lamp (printer only).
  uint8_t uvMode() const { return raw[63]; }
  uint8_t uvLeft() const { return raw[64]; }
  uint8_t uvRight() const { return raw[65]; }
  uint8_t uvWidth() const { return raw[66]; }

  // Byte 71, element 3 of headGapC, is also the anti-clog spit threshold (main window "Spit").
  uint8_t spitThreshold() const { return raw[71]; }
  void setSpitThreshold(uint8_t v) { raw[71] = v; }

  // Paper feed (vertical axis).
  uint16_t stepValue() const { return U16(72); }
  void setStepValue(uint16_t v) { SetU16(72, v); }
  // Fine value of pass index `p` as stored: bit 7 = sign, bits 0..6 = magnitude. GetStepFine
  // and SetStepFine below decode and encode it.
  uint8_t stepFineRaw(size_t p) const { return p < 5 ? raw[74 + p] : 0; }
  void setStepFineRaw(size_t p, uint8_t v) {
    if (p < 5) raw[74 + p] = v;
  }

  uint8_t passSetting() const { return raw[80]; }
  uint8_t spitInterval() const { return raw[81]; }
  uint8_t speedLevel() const { return raw[82]; }
  uint8_t bidirectional() const { return raw[83]; }
  uint8_t cleanFlags() const { return raw[84]; }
  uint8_t byte85() const { return raw[85]; }
  uint8_t directionFlags() const { return raw[87]; }
  uint8_t suctionTime() const { return raw[88]; }
  void setPassSetting(uint8_t v) { raw[80] = v; }
  void setSpitInterval(uint8_t v) { raw[81] = v; }
  void setSpeedLevel(uint8_t v) { raw[82] = v; }
  void setBidirectional(uint8_t v) { raw[83] = v; }
  void setCleanFlags(uint8_t v) { raw[84] = v; }
  void setByte85(uint8_t v) { raw[85] = v; }
  void setDirectionFlags(uint8_t v) { raw[87] = v; }
  void setSuctionTime(uint8_t v) { raw[88] = v; }

  // Head arrangement. headSelect is the high nibble of byte 90 (valid heads, kHeadA..kHeadD);
  // the low nibble is carried. headConfig: low nibble head count index (0 one, 1 two, 2 four
  // heads), high nibble head type (0 Dx5, 1 Dx11, 2 G5, 3 4720, 4 3200).
  uint8_t headSelectByte() const { return raw[90]; }
  uint8_t headSelect() const { return raw[90] & 0xF0; }
  uint8_t headConfig() const { return raw[91]; }
  uint8_t headCountIndex() const { return raw[91] & 0x0F; }
  uint8_t headType() const { return raw[91] >> 4; }
  void setHeadSelectByte(uint8_t v) { raw[90] = v; }
  // Replaces the high nibble of byte 90, keeping the low nibble.
  void setHeadSelect(uint8_t v) { raw[90] = static_cast<uint8_t>((v & 0xF0) | (raw[90] & 0x0F)); }
  void setHeadConfig(uint8_t v) { raw[91] = v; }

  uint8_t suctionTime2() const { return raw[96]; }
  uint8_t suctionTime3() const { return raw[97]; }
  uint8_t wipeDelay() const { return raw[101]; }
  uint8_t workTemperature() const { return raw[102]; }
  uint8_t temperatureValid() const { return raw[103]; }  // 255 = a working temperature is present
  uint8_t suctionLevel() const { return raw[104]; }
  uint8_t suctionTime4() const { return raw[105]; }
  uint8_t deviceFlags() const { return raw[106]; }
  uint8_t featherLevel() const { return raw[109]; }
  void setSuctionTime2(uint8_t v) { raw[96] = v; }
  void setSuctionTime3(uint8_t v) { raw[97] = v; }
  void setWipeDelay(uint8_t v) { raw[101] = v; }
  void setWorkTemperature(uint8_t v) { raw[102] = v; }
  void setTemperatureValid(uint8_t v) { raw[103] = v; }
  void setSuctionLevel(uint8_t v) { raw[104] = v; }
  void setSuctionTime4(uint8_t v) { raw[105] = v; }
  void setDeviceFlags(uint8_t v) { raw[106] = v; }
  void setFeatherLevel(uint8_t v) { raw[109] = v; }

  // Print start position in 1/150 inch including the base offset startOffset (1/60 inch);
  // GetStartPositionMm / SetStartPositionMm give it as the operator sees it.
  uint16_t printStartPosition() const { return U16(116); }
  uint16_t spitLength() const { return U16(120); }
  uint16_t jetStartPoint() const { return U16(124); }
  void setPrintStartPosition(uint16_t v) { SetU16(116, v); }
  void setSpitLength(uint16_t v) { SetU16(120, v); }
  void setJetStartPoint(uint16_t v) { SetU16(124, v); }

  // Machine identity range, bytes 132..155.
  const uint8_t* identity() const { return raw + kIdentityOffset; }
  uint16_t word136() const { return U16(136); }
  uint16_t machineCode() const { return U16(142); }
  uint16_t mainBoardSerial() const { return U16(148); }
  void setWord136(uint16_t v) { SetU16(136, v); }
  void setMachineCode(uint16_t v) { SetU16(142, v); }
  void setMainBoardSerial(uint16_t v) { SetU16(148, v); }

  // Ten driver IO assignments (bytes 156..165), low 7 bits each.
  uint8_t driverIo(size_t i) const { return i < 10 ? raw[156 + i] : 0; }
  void setDriverIo(size_t i, uint8_t v) {
    if (i < 10) raw[156 + i] = v;
  }

  uint8_t stationTop() const { return raw[166]; }
  uint8_t printSpitCount() const { return raw[167]; }
  uint8_t suctionStandard() const { return raw[168]; }
  uint8_t suctionCount() const { return raw[169]; }
  uint8_t temperatureSource() const { return raw[170]; }  // 0 manual, 1 main board, 2 carriage
  uint8_t suctionLevel2() const { return raw[172]; }
  uint8_t secondaryInkSpeed() const { return raw[173]; }
  uint8_t secondaryInkEnable() const { return raw[174]; }  // low nibble 0xF on, 0 off
  uint8_t startOffset() const { return raw[177]; }
  uint8_t headSpacing() const { return raw[179]; }
  uint8_t dryingDelay() const { return raw[182]; }
  uint8_t secondaryInkMaxTime() const { return raw[183]; }
  uint8_t cleanSpitCount() const { return raw[184]; }
  uint8_t bidirFine() const { return raw[185]; }
  void setStationTop(uint8_t v) { raw[166] = v; }
  void setPrintSpitCount(uint8_t v) { raw[167] = v; }
  void setSuctionStandard(uint8_t v) { raw[168] = v; }
  void setSuctionCount(uint8_t v) { raw[169] = v; }
  void setTemperatureSource(uint8_t v) { raw[170] = v; }
  void setSuctionLevel2(uint8_t v) { raw[172] = v; }
  void setSecondaryInkSpeed(uint8_t v) { raw[173] = v; }
  void setSecondaryInkEnable(uint8_t v) { raw[174] = v; }
  void setStartOffset(uint8_t v) { raw[177] = v; }
  void setHeadSpacing(uint8_t v) { raw[179] = v; }
  void setDryingDelay(uint8_t v) { raw[182] = v; }
  void setSecondaryInkMaxTime(uint8_t v) { raw[183] = v; }
  void setCleanSpitCount(uint8_t v) { raw[184] = v; }
  void setBidirFineByte(uint8_t v) { raw[185] = v; }

  // Usable carriage travel, 1/600 inch; 0 stands for 2150 mm.
  uint32_t carriageTravel() const { return U32(192); }
  void setCarriageTravel(uint32_t v) { SetU32(192, v); }

  uint8_t wiperDistance() const { return raw[197]; }
  uint8_t wiperSpeed() const { return raw[198]; }
  uint8_t moistureSpitCount() const { return raw[199]; }
  uint8_t unwindDelay() const { return raw[200]; }
  uint8_t takeUpDelay() const { return raw[201]; }
  uint16_t yPosition() const { return U16(202); }
  uint8_t colourBarWidth() const { return raw[214]; }
  uint8_t colourBarMargin() const { return raw[215]; }
  uint8_t spitDelay() const { return raw[216]; }
  uint8_t idleSpit() const { return raw[218]; }
  uint8_t whiteInkRate() const { return raw[219]; }
  uint8_t unwindForce() const { return raw[220]; }
  uint16_t cleanArea() const { return U16(226); }
  uint8_t suctionDepth() const { return raw[234]; }
  uint8_t wiperDepth() const { return raw[235]; }
  uint8_t panelFlags() const { return raw[236]; }
  uint8_t nozzleTestCount() const { return raw[237]; }
  uint16_t driverIoMask() const { return U16(238); }
  uint8_t separationDelay() const { return raw[242]; }
  uint8_t pumpInterval() const { return raw[243]; }
  uint16_t headWidth() const { return U16(246); }
  void setWiperDistance(uint8_t v) { raw[197] = v; }
  void setWiperSpeed(uint8_t v) { raw[198] = v; }
  void setMoistureSpitCount(uint8_t v) { raw[199] = v; }
  void setUnwindDelay(uint8_t v) { raw[200] = v; }
  void setTakeUpDelay(uint8_t v) { raw[201] = v; }
  void setYPosition(uint16_t v) { SetU16(202, v); }
  void setColourBarWidth(uint8_t v) { raw[214] = v; }
  void setColourBarMargin(uint8_t v) { raw[215] = v; }
  void setSpitDelay(uint8_t v) { raw[216] = v; }
  void setIdleSpit(uint8_t v) { raw[218] = v; }
  void setWhiteInkRate(uint8_t v) { raw[219] = v; }
  void setUnwindForce(uint8_t v) { raw[220] = v; }
  void setCleanArea(uint16_t v) { SetU16(226, v); }
  void setSuctionDepth(uint8_t v) { raw[234] = v; }
  void setWiperDepth(uint8_t v) { raw[235] = v; }
  void setPanelFlags(uint8_t v) { raw[236] = v; }
  void setNozzleTestCount(uint8_t v) { raw[237] = v; }
  void setDriverIoMask(uint16_t v) { SetU16(238, v); }
  void setSeparationDelay(uint8_t v) { raw[242] = v; }
  void setPumpInterval(uint8_t v) { raw[243] = v; }
  void setHeadWidth(uint16_t v) { SetU16(246, v); }
};

static_assert(sizeof(PrinterParameters) == kParameterBlockBytes);

// The one process-wide block, all zero until the first read.
PrinterParameters& CurrentParameters();
// The same block as a pointer.
PrinterParameters* GetPrinterParameters();
constexpr size_t ParameterBlockSize() {
  return kParameterBlockBytes;
}

// Pass index (0..4) of a pass count: 3 -> 1, 4 -> 2, 6 -> 3, 8 -> 4, any other -> 0.
uint8_t PassIndexOf(uint32_t passes);

// Copies the board identity (versions, codes, serials, machine code) from the block into `job`.
// Called by the thread that owns both (see JobParameterFields).
void CopyBoardIdentity(const PrinterParameters& block, JobParameterFields& job);

// Fetches the block from the printer (command 8) through ActiveParamChannel(). On success copies
// the identity and head fields into `job` and returns true; on failure returns false and leaves
// the block as it was.
bool ReadParameters(PrinterParameters& block, JobParameterFields& job);

// Copies the 252 bytes of the block to `dst` (the snapshot of the edit cycle).
void CopyParametersOut(const PrinterParameters& block, uint8_t dst[kParameterBlockBytes]);

// Replaces the block with the 252 bytes at `src`, except bytes 132..155, which keep their
// current values.
void LoadParametersKeepIdentity(PrinterParameters& block, const uint8_t src[kParameterBlockBytes]);

// Sends the bytes that differ from `snapshot` (command 9, up to 25 pairs each) and commits them
// (command 12) through ActiveParamChannel(). Returns kSaveNoChange (nothing sent, `outCount` not
// written), kSaveDone (`outCount` = number of changed bytes) or kSaveFailed (a write or the
// commit was not acknowledged; after a failed write nothing more is sent). The block keeps the
// edited values whatever the outcome. `job` is the job the block belongs to; the installed channel
// knows the device, so the save itself needs nothing of it.
uint8_t SaveParametersByDifference(const PrinterParameters& block,
                                   const uint8_t snapshot[kParameterBlockBytes], uint32_t& outCount,
                                   JobParameterFields& job);

// The 8-bit wrap-around sum of the second byte of each of `n` consecutive 2-byte pairs.
uint8_t PairChecksum(const uint8_t* pairs, size_t n);

// Bit 5 of byte 87 as 0/1; SetLeftToRight sets it when `flag` is 1 and clears it otherwise.
uint8_t GetLeftToRight(const PrinterParameters& block);
void SetLeftToRight(PrinterParameters& block, uint32_t flag);

// Bit 5 of byte 106 as 0/1.
uint8_t GetStartUpSpitMode(const PrinterParameters& block);

// Bytes 9..40 (32 bytes) to `dst`.
void GetChannelColours(const PrinterParameters& block, uint8_t dst[32]);
// The 8 bytes at `src` to bytes 9 + offset .. 16 + offset (offset 0 head A, 8 head B, 16 head C,
// 24 head D); an offset above 24 writes nothing.
void SetHeadChannelColours(PrinterParameters& block, const uint8_t src[8], size_t offset);

// Bytes 156..165 as a 10-byte record.
void GetDriverIo(const PrinterParameters& block, uint8_t dst[10]);
void SetDriverIo(PrinterParameters& block, const uint8_t src[10]);

// The fine value of pass index `passIndex` (0..4), decoded from sign and magnitude (0x80 is 0).
int32_t GetStepFine(const PrinterParameters& block, size_t passIndex);
// Stores -127..127 as sign and magnitude; refuses anything else (and a pass index above 4)
// with false, leaving the byte unchanged.
bool SetStepFine(PrinterParameters& block, size_t passIndex, int32_t value);

// The bidirectional fine value (tenths) of a resolution index: the local settings file's value
// when the file can be read (index above 3 taken as 3), else byte 185.
uint8_t GetBidirFine(const PrinterParameters& block, size_t resolutionIndex);
// Stores `value` in the local settings slot of the index and in byte 185; returns whether the
// settings file was written.
bool SetBidirFine(PrinterParameters& block, size_t resolutionIndex, uint8_t value);

// The print start position in mm as the operator sees it (0 while the position does not exceed
// the base offset), and its setter.
uint16_t GetStartPositionMm(const PrinterParameters& block);
void SetStartPositionMm(PrinterParameters& block, uint32_t mm);

// Writes "%02X%05d" of the low byte of machineCode and mainBoardSerial into `dst` (at most
// `dstSize` bytes including the terminator) and returns the text length (7).
size_t MachineIdText(const PrinterParameters& block, char* dst, size_t dstSize);

}  // namespace velmora
