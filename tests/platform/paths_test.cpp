/*
 * Checks where the program puts its logs, settings and tables, and how folders are made.
 * VELMORA_HOME gathers everything under one root; without it the XDG variables apply, and then the
 * defaults under HOME. The path tests only compare strings, while the last test works on the real
 * disk.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "env_guard.h"

namespace velmora::platform {
namespace {

TEST(PathsTest, VelmoraHomeRootsEveryFolder) {
  EnvGuard env;
  env.Set("VELMORA_HOME", "/tmp/vh");
  EXPECT_EQ(LogFolder(), "/tmp/vh/state/Q7Debug");
  EXPECT_EQ(TranslationFile(), "/tmp/vh/state/Q7Debug/tmp.dat");
  EXPECT_EQ(SettingsFile(), "/tmp/vh/config/Dravo.dat");
  EXPECT_EQ(TableFolder(), "/tmp/vh/data");
}

TEST(PathsTest, XdgFoldersAreUsedWithoutVelmoraHome) {
  EnvGuard env;
  env.Set("VELMORA_HOME", nullptr);
  env.Set("XDG_STATE_HOME", "/x/state");
  env.Set("XDG_CONFIG_HOME", "/x/config");
  env.Set("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(LogFolder(), "/x/state/velmora/Q7Debug");
  EXPECT_EQ(SettingsFile(), "/x/config/velmora/Dravo.dat");
  EXPECT_EQ(TableFolder(), "/x/data/velmora");
}

TEST(PathsTest, RelativeXdgValuesAreIgnoredInFavourOfHome) {
  EnvGuard env;
  env.Set("VELMORA_HOME", nullptr);
  // XDG paths must be absolute, so this one counts as unset and falls back to HOME, just as the
  // config folder does with no value.
  env.Set("XDG_STATE_HOME", "relative/state");
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("HOME", "/home/op");
  EXPECT_EQ(LogFolder(), "/home/op/.local/state/velmora/Q7Debug");
  EXPECT_EQ(SettingsFile(), "/home/op/.config/velmora/Dravo.dat");
}

TEST(PathsTest, MakeFoldersCreatesParentsAndRefusesAFileInTheWay) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time apart, and the removal clears what an earlier
  // run with the same id left.
  const fs::path root = fs::temp_directory_path() / ("velmora_paths_" + std::to_string(getpid()));
  fs::remove_all(root);
  EXPECT_EQ(MakeFolders((root / "a/b/c").string()), 0);
  EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
  EXPECT_EQ(MakeFolders((root / "a/b/c").string()), 0);  // existing is fine
  std::FILE* f = std::fopen((root / "file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A plain file blocks the path both as its last part and as a parent.
  EXPECT_NE(MakeFolders((root / "file").string()), 0);
  EXPECT_NE(MakeFolders((root / "file/sub").string()), 0);
  EXPECT_TRUE(FileExists((root / "file").string()));
  EXPECT_FALSE(FileExists((root / "missing").string()));
  fs::remove_all(root);
}

}  // namespace
}  // namespace velmora::platform
