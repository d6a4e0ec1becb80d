// The search for the game's data folder: its order, what counts as a find, and what is said
// when nothing is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AssetsLocation.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

namespace fs = std::filesystem;

/// A program folder `bin` with candidate data folders around it, as an install lays them out.
class AssetsLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(chosen);
    }
    /// A folder that holds the game's settings record.
    static std::string MakeData(const std::string& dir) {
        fs::create_directories(dir + "/scenes");
        std::ofstream(dir + "/scenes/game.json") << "{}";
        return dir;
    }
    TempDir root;
    const std::string bin = root.Path() + "/prefix/bin";
    const std::string beside = bin + "/assets";
    /// ../share/upshot/assets in the default install layout.
    const std::string installed =
        (fs::path(bin) / AssetsLocation::InstalledRelativeToProgram()).lexically_normal().string();
    const std::string chosen = root.Path() + "/chosen";
};

TEST_F(AssetsLocationTest, TheFirstPlaceThatFitsWins) {
    struct Case {
        const char* name;
        bool option, environment, besideProgram, installedFolder;
        std::string expected;
    };
    const std::string none;
    const Case cases[] = {
        {"--assets over everything", true, true, true, true, chosen},
        {"UPSHOT_ASSETS over the program's folders", false, true, true, true, chosen},
        {"assets beside the program over the installed one", false, false, true, true, beside},
        {"the installed share folder", false, false, false, true, installed},
        {"nothing", false, false, false, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(beside);
        fs::remove_all(installed);
        if (c.besideProgram) MakeData(beside);
        if (c.installedFolder) MakeData(installed);
        const AssetsLocation found = AssetsLocation::Find(
            c.option ? chosen : "", c.environment ? chosen.c_str() : nullptr, bin);
        EXPECT_EQ(found.folder, c.expected);
    }
}

TEST_F(AssetsLocationTest, OnlyExplicitChoicesAreTakenWithoutTheSettingsRecord) {
    // An empty folder named on the command line or in the environment is taken as it is (its
    // data check then names the missing files); beside the program it is passed over.
    fs::create_directories(beside);
    MakeData(installed);
    EXPECT_EQ(AssetsLocation::Find(chosen, nullptr, bin).folder, chosen);
    EXPECT_EQ(AssetsLocation::Find("", chosen.c_str(), bin).folder, chosen);
    EXPECT_EQ(AssetsLocation::Find("", nullptr, bin).folder, installed);
    // An explicit folder that does not exist is never replaced by a search.
    EXPECT_EQ(AssetsLocation::Find(chosen + "/none", nullptr, bin).folder, "");
}

TEST_F(AssetsLocationTest, AnEnvironmentVariableThatNamesNoFolderIsPassedOver) {
    MakeData(beside);
    const AssetsLocation found = AssetsLocation::Find("", (chosen + "/none").c_str(), bin);
    EXPECT_EQ(found.folder, beside);
    EXPECT_TRUE(found.environmentIgnored);
    EXPECT_FALSE(AssetsLocation::Find("", "", bin).environmentIgnored) << "empty is unset";
}

TEST_F(AssetsLocationTest, NothingFoundNamesEveryPlaceTriedInOrder) {
    const AssetsLocation found = AssetsLocation::Find("", nullptr, bin);
    ASSERT_EQ(found.folder, "");
    EXPECT_EQ(found.tried, (std::vector<std::string>{"UPSHOT_ASSETS (unset)", beside, installed}));
    EXPECT_EQ(found.NotFoundMessage(),
              "no game data found (looked in: UPSHOT_ASSETS (unset), " + beside + ", " + installed +
                  "); name the assets folder with --assets DIR or UPSHOT_ASSETS");
    // Without a known program folder only the environment is left.
    EXPECT_EQ(
        AssetsLocation::Find("", nullptr, "").tried,
        (std::vector<std::string>{"UPSHOT_ASSETS (unset)", "the program's folder (unknown)"}));
}

}  // namespace
}  // namespace upshot::test
