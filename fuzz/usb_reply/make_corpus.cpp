// Writes the seed corpus of the usb_reply fuzz target: the replies of a whole job, each reply
// kind on its own, messages of several packets, and broken packets.
// Usage: usb_reply_make_corpus <folder>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/corpus_writer.h"

using namespace velmora::fuzz_corpus;

namespace {

// Control bytes: the awaited reply (index into the target's table) and the length rule.
enum Awaited : uint8_t {
  kJobCreate = 0,
  kJobStart = 1,
  kSwath = 2,
  kJobEnd = 3,
  kPause = 4,
  kResume = 5,
  kCancel = 6,
  kStateQuery = 7,
  kParameter = 11,
  kUnknown = 15,
};
constexpr uint8_t kBeyondBuffer = 1 << 4;
constexpr uint8_t kOneShort = 2 << 4;
constexpr uint8_t kLargest = 3 << 4;

constexpr uint16_t kOnly = 0xF008, kFirst = 0xF001, kMiddle = 0xF004, kLast = 0xF002;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> b;
  size_t at = 0;
  for (uint16_t w : words) {
    Put16(b, at, w);
    at += 2;
  }
  return b;
}

// One packet: header (position in word 8, data words in word 11) and up to 48 data words.
std::vector<uint8_t> Packet(uint16_t position, const std::vector<uint8_t>& data,
                            uint16_t claimedWords) {
  std::vector<uint8_t> p(128, 0);
  const uint16_t sync[7] = {0xABCD, 0xEC38, 0xB92B, 0x7CAE, 0x9899, 0xC2F0, 0xDC35};
  for (int i = 0; i < 7; ++i) Put16(p, 2 * i, sync[i]);
  Put16(p, 14, 0x0BAA);
  Put16(p, 16, position);
  Put16(p, 22, claimedWords);
  std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), 96), p.begin() + 32);
  return p;
}

// The input records of one reply message, cut into packets of 48 words; the control byte goes
// with the last packet.
void AddMessage(std::vector<uint8_t>& input, std::vector<uint8_t> message, uint8_t control) {
  if (message.size() % 2) message.push_back(0);
  const size_t words = message.size() / 2;
  const size_t packets = std::max<size_t>(1, (words + 47) / 48);
  for (size_t i = 0; i < packets; ++i) {
    const size_t first = i * 48;
    const size_t n = std::min<size_t>(48, words - std::min(words, first));
    const uint16_t position = packets == 1       ? kOnly
                              : i == 0           ? kFirst
                              : i + 1 == packets ? kLast
                                                 : kMiddle;
    const std::vector<uint8_t> data(message.begin() + static_cast<long>(2 * first),
                                    message.begin() + static_cast<long>(2 * (first + n)));
    input.push_back(i + 1 == packets ? control : 0);
    const std::vector<uint8_t> p = Packet(position, data, static_cast<uint16_t>(n));
    input.insert(input.end(), p.begin(), p.end());
  }
}

// "Job create" accepted: kind, status, two words, then a parameter block on which the print base
// setup succeeds for the target's job (one Dx5 head A).
std::vector<uint8_t> JobCreateReply() {
  std::vector<uint8_t> m = Words({2, 1, 0, 0});
  std::vector<uint8_t> block(252, 0);
  const uint8_t headA[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  std::copy(headA, headA + 8, block.begin() + 9);
  for (size_t i = 17; i <= 24; ++i) block[i] = 4;
  block[72] = 1000 & 0xFF;
  block[73] = 1000 >> 8;
  block[82] = 10;
  block[83] = 1;
  block[90] = 0x10;
  block[216] = 0x02;
  block[219] = 100;
  m.insert(m.end(), block.begin(), block.end());
  return m;
}

std::vector<uint8_t> StateQueryReply(uint16_t state) {
  std::vector<uint8_t> m = Words({10, 1, state, 0, 0, 0, 0x1122});
  m.resize(14 + 70, 0);
  m[14 + 33] = 21;           // bidirectional value of the first resolution
  m[14 + 64] = 1100 & 0xFF;  // feed calibration
  m[14 + 65] = 1100 >> 8;
  return m;
}

// An input: geometry byte, buffer-size selector, then the messages.
std::vector<uint8_t> Input(uint8_t geometry, uint8_t bufferSize) {
  return {geometry, bufferSize};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  gFolder = argv[1];

  std::vector<uint8_t> in = Input(0x01, 0);
  AddMessage(in, JobCreateReply(), kJobCreate);
  AddMessage(in, Words({3, 1}), kJobStart);
  AddMessage(in, Words({4, 1, 4, 0, 0, 120}), kSwath);
  AddMessage(in, Words({4, 1, 3, 0, 0, 240, 1, 2}), kSwath);
  AddMessage(in, StateQueryReply(6), kStateQuery);
  AddMessage(in, Words({4, 1, 0, 0, 1, 0}), kSwath);
  AddMessage(in, Words({5, 1}), kJobEnd);
  Save("whole-job.bin", in);

  in = Input(0x0F, 0);
  AddMessage(in, JobCreateReply(), kJobCreate);
  Save("job-create-450x2400.bin", in);
  in = Input(0x00, 12);  // 260-byte buffer: exactly the reply
  AddMessage(in, JobCreateReply(), kJobCreate | kBeyondBuffer);
  Save("job-create-tight-buffer.bin", in);
  for (uint16_t readiness : {0, 3, 0x53, 9}) {
    in = Input(0x01, 0);
    AddMessage(in, Words({2, 0, 0, readiness}), kJobCreate);
    const std::string name = "job-create-not-ready-" + std::to_string(readiness) + ".bin";
    Save(name.c_str(), in);
  }
  in = Input(0x01, 0);
  for (uint16_t state : {0, 1, 2, 3, 4, 5, 6, 7})
    AddMessage(in, Words({4, 1, state, 0, 0x0001, 0x2000}), kSwath);
  Save("swath-states.bin", in);
  in = Input(0x01, 0);
  AddMessage(in, Words({4, 1, 4}), kSwath);
  AddMessage(in, Words({4, 1, 0}), kSwath | kOneShort);
  AddMessage(in, Words({4}), kSwath | kLargest);
  Save("swath-short-replies.bin", in);
  in = Input(0x02, 0);
  AddMessage(in, Words({7, 1, 3, 0, 0, 1, 2, 3}), kPause);
  AddMessage(in, Words({8, 1}), kResume);
  AddMessage(in, Words({9, 1}), kCancel);
  AddMessage(in, Words({5, 0}), kJobEnd);
  AddMessage(in, Words({1, 1}), kParameter);
  AddMessage(in, Words({99, 1}), kUnknown);
  Save("pause-resume-cancel.bin", in);
  in = Input(0x03, 0);
  for (uint16_t state : {0, 2, 4}) AddMessage(in, StateQueryReply(state), kStateQuery);
  std::vector<uint8_t> shortLive = StateQueryReply(4);
  shortLive.resize(40);
  AddMessage(in, shortLive, kStateQuery);
  Save("state-queries.bin", in);

  // Packets that break the rules.
  in = Input(0x01, 0);
  in.push_back(kSwath);
  std::vector<uint8_t> p = Packet(0x1234, Words({4, 1, 4}), 3);
  in.insert(in.end(), p.begin(), p.end());
  in.push_back(kSwath);
  p = Packet(kOnly, Words({4, 1, 4}), 49);  // claims more words than a packet holds
  in.insert(in.end(), p.begin(), p.end());
  in.push_back(kSwath);
  p = Packet(kOnly, Words({4, 1, 4}), 0xFFFF);
  in.insert(in.end(), p.begin(), p.end());
  Save("bad-packets.bin", in);
  in = Input(0x01, 0);
  in.push_back(kSwath);
  p = Packet(kOnly, Words({4, 1, 4}), 3);
  in.insert(in.end(), p.begin(), p.begin() + 40);  // a short read
  Save("short-packet.bin", in);
  in = Input(0x01, 0);
  in.push_back(kSwath);
  p = Packet(kLast, Words({4, 1, 4}), 3);  // a last packet without a first one
  in.insert(in.end(), p.begin(), p.end());
  AddMessage(in, JobCreateReply(), kJobCreate);
  Save("last-without-first.bin", in);
  in = Input(0x01, 5);  // an 8-byte buffer: the job-create reply overflows it
  AddMessage(in, JobCreateReply(), kJobCreate);
  AddMessage(in, Words({3, 1}), kJobStart);
  Save("small-buffer.bin", in);
  in = Input(0x01, 1);  // no buffer at all
  AddMessage(in, Words({3, 1}), kJobStart);
  Save("no-buffer.bin", in);
  Save("empty.bin", {});

  std::printf("wrote %d files\n", gWritten);
  return 0;
}
