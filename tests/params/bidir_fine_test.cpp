// The bidirectional fine value, kept per resolution in the local settings file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "params/printer_parameters.h"
#include "platform/paths.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

class BidirFine : public ::testing::Test {
 protected:
  testing::TempHome home_{"params_bidir"};
};

TEST_F(BidirFine, WithoutTheSettingsFileTheBlockByteCounts) {
  PrinterParameters block{};
  block.setBidirFineByte(6);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(GetBidirFine(block, i), 6) << i;
}

TEST_F(BidirFine, SetterStoresPerResolutionAndInTheBlock) {
  PrinterParameters block{};
  EXPECT_TRUE(SetBidirFine(block, 1, 4));
  EXPECT_EQ(block.bidirFine(), 4);
  EXPECT_TRUE(SetBidirFine(block, 9, 8));  // above 3 counts as 3
  EXPECT_EQ(block.bidirFine(), 8);
  EXPECT_TRUE(std::filesystem::exists(platform::SettingsFile()));
  block.setBidirFineByte(99);
  EXPECT_EQ(GetBidirFine(block, 0), 0);
  EXPECT_EQ(GetBidirFine(block, 1), 4);
  EXPECT_EQ(GetBidirFine(block, 3), 8);
  EXPECT_EQ(GetBidirFine(block, 200), 8);
}

TEST_F(BidirFine, AnUnwritableFileIsReportedButTheBlockIsSet) {
  // The settings folder's place is taken by a plain file, so nothing can be written.
  std::filesystem::create_directories(home_.Path());
  {
    std::FILE* f = std::fopen((home_.Path() + "/config").c_str(), "w");
    std::fclose(f);
  }
  PrinterParameters block{};
  EXPECT_FALSE(SetBidirFine(block, 2, 5));
  EXPECT_EQ(block.bidirFine(), 5);
}

}  // namespace
}  // namespace velmora
