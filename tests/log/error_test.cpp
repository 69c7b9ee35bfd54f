// Error codes: storing, the sticky "Can't link", the texts and their message box.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "log/log_test_support.h"

namespace velmora::testing {
namespace {

using Errors = LogFixture;

// The log is opened first because a line logged before that is dropped. The file then holds the
// version line, which ends in CR LF, and the error line, which ends in a bare LF. The texts are
// English because the fixture sets LC_ALL to C.
TEST_F(Errors, StoresTheCodeLogsItAndShowsATipBox) {
  ASSERT_EQ(OpenJobLog(*job_), 0);
  SetError(*job_, 9);
  EXPECT_EQ(job_->errorCode.load(), 9);
  auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Pc user cancel job");
  EXPECT_EQ(boxes[0].caption, "Tip");
  EXPECT_EQ(boxes[0].buttons, ui::Buttons::Ok);
  EXPECT_EQ(boxes[0].icon, ui::Icon::None);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(FileText(job_->logPath), "V103(10) \r\nError: Pc user cancel job\n");
}

// Code 4 gives way to "Can't link", but the 9 and the 0 after it do not replace that code. All
// four calls still open a box, so the box text follows the code passed in and not the code stored.
TEST_F(Errors, CantLinkIsNeverReplacedButLaterBoxesStillShow) {
  SetError(*job_, 4);
  SetError(*job_, kErrorCantLink);
  SetError(*job_, 9);
  SetError(*job_, 0);
  EXPECT_EQ(job_->errorCode.load(), kErrorCantLink);
  auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[1].text, "Can't link");
  EXPECT_EQ(boxes[2].text, "Pc user cancel job");
  EXPECT_EQ(boxes[3].text, "No error");
}

// An ordinary code such as 26 is overwritten by 0, so zero counts as a real code with its own box
// and not as a call to ignore.
TEST_F(Errors, CodeZeroIsStoredAndShown) {
  SetError(*job_, 26);
  SetError(*job_, 0);
  EXPECT_EQ(job_->errorCode.load(), 0);
  ASSERT_EQ(ui_.MessageCount(), 2u);
  EXPECT_EQ(ui_.Messages()[1].text, "No error");
}

// Each round makes 120 calls from six threads, and exactly one of them, the eleventh of thread 3,
// raises "Can't link". Checking the stored code and then writing it in two separate steps would
// let a late 8 overwrite it.
TEST_F(Errors, CantLinkWinsAgainstConcurrentErrors) {
  for (int round = 0; round < 20; ++round) {
    // The field is reset directly, since SetError with 0 would leave a sticky code from the
    // previous round in place.
    job_->errorCode = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) SetError(*job_, t == 3 && i == 10 ? kErrorCantLink : 8);
      });
    }
    for (std::thread& th : threads) th.join();
    ASSERT_EQ(job_->errorCode.load(), kErrorCantLink) << "round " << round;
  }
}

TEST_F(Errors, ShowErrorBoxReturnsTheButtonPressed) {
  // The one queued answer is used up by the first box; the second finds the queue empty and gets
  // Ok.
  ui_.QueueAnswer(ui::Answer::Cancel);
  EXPECT_EQ(ShowErrorBox(*job_, 7), static_cast<int>(ui::Answer::Cancel));
  EXPECT_EQ(ShowErrorBox(*job_, 7), static_cast<int>(ui::Answer::Ok));
  EXPECT_EQ(job_->errorCode.load(), 0);  // the box alone stores nothing
}

TEST_F(Errors, CodesOutsideTheTableGiveAnEmptyText) {
  // The first two values lie just outside either end of the table, where an off-by-one in the
  // range check would show.
  for (int code : {-1, kErrorCodeCount, 255, 65535}) {
    EXPECT_STREQ(ErrorText(code, false), "") << code;
    EXPECT_STREQ(ErrorText(code, true), "") << code;
  }
  SetError(*job_, 200);
  EXPECT_EQ(job_->errorCode.load(), 200);
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Messages()[0].text, "");
}

TEST_F(Errors, EveryCodeHasATextInBothLanguages) {
  for (int code = 0; code < kErrorCodeCount; ++code) {
    EXPECT_GT(std::strlen(ErrorText(code, false)), 0u) << code;
    EXPECT_GT(std::strlen(ErrorText(code, true)), 0u) << code;
    // strlen counts bytes, and a Chinese character takes three of them in UTF-8, so the limit is
    // reached well before 256 characters.
    EXPECT_LT(std::strlen(ErrorText(code, true)), 256u) << code;
  }
  EXPECT_STREQ(ErrorText(31, false),
               "Device link fail!, please check:\r\n         Is cable link right?\r\n"
               "         Have usb driver installed?\r\n         Is printer power on now?");
  EXPECT_STREQ(ErrorText(31, true),
               "无法连接打印设备，请确认\n\n         USB连线是否正确?\n\n"
               "         USB驱动是否安装成功?\n\n         打印机是否已经上电?");
  EXPECT_EQ(std::string(ErrorText(1, false)).rfind("IP error, please set as:", 0), 0u);
  EXPECT_EQ(std::string(ErrorText(1, true)).rfind("IP地址异常,请将IP设为:", 0), 0u);
}

struct LocaleCase {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  bool chinese;
};

// The rows fix the precedence: LC_ALL beats LANG in row four, and LC_MESSAGES beats LANG in row
// three. With nothing set the texts are English.
TEST_F(Errors, LanguageFollowsTheLocale) {
  const LocaleCase cases[] = {
      {"zh_CN.UTF-8", nullptr, nullptr, true},  {nullptr, nullptr, "zh_TW.UTF-8", true},
      {nullptr, "zh_CN", "en_US.UTF-8", true},  {"en_US.UTF-8", nullptr, "zh_CN.UTF-8", false},
      {nullptr, nullptr, "de_DE.UTF-8", false}, {nullptr, nullptr, nullptr, false},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + "/" + (c.lcMessages ? c.lcMessages : "-") +
                 "/" + (c.lang ? c.lang : "-"));
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    // Boxes of the previous pass are cleared so that the count of one holds for each locale.
    ui_.ClearRecords();
    SetError(*job_, 10);
    ASSERT_EQ(ui_.MessageCount(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text,
              c.chinese ? "用户取消作业(在打印机端)" : "Printer user cancel job");
    EXPECT_STREQ(ErrorText(28), c.chinese
                                    ? "#周期#参数设置异常,请设为2000，保存后并重启打印机"
                                    : "#Period# error, please set 2000, save and reset printer!");
  }
}

TEST_F(Errors, TheRaisingThreadWaitsUntilTheBoxIsClosed) {
  ui_.SetHold(true);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    SetError(*job_, 8);
    returned = true;
  });
  // Without this wait the checks below could run before the worker has reached its box.
  ASSERT_TRUE(ui_.WaitForHeld(1));
  EXPECT_EQ(job_->errorCode.load(), 8);  // stored before the box opens
  EXPECT_FALSE(returned.load());
  // The box must be answered before the join, because the worker stays inside SetError until then.
  ASSERT_TRUE(ui_.AnswerHeld(ui::Answer::Ok));
  worker.join();
  EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace velmora::testing
