// The printer's answers to hand-built messages, and the violations it records.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "vprinter/host_frames.h"

namespace velmora::vprinter::test {
namespace {

// Sends hand-built packets to a virtual printer and checks the reply words, the job state and the
// recorded violations. A swath with data goes as buffer query, command, data and reply, in that
// order; a paper advance leaves out the query and the data. A job is created and then started
// before its swaths count. Tests on the fixture share printer_ and host_, and with them the
// running message number, while tests that loop over cases with their own expected violations
// build a fresh printer and host for each case.
class PrinterProtocol : public ::testing::Test {
 protected:
  PrinterProtocol() : scopedClock_(clock_), host_(printer_) {}

  // Creates and starts a 300 x 600 dpi job of `lines` lines.
  void StartJob(uint32_t lineBits = 4000, uint32_t lines = 2000) {
    auto create = host_.Exchange(JobCreatePacket(300, 600, lineBits, lines));
    ASSERT_TRUE(create);
    // The word at byte 2 of a reply is the status: 1 for taken, 2 for refused. The word at byte 0
    // repeats the code that is answered.
    ASSERT_EQ(Get16(*create, 2), 1);
    auto start = host_.Exchange(JobStartPacket300(lineBits, lines));
    ASSERT_TRUE(start);
    ASSERT_EQ(Get16(*start, 2), 1);
  }

  // Sends swath `number` with `bytes` of data (0: a paper advance) and returns its reply.
  std::optional<std::vector<uint8_t>> Swath(uint32_t number, uint32_t bytes, uint8_t direction = 0,
                                            uint32_t linesFed = 0) {
    if (bytes > 0) {
      auto room = host_.Exchange(BufferQueryPacket(bytes));
      if (!room) return std::nullopt;
    }
    // The 399 is what a printed swath adds to printedLines, with or without data. The 8650 is the
    // paper feed in steps.
    if (!host_.Command(SwathPacket(number, bytes, direction, 399, 8650, linesFed)))
      return std::nullopt;
    if (bytes > 0 && !host_.Data(std::vector<uint8_t>(bytes, static_cast<uint8_t>(number))))
      return std::nullopt;
    return host_.Reply();
  }

  // The order of these members matters: scopedClock_ is built on clock_ and host_ on printer_.
  // Destruction runs backwards, so the printer is gone before the clock is taken away.
  platform::VirtualClock clock_{0};
  platform::ScopedClock scopedClock_;
  VirtualPrinter printer_;
  HandHost host_;
};

TEST_F(PrinterProtocol, ReadAnswersWithTheBlockUnderTheCode) {
  ParameterBlock block = DefaultParameterBlock();
  // Offsets 0 and 251 are the two ends of the 252-byte block, so a reply that is shifted or cut
  // short would show.
  block[0] = 77;
  block[251] = 0x5A;
  printer_.SetParameters(block);
  auto reply = host_.Exchange(ParamPacket(8));
  ASSERT_TRUE(reply);
  // 8 header bytes and 252 bytes of block make 260.
  ASSERT_GE(reply->size(), 260u);
  EXPECT_EQ(Get16(*reply, 0), 8);
  EXPECT_EQ(Get16(*reply, 2), 1);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), reply->begin() + 8));
  EXPECT_TRUE(printer_.Violations().empty());
}

TEST_F(PrinterProtocol, WritesTakeEffectOnlyWithTheCommit) {
  ASSERT_TRUE(host_.Exchange(WritePacket({{214, 12}, {0, 9}, {251, 200}})));
  EXPECT_EQ(printer_.Parameters()[214], DefaultParameterBlock()[214]);
  // Besides the printer's own copy, a read over the link must also show the old value. The block
  // starts at byte 8 of the reply, so offset 214 is byte 222.
  auto read = host_.Exchange(ParamPacket(8));
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)[8 + 214], DefaultParameterBlock()[214]);  // staged, not yet committed

  auto commit = host_.Exchange(ParamPacket(12));
  ASSERT_TRUE(commit);
  EXPECT_EQ(Get16(*commit, 0), 12);
  EXPECT_EQ(Get16(*commit, 2), 1);
  const ParameterBlock after = printer_.Parameters();
  EXPECT_EQ(after[214], 12);
  EXPECT_EQ(after[0], 9);
  EXPECT_EQ(after[251], 200);
  EXPECT_EQ(printer_.Commits(), 1u);
  // The commit also empties the staged list, so a later commit has none of these writes left to
  // apply.
  EXPECT_TRUE(printer_.StagedWrites().empty());
  EXPECT_TRUE(printer_.Violations().empty());
}

// One way to damage a write packet. spoil changes a well-formed packet in place, and kind is the
// violation the printer must record for it.
struct BadWriteCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
  const char* kind;
};

class BadWrite : public PrinterProtocol, public ::testing::WithParamInterface<BadWriteCase> {};

TEST_P(BadWrite, IsRefusedAndNothingIsStaged) {
  std::vector<uint8_t> packet = WritePacket({{214, 12}, {215, 3}});
  GetParam().spoil(packet);
  auto reply = host_.Exchange(packet);
  ASSERT_TRUE(reply);
  EXPECT_EQ(Get16(*reply, 0), 9);
  EXPECT_EQ(Get16(*reply, 2), 2);
  // A packet is refused as a whole: when one pair has the offset 252, the good pair beside it is
  // not staged either.
  EXPECT_TRUE(printer_.StagedWrites().empty());
  // Only the kind of this case is counted. The packet is changed after WritePacket has built it,
  // and violations of other kinds would not fail the test.
  EXPECT_EQ(CountKind(printer_.Violations(), GetParam().kind), 1u);
}

// Byte 6 is the count field, byte 7 the check byte, and the pairs start at byte 8. Flipping one
// bit of the check byte makes it wrong whatever its value was. Offset 252 is the first one past
// the block, whose last is 251.
INSTANTIATE_TEST_SUITE_P(
    Params, BadWrite,
    ::testing::Values(BadWriteCase{"CheckByte", [](auto& p) { p[7] ^= 0x10; }, "param-check-byte"},
                      BadWriteCase{"NoPairs", [](auto& p) { p[6] = 1; }, "param-write"},
                      BadWriteCase{"TooManyPairs", [](auto& p) { p[6] = 27; }, "param-write"},
                      BadWriteCase{"OffsetBeyondBlock", [](auto& p) { p[8] = 252; },
                                   "param-write"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PrinterProtocol, UnknownParameterCodeIsRefusedUnderItsCode) {
  auto reply = host_.Exchange(ParamPacket(11));
  ASSERT_TRUE(reply);
  EXPECT_EQ(Get16(*reply, 0), 11);
  EXPECT_EQ(Get16(*reply, 2), 2);
  EXPECT_EQ(CountKind(printer_.Violations(), "param-code"), 1u);
}

TEST_F(PrinterProtocol, JobCreateIsAnsweredWithTheBlock) {
  auto reply = host_.Exchange(JobCreatePacket(360, 1200, 9000, 3000));
  ASSERT_TRUE(reply);
  // The answer to a job create has the layout of a parameter read: an 8-byte header, then the 252
  // bytes of the block.
  ASSERT_GE(reply->size(), 260u);
  EXPECT_EQ(Get16(*reply, 0), 2);
  EXPECT_EQ(Get16(*reply, 2), 1);
  const ParameterBlock block = printer_.Parameters();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), reply->begin() + 8));
  // No start packet has been sent yet: the report is open from the create on and already holds the
  // fields of that packet.
  auto report = printer_.OpenReport();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->xResolution, 360);
  EXPECT_EQ(report->yResolution, 1200);
  EXPECT_EQ(report->lineBits, 9000u);
  EXPECT_EQ(report->totalLines, 3000u);
}

TEST_F(PrinterProtocol, AJobOfSwathsIsCountedAndReported) {
  StartJob();
  // 6400 is 20 * 320 and 6720 is 21 * 320, so both lengths are valid. The 0 is a paper advance,
  // which sends no buffer query; hence three queries for four swaths.
  const uint32_t sizes[] = {6400, 6400, 0, 6720};
  uint32_t number = 0;
  uint32_t lastLines = 0;
  for (uint32_t size : sizes) {
    ++number;
    auto reply = Swath(number, size, static_cast<uint8_t>(number % 2), number * 399);
    ASSERT_TRUE(reply) << number;
    EXPECT_EQ(Get16(*reply, 0), 4);
    EXPECT_EQ(Get16(*reply, 2), 1);
    EXPECT_EQ(Get16(*reply, 4), kStateRunning);
    // The line count comes as two 16-bit words, the high one first: words 1 and 2 would read as
    // 65,538. It must grow with each swath, the empty one included.
    const uint32_t lines = static_cast<uint32_t>(Get16(*reply, 8)) << 16 | Get16(*reply, 10);
    EXPECT_GT(lines, lastLines);
    lastLines = lines;
  }
  auto end = host_.Exchange(Packet64(5));
  ASSERT_TRUE(end);
  EXPECT_EQ(Get16(*end, 2), 1);

  const auto reports = printer_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  const JobReport& r = reports[0];
  EXPECT_EQ(r.outcome, JobOutcome::Ended);
  ASSERT_EQ(r.swaths.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.swaths[i].number, i + 1);
  EXPECT_EQ(r.totals.swathsPrinted, 4u);
  EXPECT_EQ(r.totals.dataSwaths, 3u);
  EXPECT_EQ(r.totals.emptySwaths, 1u);
  EXPECT_EQ(r.totals.dataBytes, 6400u + 6400u + 6720u);
  EXPECT_EQ(r.totals.printedLines, 4u * 399u);  // the empty swath's steps count as one advance
  EXPECT_EQ(r.totals.bufferQueries, 3u);
  // The text after << is evaluated only when the check fails, so violations[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(r.violations.empty()) << r.violations[0].kind << ": " << r.violations[0].detail;
  EXPECT_EQ(printer_.JobState(), kStateIdle);
}

TEST_F(PrinterProtocol, ASwathReceivedTwiceIsPrintedOnce) {
  StartJob();
  ASSERT_TRUE(Swath(1, 320));
  ASSERT_TRUE(Swath(2, 320));
  ASSERT_TRUE(Swath(2, 320));
  ASSERT_TRUE(Swath(3, 320));
  // The job has not ended, so its figures come from the open report rather than from Reports().
  const JobReport r = *printer_.OpenReport();
  EXPECT_EQ(r.totals.swathsReceived, 4u);
  EXPECT_EQ(r.totals.swathsPrinted, 3u);
  ASSERT_EQ(r.duplicates.size(), 1u);
  EXPECT_EQ(r.duplicates[0].number, 2u);
  // times counts the repeats, not the arrivals: swath 2 came twice, which is one repeat. Four
  // swaths received less one repeat leaves three printed, and the repeat adds no lines either.
  EXPECT_EQ(r.duplicates[0].times, 1u);
  EXPECT_EQ(r.totals.printedLines, 3u * 399u);
  EXPECT_TRUE(r.violations.empty());
}

TEST_F(PrinterProtocol, SwathNumbersOutOfOrderAreViolations) {
  StartJob();
  ASSERT_TRUE(Swath(1, 320));
  // Swath 3 still gets its reply; the missing number 2 is recorded as a violation and does not
  // stop the exchange.
  ASSERT_TRUE(Swath(3, 320));
  const JobReport r = *printer_.OpenReport();
  EXPECT_EQ(CountKind(r.violations, "swath-number-gap"), 1u);
}

TEST_F(PrinterProtocol, MessageSequenceMustAdvanceByOne) {
  ASSERT_TRUE(host_.Exchange(ParamPacket(8)));
  ASSERT_TRUE(host_.Exchange(ParamPacket(8)));
  EXPECT_TRUE(printer_.Violations().empty());
  // Sequence() gives access to the host's own counter, so this makes the next message skip three
  // numbers. The printer still answers it and records the jump once.
  host_.Sequence() += 3;
  ASSERT_TRUE(host_.Exchange(ParamPacket(8)));
  EXPECT_EQ(CountKind(printer_.Violations(), "message-sequence"), 1u);
}

TEST_F(PrinterProtocol, AResendUnderTheSameNumberIsNoViolation) {
  ASSERT_TRUE(host_.Exchange(ParamPacket(8)));
  host_.Sequence() -= 1;  // the same message again, as after the host's reply time-out
  ASSERT_TRUE(host_.Exchange(ParamPacket(8)));
  EXPECT_TRUE(printer_.Violations().empty());
  // Another message under a used number is still one.
  host_.Sequence() -= 1;
  // Code 12 in place of 8 makes the content differ under the same number, so the number alone does
  // not make a message a resend.
  ASSERT_TRUE(host_.Exchange(ParamPacket(12)));
  EXPECT_EQ(CountKind(printer_.Violations(), "message-sequence"), 1u);
  // Seen with no job open: in no job's report, listed apart.
  ASSERT_EQ(printer_.ViolationsOutsideJobs().size(), 1u);
  EXPECT_EQ(printer_.ViolationsOutsideJobs()[0].kind, "message-sequence");
}

TEST_F(PrinterProtocol, ACableThatIsNeverReplugged) {
  FaultPlan faults;
  faults.pullCableAt = 1;
  faults.replugAfterAttempts = kNeverReplug;
  printer_.SetFaults(faults);
  StartJob();
  // The result is left unchecked because the cable goes at this swath. What counts is the state of
  // the plug afterwards.
  Swath(1, 320);
  EXPECT_FALSE(printer_.Plugged());
  for (int attempt = 0; attempt < 50; ++attempt) ASSERT_FALSE(printer_.TryReopen());
  EXPECT_FALSE(printer_.Plugged());
}

TEST_F(PrinterProtocol, SwathDataOfAnotherLengthIsRefused) {
  StartJob();
  // Both 640 and 320 are multiples of 320, so the refusal can only come from the data not matching
  // the length announced in the command.
  ASSERT_TRUE(host_.Command(SwathPacket(1, 640)));
  ASSERT_TRUE(host_.Data(std::vector<uint8_t>(320, 1)));
  auto reply = host_.Reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(Get16(*reply, 2), 2);
  EXPECT_EQ(CountKind(printer_.Violations(), "swath-data-length"), 1u);
  EXPECT_EQ(printer_.OpenReport()->totals.swathsPrinted, 0u);
}

TEST_F(PrinterProtocol, FieldViolationsOfJobAndSwathPackets) {
  // One wrong field in an otherwise valid job. spoil gets all three packets because some values,
  // such as the carriage speed, appear in more than one and have to be changed together.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>& create, std::vector<uint8_t>& start,
                       std::vector<uint8_t>& swath)>
        spoil;
    const char* kind;
  };
  const Case cases[] = {
      {"StepOverlap", [](auto& c, auto&, auto&) { c[10] = 14; }, "job-create-field"},
      {"PassesOfY", [](auto&, auto& s, auto&) { s[8] = 4; }, "job-start-field"},
      {"DotClock", [](auto&, auto& s, auto&) { s[29] = 3; }, "job-start-field"},
      // A speed that is not the one of the printer's speed level, used consistently.
      {"CarriageSpeed",
       [](auto&, auto& s, auto& w) {
         s[9] = 40;
         // 48,000,000 / (40 * 150) = 8,000, halved 4,000 = 0xFA0, so the field becomes 0x600FA0.
         // The swath's speed word becomes 40 * 600 = 24,000. With all three derived from 40 they
         // agree with each other, and the speed itself is the one thing left to report.
         Put32(s, 36, (48000000u / (40 * 150)) / 2 | 0x600000u);
         Put16(w, 28 + 6, 40 * 600);
       },
       "job-start-field"},
      {"ShiftLength", [](auto&, auto& s, auto&) { Put16(s, 14, 999); }, "job-start-field"},
      {"ReservedHeaderField", [](auto&, auto&, auto& w) { Put16(w, 28 + 12, 1); }, "swath-header"},
      {"SwathSpeed", [](auto&, auto&, auto& w) { Put16(w, 28 + 6, 100); }, "swath-header"},
      {"ForwardPassBackwards", [](auto&, auto&, auto& w) { Put16(w, 28 + 8, 2000); },
       "swath-position"},
      {"BeyondTravel", [](auto&, auto&, auto& w) { Put16(w, 28 + 10, 60000); }, "swath-position"},
      {"DataNotMultipleOf320", [](auto&, auto&, auto& w) { Put32(w, 8, 330); },
       "swath-data-length"},
      {"PacketPadding", [](auto&, auto&, auto& w) { w[20] = 1; }, "swath-packet-field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new printer for each case: the check below wants exactly one violation in all, and the
    // list would otherwise carry over.
    VirtualPrinter printer;
    HandHost host(printer);
    auto create = JobCreatePacket(300, 600, 4000, 2000);
    auto start = JobStartPacket300(4000, 2000);
    auto swath = SwathPacket(1, 320);
    c.spoil(create, start, swath);
    ASSERT_TRUE(host.Exchange(create));
    ASSERT_TRUE(host.Exchange(start));
    ASSERT_TRUE(host.Command(swath));
    // The length is read back from the spoiled packet, so the case with 330 sends 330 bytes. The
    // violation then comes from the length not being a multiple of 320, not from data that differs
    // from the announced length.
    const uint32_t bytes = Get32(swath, 8);
    ASSERT_TRUE(host.Data(std::vector<uint8_t>(bytes, 1)));
    ASSERT_TRUE(host.Reply());
    const auto violations = printer.Violations();
    EXPECT_EQ(CountKind(violations, c.kind), 1u);
    EXPECT_EQ(violations.size(), 1u) << violations[0].kind;
  }
}

TEST_F(PrinterProtocol, PauseResumeAndCancelChangeTheState) {
  StartJob();
  ASSERT_TRUE(Swath(1, 320));
  auto pause = host_.Exchange(Packet64(7));
  ASSERT_TRUE(pause);
  EXPECT_EQ(Get16(*pause, 4), kStatePaused);
  auto query = host_.Exchange(Packet64(10));
  ASSERT_TRUE(query);
  EXPECT_EQ(Get16(*query, 4), kStatePaused);
  EXPECT_EQ(Get16(*query, 12), 0x1122);
  const ParameterBlock block = printer_.Parameters();
  // The status reply carries parameter bytes 8 to 77, 70 in all, starting at its own byte 14.
  EXPECT_TRUE(std::equal(block.begin() + 8, block.begin() + 78, query->begin() + 14));
  // Codes of Packet64 and ParamPacket are separate: 8 resumes the job here, while ParamPacket(8)
  // reads the parameter block.
  auto resume = host_.Exchange(Packet64(8));
  ASSERT_TRUE(resume);
  EXPECT_EQ(Get16(*resume, 4), kStateRunning);
  auto cancel = host_.Exchange(Packet64(9));
  ASSERT_TRUE(cancel);
  EXPECT_EQ(Get16(*cancel, 4), kStateCancelled);
  auto again = host_.Exchange(Packet64(9));  // the host repeats cancel until it sees it
  ASSERT_TRUE(again);
  EXPECT_EQ(Get16(*again, 2), 1);
  const JobReport r = printer_.Reports().at(0);
  EXPECT_EQ(r.outcome, JobOutcome::CancelledByHost);
  std::vector<std::string> events;
  for (const JobEvent& e : r.events) events.push_back(e.event);
  // Two cancels were sent but one is listed: the repeat is answered with status 1 and adds no
  // event.
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume", "cancel"}));
  EXPECT_TRUE(printer_.Violations().empty());
}

TEST_F(PrinterProtocol, RealtimePacesEachPassByTheCarriageAndTheFeed) {
  // A pass of 876/150 inch at 46 inch/s (speed field 27,600) takes 126 ms, the feed of 8,650
  // steps at 20,000 steps/s 432 ms; a paper advance alone only the feed.
  struct Case {
    bool realtime;
    uint32_t bytes;
    uint64_t sleptMs;
  };
  // Each time is cut to whole milliseconds before the two are added: 126.9 gives 126 and 432.5
  // gives 432, together 558, where the exact sum would give 559.
  for (Case c : {Case{true, 320, 126 + 432}, Case{true, 0, 432}, Case{false, 320, 0}}) {
    SCOPED_TRACE(std::to_string(c.realtime) + "/" + std::to_string(c.bytes));
    VirtualPrinterConfig config;
    config.realtime = c.realtime;
    VirtualPrinter printer(config);
    HandHost host(printer);
    ASSERT_TRUE(host.Exchange(JobCreatePacket(300, 600, 4000, 2000)));
    ASSERT_TRUE(host.Exchange(JobStartPacket300(4000, 2000)));
    // Taken after the job packets, so that only the time of the swath is measured. The local
    // printer sleeps on the fixture's clock_, which scopedClock_ has put in place.
    const uint64_t before = clock_.SleptMs();
    ASSERT_TRUE(host.Command(SwathPacket(1, c.bytes)));
    if (c.bytes > 0) {
      ASSERT_TRUE(host.Data(std::vector<uint8_t>(c.bytes, 1)));
    }
    // Checked before the reply is fetched: the whole time has passed once the command and its data
    // are in.
    EXPECT_EQ(clock_.SleptMs() - before, c.sleptMs);
    ASSERT_TRUE(host.Reply());
  }
}

TEST_F(PrinterProtocol, SwathsOutsideAJobAreViolationsUnlessThePrinterGaveTheJobUp) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> before;  // packets sent first
    size_t violations;
  };
  // The same query and swath follow each of these openings. A job ended with code 5 leaves the
  // printer as if there were none, and the two messages give two violations. After a cancel with
  // code 9 they are tolerated, though still not printed.
  const Case cases[] = {
      {"NoJobYet", {}, 2},
      {"AfterJobEnd",
       {JobCreatePacket(300, 600, 4000, 2000), JobStartPacket300(4000, 2000), Packet64(5)},
       2},
      {"AfterCancel",
       {JobCreatePacket(300, 600, 4000, 2000), JobStartPacket300(4000, 2000), Packet64(9)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPrinter printer;
    HandHost host(printer);
    for (const auto& packet : c.before) ASSERT_TRUE(host.Exchange(packet));
    ASSERT_TRUE(host.Exchange(BufferQueryPacket(320)));
    ASSERT_TRUE(host.Command(SwathPacket(1, 320)));
    ASSERT_TRUE(host.Data(std::vector<uint8_t>(320, 1)));
    auto reply = host.Reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(printer.Violations().size(), c.violations);
    for (const JobReport& r : printer.Reports()) EXPECT_EQ(r.totals.swathsPrinted, 0u);
  }
}

TEST_F(PrinterProtocol, ReadWithNothingToAnswerFails) {
  EXPECT_FALSE(printer_.BulkRead(2, 128));
  EXPECT_EQ(CountKind(printer_.Violations(), "read-without-reply"), 1u);
}

}  // namespace
}  // namespace velmora::vprinter::test

namespace velmora::vprinter {
namespace {

TEST(FaultOptions, APulledCableStaysOutUnlessReplugAfterIsGiven) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> options;
    uint32_t replugAfter;
  };
  // pull-cable-at alone must mean that the cable stays out, but it must not overwrite a
  // replug-after given before it, so both orders are tried. The explicit 0 checks that zero is not
  // mistaken for an option left out.
  const std::vector<Case> cases = {
      {{{"pull-cable-at", "3"}}, kNeverReplug},
      {{{"pull-cable-at", "3"}, {"replug-after", "2"}}, 2},
      {{{"replug-after", "2"}, {"pull-cable-at", "3"}}, 2},
      {{{"replug-after", "0"}, {"pull-cable-at", "3"}}, 0},
  };
  for (const Case& c : cases) {
    FaultPlan plan;
    for (const auto& [name, value] : c.options) {
      std::string why;
      ASSERT_TRUE(ApplyFaultOption(name, value, plan, &why)) << why;
    }
    EXPECT_EQ(plan.replugAfterAttempts, c.replugAfter) << c.options.size();
  }
}

}  // namespace
}  // namespace velmora::vprinter
