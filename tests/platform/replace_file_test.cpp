// Replacing a file's contents: the new contents land whole, the old file's permissions stay,
// nothing is left beside the target, and temporary files an interrupted write left behind are
// removed by the next write.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_home.h"

namespace velmora::platform {
namespace {

class ReplaceFile : public ::testing::Test {
 protected:
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    // Only bare names are kept, and as a set, so the comparisons depend neither on the temporary
    // path nor on the order in which the folder is read.
    for (const auto& e : std::filesystem::directory_iterator(home_.Path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  std::string Target() const { return home_.Path() + "/Dravo.dat"; }

  testing::TempHome home_{"velmora-replace"};
};

TEST_F(ReplaceFile, WritesTheWholeContentsAndLeavesNothingBeside) {
  ASSERT_TRUE(ReplaceFileContents(Target(), "first", 5));
  EXPECT_EQ(testing::FileText(Target()), "first");
  // 0600 differs from the usual mode of a new file, so the check below shows that the mode was
  // carried over to the new contents.
  chmod(Target().c_str(), 0600);
  ASSERT_TRUE(ReplaceFileContents(Target(), "second!", 7));
  EXPECT_EQ(testing::FileText(Target()), "second!");
  struct stat st {};
  ASSERT_EQ(stat(Target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(), std::set<std::string>{"Dravo.dat"});
}

TEST_F(ReplaceFile, AFolderThatIsNotThereFailsAndKeepsNothing) {
  EXPECT_FALSE(ReplaceFileContents(home_.Path() + "/missing/x.lsd", "x", 1));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ReplaceFile, TemporariesOfEarlierWritesAreRemoved) {
  // Only the first two go: an optional dot, the target's name, a dot and six letters or digits.
  // The others have eight characters, three characters, another file's name, or six characters
  // with punctuation among them.
  for (const char* name : {".Dravo.dat.a1B2c3", "Dravo.dat.Zz9yX8", ".Dravo.dat.toolong7",
                           "Dravo.dat.bak", "other.dat.a1B2c3", ".Dravo.dat.a-b_c."}) {
    std::ofstream(home_.Path() + "/" + name) << "left";
  }
  ASSERT_TRUE(ReplaceFileContents(Target(), "new", 3));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Dravo.dat", ".Dravo.dat.toolong7", "Dravo.dat.bak",
                                              "other.dat.a1B2c3", ".Dravo.dat.a-b_c."}));
}

TEST_F(ReplaceFile, AKilledWriterLeavesTheOldFileAndTheNextWriteCleansUp) {
  ASSERT_TRUE(ReplaceFileContents(Target(), "old", 3));
  // Eight megabytes make each write long enough for the kill to have a good chance of landing
  // inside one.
  const std::vector<char> big(8 << 20, 'n');
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes the file over and over; tells the parent once the first write is under way.
    char go = 1;
    // The child leaves with _exit so that it does not run the test program's exit handlers a
    // second time.
    if (write(ready[1], &go, 1) != 1) _exit(1);
    for (;;) ReplaceFileContents(Target(), big.data(), big.size());
  }
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  // SIGKILL cannot be caught, so the child gets no chance to tidy up.
  kill(child, SIGKILL);
  int status = 0;
  // Waiting here makes sure that the child is gone before the file is read.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  const std::string text = testing::FileText(Target());
  // The kill may come before, during or after a replacement, so both the old and the complete new
  // contents are right; a size in between is not.
  EXPECT_TRUE(text == "old" || text.size() == big.size()) << "a partial file: " << text.size();
  ASSERT_TRUE(ReplaceFileContents(Target(), "after", 5));
  EXPECT_EQ(Entries(), std::set<std::string>{"Dravo.dat"});
}

}  // namespace
}  // namespace velmora::platform
