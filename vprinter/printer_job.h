// One print job as the printer follows it: the Job create and Job start settings, the swaths
// printed (each swath number once), repeats, refusals, events and the totals that go into the
// job's report.
//
// Not thread-safe: the virtual printer calls it under its own lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vprinter/default_parameters.h"
#include "vprinter/head_data_decoder.h"
#include "vprinter/job_report.h"
#include "vprinter/mechanics.h"
#include "vprinter/page_stream.h"

namespace velmora::vprinter {

constexpr size_t kPacketBytes = 64;
constexpr size_t kSwathHeaderSize = 36;
constexpr size_t kSwathHeaderAt = 28;  // the header's place in the swath packet

// Printer job states as the replies carry them (word 2).
constexpr uint16_t kStateIdle = 0;
constexpr uint16_t kStateReady = 1;  // created, not started: nothing for the host to note
constexpr uint16_t kStateCancelled = 2;
constexpr uint16_t kStatePaused = 3;
constexpr uint16_t kStateRunning = 4;

// Checks the fields of a Job create packet and fills the report's create settings.
void ReadJobCreate(const uint8_t* packet, JobReport& report, std::vector<Violation>& violations);

// Checks a Job start packet against the job's create settings and the parameter block and fills
// the report's start settings.
void ReadJobStart(const uint8_t* packet, const ParameterBlock& parameters, JobReport& report,
                  std::vector<Violation>& violations);

class PrinterJob {
 public:
  PrinterJob(uint32_t number, const uint8_t* createPacket);

  JobReport& Report() { return report_; }
  const JobReport& Report() const { return report_; }
  const std::array<uint8_t, kPacketBytes>& CreatePacket() const { return create_; }
  const std::array<uint8_t, kPacketBytes>& StartPacket() const { return start_; }

  // Records the Job start packet (already checked) and, with `rebuildPage`, sets up the page
  // rebuild from the create and start packets and the parameter block.
  void Start(const uint8_t* packet, const ParameterBlock& parameters, bool rebuildPage = true,
             const Mechanics& mechanics = {}, uint32_t pageWidth = 0, uint32_t pageLines = 0);
  bool Started() const { return report_.started; }

  // Checks a swath header and its data length; faults go to `violations`.
  void CheckSwath(const uint8_t* header, uint32_t dataLength, const ParameterBlock& parameters,
                  std::vector<Violation>& violations) const;

  // How often `number` was printed already (0 or 1).
  bool Printed(uint32_t number) const { return printed_.count(number) != 0; }
  // Notes a repeat reception of a printed swath.
  void NoteRepeat(uint32_t number);
  // Prints a swath that was not printed before: records it, puts its drops on the page, feeds
  // the paper, checks the number order. Returns the printed-line count for its reply.
  uint32_t Print(const uint8_t* header, std::span<const uint8_t> data,
                 std::vector<Violation>& violations);

  // Writes the page to the PNG file `path` while the job runs, freeing the lines written. Call
  // after Start; without a page rebuild it does nothing.
  void StreamPageTo(const std::string& path);
  bool StreamsPage() const { return stream_ != nullptr; }
  // Completes the streamed page: true with the file written; false with the reason in `why`
  // ("" when the page is empty and no file was due).
  bool FinishPage(std::string* why);

  uint32_t PrintedLines() const { return report_.totals.printedLines; }
  // The page rebuilt so far; nullptr before Job start or when the page is not rebuilt.
  std::shared_ptr<HeadDataDecoder> Decoder() const { return decoder_; }
  // Copies the page's size and drop counts into the report.
  void SummarisePage();
  uint32_t HighestPrinted() const { return highest_; }

  // Milliseconds the pass of this header takes at its carriage speed (a swath without data only
  // moves the paper), including the paper feed.
  static uint32_t PassDurationMs(const uint8_t* header, uint32_t dataLength);

  uint16_t state = kStateReady;
  bool closed = false;
  // The last buffer query's data bytes, checked against the next swath.
  bool announced = false;
  uint32_t announcedBytes = 0;

  // Fault timing of this job.
  bool pullDone = false;
  uint32_t refusalsGiven = 0;
  bool noRoomStarted = false;
  uint32_t noRoomSince = 0;
  bool panelPaused = false;
  bool panelPauseDone = false;
  uint32_t panelPauseSince = 0;
  bool panelCancelDone = false;
  bool dropDone = false;
  bool badPositionDone = false;
  bool oversizeDone = false;

 private:
  JobReport report_;
  std::array<uint8_t, kPacketBytes> create_{};
  std::array<uint8_t, kPacketBytes> start_{};
  std::map<uint32_t, bool> printed_;
  std::shared_ptr<HeadDataDecoder> decoder_;
  std::unique_ptr<PagePngStream> stream_;
  uint32_t highest_ = 0;
  uint64_t linesFed_ = 0;
  uint32_t ratioLines_ = 0;  // advance of the last data swath, for converting empty swaths' steps
  uint32_t ratioSteps_ = 0;
};

}  // namespace velmora::vprinter
