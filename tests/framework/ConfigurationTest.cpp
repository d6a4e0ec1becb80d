/*
 * Exercises the JSON settings records and the wipe of a player's stored data. Most tests write
 * small files into a temporary resource root, load them through the typed accessors or through
 * Configuration, and check the record or the error text that comes back. The root, the held
 * records and the query count are shared by the whole process, so the fixtures set them up before
 * a test, then drop the records and put the old root back afterwards. The wipe tests run on a
 * scoped data folder with a captured log, and the last group points the store at the shipped
 * settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "framework/config/AssetsConfiguration.h"
#include "framework/config/AudioConfiguration.h"
#include "framework/config/Configuration.h"
#include "framework/config/EditorConfiguration.h"
#include "framework/config/GUIConfiguration.h"
#include "framework/config/GameplayConfiguration.h"
#include "framework/config/LevelsConfiguration.h"
#include "framework/config/ResourceStore.h"
#include "framework/progress/PlayerProgressHelper.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ScopedDataFolder.h"
#include "platform/Storage.h"
#include "support/TempDir.h"

namespace upshot {
namespace {

using test::ScopedDataFolder;
using test::TempDir;

// An accessor keeps its own reference to a record, and that reference outlives a test. Setting it
// to null makes the next instance() ask the store again. A further settings type with an accessor
// needs a line here, or its record would carry over from one test to the next.
void ForgetInstances() {
    AssetsConfiguration::SetInstance(nullptr);
    AudioConfiguration::SetInstance(nullptr);
    EditorConfiguration::SetInstance(nullptr);
    GUIConfiguration::SetInstance(nullptr);
    GameplayConfiguration::SetInstance(nullptr);
    LevelsConfiguration::SetInstance(nullptr);
}

/// A resource store rooted in a temporary folder, with no record loaded or held.
class ConfigurationTest : public ::testing::Test {
protected:
    // The old root is read before it is replaced, so that TearDown can restore it. The query count
    // starts from zero because tests compare it with absolute numbers such as 1 and 2.
    void SetUp() override {
        _previousRoot = ResourceStore::Root();
        ResourceStore::SetRoot(root.Path());
        ResourceStore::ResetQueryCount();
        ForgetInstances();
    }
    // The held records are dropped before the old root returns, so no record read from the
    // temporary folder is still held when the next test starts. The folder itself goes later, when
    // the fixture object is destroyed.
    void TearDown() override {
        ForgetInstances();
        ResourceStore::SetRoot(_previousRoot);
    }

    /// Writes `json` as the settings file `name` and returns its path.
    std::string Write(const std::string& name, const std::string& json) {
        // Writing the same name again replaces the text, which the tests that break and then
        // repair a file rely on. The returned path is also the prefix that load errors start with.
        const std::string path = root.Path() + "/_Configuration/" + name;
        Storage::WriteAllText(path, json);
        return path;
    }

    // Turns the outcome of a load into text. The marker for "nothing thrown" makes an unexpected
    // success show up as a plain text mismatch. Asking for GUIConfiguration is enough for broken
    // files of other kinds too, because one bad file fails the load whichever type was asked for.
    std::string LoadError() {
        try {
            Configuration::Load<GUIConfiguration>();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }

    // Built with the fixture, before SetUp runs, so its path can be used there.
    TempDir root;

private:
    std::string _previousRoot;
};

TEST_F(ConfigurationTest, InstanceLoadsOnceAndKeepsTheRecord) {
    Write("GUI.json", R"({"kind": "GUIConfiguration", "showScreenTime": 0.25})");
    GUIConfiguration* first = GUIConfiguration::instance();
    ASSERT_NE(first, nullptr);
    // 0.25 is not the default of 0.7, so this passes only if the value came from the file.
    EXPECT_FLOAT_EQ(first->showScreenTime, 0.25f);
    EXPECT_EQ(GUIConfiguration::instance(), first);
    // The count is what proves the caching. Equal pointers alone would not, since the store hands
    // out the same shared record to repeated loads anyway.
    EXPECT_EQ(ResourceStore::QueryCount(), 1);
}

TEST_F(ConfigurationTest, InstanceReloadsADestroyedRecordAndTakesAReplacement) {
    Write("GUI.json", R"({"kind": "GUIConfiguration"})");
    GUIConfiguration* first = GUIConfiguration::instance();
    ASSERT_NE(first, nullptr);
    // Destroy marks the record but does not free it while the accessor still shares it, which is
    // why `first` can be read on the next line. The instance() call after that moves the accessor
    // to a new record, so `first` is not read again.
    ResourceStore::Destroy(*first);
    EXPECT_TRUE(first->IsDestroyed()) << "still held by the accessor, so still readable";
    GUIConfiguration* second = GUIConfiguration::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsDestroyed());
    // One query for the first load and one for the reload after Destroy.
    EXPECT_EQ(ResourceStore::QueryCount(), 2);

    auto custom = std::make_shared<GUIConfiguration>();
    custom->GuiVisible = false;
    // The replacement did not come from the store, so getting back this very pointer shows that
    // the accessor prefers what it was given.
    GUIConfiguration::SetInstance(custom);
    EXPECT_EQ(GUIConfiguration::instance(), custom.get());
}

TEST_F(ConfigurationTest, MissingRecordIsNothingAndIsLookedForAgain) {
    // An absent record gives null and no exception, unlike a malformed file, which throws.
    EXPECT_EQ(Configuration::Load<GUIConfiguration>(), nullptr);
    EXPECT_EQ(GUIConfiguration::instance(), nullptr);
    Write("GUI.json", R"({"kind": "GUIConfiguration"})");
    // The null from the earlier call was not remembered. If it had been, the file written in
    // between would stay unseen.
    EXPECT_NE(GUIConfiguration::instance(), nullptr);
}

TEST_F(ConfigurationTest, NewRecordDefaults) {
    // Both files name only their kind, so each value checked below is a default of the type
    // itself.
    Write("GUI.json", R"({"kind": "GUIConfiguration"})");
    Write("Gameplay.json", R"({"kind": "GameplayConfiguration"})");
    const GUIConfiguration& gui = *GUIConfiguration::instance();
    EXPECT_FLOAT_EQ(gui.defaultBlendTime, 0.5f);
    EXPECT_FLOAT_EQ(gui.toSubtaskBlendTime, 0.5f);
    EXPECT_FLOAT_EQ(gui.winPanelDelay, 1.5f);
    EXPECT_FLOAT_EQ(gui.winPanelWithExplosivesDelay, 1.5f);
    EXPECT_TRUE(gui.GuiVisible);
    EXPECT_FALSE(gui.DebugGuiVisible);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    // Otherwise it gives npos, which is not 0.
    EXPECT_EQ(gui.privacyPolicyURL.rfind("https://", 0), 0u);
    EXPECT_TRUE(gui.physicalBackButtonEnable);
    EXPECT_FLOAT_EQ(gui.showScreenTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.hideScreenTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.showPopupTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.hidePopusTime, 0.7f);
    const GameplayConfiguration& gameplay = *GameplayConfiguration::instance();
    EXPECT_EQ(gameplay.currencyAnimationSpeed, 0);
    EXPECT_EQ(gameplay.closeCapAnimationSpeed, 0);
    EXPECT_EQ(gameplay.packSpawnAnimationTime, 0);
}

TEST_F(ConfigurationTest, LoadFindsRecordsByKindInFileNameOrder) {
    // b.json is written before a.json, so getting 1 below shows that the file name decides and not
    // the order of writing. 0.json sorts ahead of both but is passed over for GUIConfiguration
    // because its kind differs.
    Write("b.json", R"({"kind": "GUIConfiguration", "showPopupTime": 2})");
    Write("a.json", R"({"kind": "GUIConfiguration", "showPopupTime": 1})");
    Write("0.json", R"({"kind": "GameplayConfiguration", "currencyAnimationSpeed": 3})");
    // Neither this text file nor the folder ending in .json may be taken for a settings file.
    // Reading the text as one would make the loads below throw.
    Write("notes.txt", "not a settings file");
    std::filesystem::create_directories(root.Path() + "/_Configuration/sub.json");

    EXPECT_FLOAT_EQ(Configuration::Load<GUIConfiguration>()->showPopupTime, 1);
    EXPECT_FLOAT_EQ(Configuration::Load<GameplayConfiguration>()->currencyAnimationSpeed, 3);
    EXPECT_EQ(Configuration::Load<LevelsConfiguration>(), nullptr);
    // The store hands out the same shared record every time.
    EXPECT_EQ(Configuration::Load<GUIConfiguration>(), Configuration::Load<GUIConfiguration>());
}

TEST_F(ConfigurationTest, AnOverlayReplacesAFileOfTheRootAndAddsItsOwn) {
    Write("GUI.json", R"({"kind": "GUIConfiguration", "showPopupTime": 1})");
    Write("Gameplay.json", R"({"kind": "GameplayConfiguration", "currencyAnimationSpeed": 3})");
    TempDir overlay;
    Storage::WriteAllText(overlay.Path() + "/_Configuration/GUI.json",
                          R"({"kind": "GUIConfiguration", "showPopupTime": 5})");
    Storage::WriteAllText(overlay.Path() + "/_Configuration/Levels.json",
                          R"({"kind": "LevelsConfiguration"})");
    ResourceStore::SetOverlay(overlay.Path());

    // GUI.json exists in both places and the overlay's 5 wins over the root's 1. Gameplay.json
    // exists only in the root and still loads, and Levels.json exists only in the overlay.
    EXPECT_FLOAT_EQ(Configuration::Load<GUIConfiguration>()->showPopupTime, 5);
    EXPECT_FLOAT_EQ(Configuration::Load<GameplayConfiguration>()->currencyAnimationSpeed, 3);
    EXPECT_NE(Configuration::Load<LevelsConfiguration>(), nullptr);
    // The store's own paths are relative to the root and leave out the .json ending.
    EXPECT_NE(ResourceStore::Load("_Configuration/Levels"), nullptr);

    // A new root drops the overlay.
    ResourceStore::SetRoot(root.Path());
    // The value goes from 5 back to 1, so the record read through the overlay is not served again
    // after the root is set.
    EXPECT_FLOAT_EQ(Configuration::Load<GUIConfiguration>()->showPopupTime, 1);
    EXPECT_EQ(Configuration::Load<LevelsConfiguration>(), nullptr);
}

TEST_F(ConfigurationTest, LoadByTypeName) {
    Write("GUI.json", R"({"kind": "GUIConfiguration", "hideScreenTime": 4})");
    Write("Editor.json", R"({"kind": "EditorConfiguration"})");
    // The name is looked up at run time and the result has the base type, so the test checks
    // Kind() and then casts down to reach a GUI field.
    auto gui = Configuration::Load("GUIConfiguration");
    ASSERT_NE(gui, nullptr);
    EXPECT_STREQ(gui->Kind(), "GUIConfiguration");
    EXPECT_FLOAT_EQ(std::dynamic_pointer_cast<GUIConfiguration>(gui)->hideScreenTime, 4);
    EXPECT_NE(Configuration::Load("EditorConfiguration"), nullptr);
    EXPECT_EQ(Configuration::Load("AudioConfiguration"), nullptr);
    // Names that match no loadable settings type give null instead of an error. That covers the
    // base type itself, an unknown type, empty text and a bare file name.
    for (const char* notASettingsType : {"Configuration", "GameConfiguration", "", "gui"}) {
        EXPECT_EQ(Configuration::Load(notASettingsType), nullptr) << notASettingsType;
    }
}

TEST_F(ConfigurationTest, AsyncPathDropsTheWordConfiguration) {
    // The path is the folder plus the type name without the word, so GUIConfiguration becomes
    // "_Configuration/GUI".
    EXPECT_EQ(Configuration::LoadAsync<GUIConfiguration>().Path(), "_Configuration/GUI");
    EXPECT_EQ(Configuration::LoadAsync<GameplayConfiguration>().Path(), "_Configuration/Gameplay");
    EXPECT_EQ(Configuration::LoadAsync<AudioConfiguration>().Path(), "_Configuration/Audio");
    // The word is removed wherever it occurs and not just at the end, which leaves "Of" here.
    EXPECT_EQ(Configuration::AsyncPathFor("ConfigurationOfConfiguration"), "_Configuration/Of");
}

TEST_F(ConfigurationTest, AsyncLoadNeedsTheRecordUnderItsName) {
    Write("Gameplay.json", R"({"kind": "GameplayConfiguration", "closeCapAnimationSpeed": 2})");
    auto gameplay = Configuration::LoadAsync<GameplayConfiguration>();
    // The request is already complete when LoadAsync returns, so the test reads the asset without
    // waiting.
    EXPECT_TRUE(gameplay.IsDone());
    ASSERT_NE(gameplay.Asset(), nullptr);
    EXPECT_FLOAT_EQ(gameplay.Asset()->closeCapAnimationSpeed, 2);
    EXPECT_EQ(Configuration::Load<GameplayConfiguration>(), gameplay.Asset())
        << "one shared record";

    Write("Levels.json", R"({"kind": "EditorConfiguration"})");  // not the kind its name says
    Write("editor-settings.json", R"({"kind": "EditorConfiguration"})");
    // Two ways to miss, both giving null and no exception. Levels.json sits at the right path but
    // holds another kind, while the editor record has the right kind but not the path
    // "_Configuration/Editor". Load, which goes by kind, still finds an editor record.
    EXPECT_EQ(Configuration::LoadAsync<LevelsConfiguration>().Asset(), nullptr);
    EXPECT_EQ(Configuration::LoadAsync<EditorConfiguration>().Asset(), nullptr);
    EXPECT_NE(Configuration::Load<EditorConfiguration>(), nullptr) << "the name only matters here";
}

TEST_F(ConfigurationTest, SoundArraysByIndex) {
    Write("Audio.json",
          R"({"kind": "AudioConfiguration", "_clipsArray_0": ["tap"],
              "_clipsArray_19": ["win", "fanfare"]})");
    // Index n reads the field `_clipsArray_n`, so 19 returns the two clips of `_clipsArray_19` in
    // file order.
    const AudioConfiguration& audio = *AudioConfiguration::instance();
    ASSERT_NE(audio.GetSoundArray(19), nullptr);
    EXPECT_EQ(*audio.GetSoundArray(19), (std::vector<SoundClip>{{"win"}, {"fanfare"}}));
    EXPECT_EQ(*audio.GetSoundArray(0), (std::vector<SoundClip>{{"tap"}}));
    // Index 7 is valid but absent from the file, so it gives an empty list. Null is kept for
    // indexes out of range, and callers can tell the two apart.
    ASSERT_NE(audio.GetSoundArray(7), nullptr);
    EXPECT_TRUE(audio.GetSoundArray(7)->empty());
    // 19 is the last valid index, so 20 is the first one outside. The negative values check the
    // lower end, which a test against the upper bound alone would let through.
    for (int outside : {20, -1, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(audio.GetSoundArray(outside), nullptr) << outside;
    }
}

TEST_F(ConfigurationTest, AssetTemplatesByName) {
    Write("Assets.json",
          R"({"kind": "AssetsConfiguration", "coinPrefab": "Coin", "enemyPrefab": null,
              "TrashPrefabs": ["Can", "Bottle"]})");
    const AssetsConfiguration& assets = *AssetsConfiguration::instance();
    EXPECT_EQ(assets.coinPrefab.Name, "Coin");
    // A JSON null leaves the reference unset, and a list that the file does not mention stays
    // empty.
    EXPECT_FALSE(assets.enemyPrefab.IsSet());
    EXPECT_EQ(assets.TrashPrefabs, (std::vector<TemplateReference>{{"Can"}, {"Bottle"}}));
    EXPECT_TRUE(assets.HotItemPrefabs.empty());
}

TEST_F(ConfigurationTest, MalformedFileFailsWithOneClearLine) {
    // One broken file and the text expected after its path. The whole message is compared, so
    // extra or reordered words fail too.
    struct Case {
        const char* json;
        std::string message;  // after "FILE: "
    };
    // The rows go from the shape of the file, through its kind, to single fields. Messages begin
    // with the field at fault, and `[1]` marks the second element of a list. Unknown fields are
    // refused, so the misspelt `showScreenTme` is an error and does not quietly leave the default
    // in force. 1e40 fits a double but not a float, whose largest value is about 3.4e38, and so
    // counts as not finite.
    const Case cases[] = {
        {R"([1])", "must be a JSON object"},
        {R"({"showScreenTime": 1})",
         "kind: missing (one of AssetsConfiguration, "
         "AudioConfiguration, EditorConfiguration, GUIConfiguration, "
         "GameplayConfiguration, LevelsConfiguration)"},
        {R"({"kind": 3})",
         "kind: must be a text (one of AssetsConfiguration, AudioConfiguration, "
         "EditorConfiguration, GUIConfiguration, GameplayConfiguration, "
         "LevelsConfiguration)"},
        {R"({"kind": "GameConfiguration"})",
         "kind: unknown kind \"GameConfiguration\" (one of AssetsConfiguration, "
         "AudioConfiguration, EditorConfiguration, GUIConfiguration, GameplayConfiguration, "
         "LevelsConfiguration)"},
        {R"({"kind": "GUIConfiguration", "showScreenTime": "fast"})",
         "showScreenTime: must be a number"},
        {R"({"kind": "GUIConfiguration", "hidePopusTime": -0.1})",
         "hidePopusTime: must be 0 or more seconds"},
        {R"({"kind": "GUIConfiguration", "GuiVisible": 1})", "GuiVisible: must be true or false"},
        {R"({"kind": "GUIConfiguration", "privacyPolicyURL": "example.com"})",
         "privacyPolicyURL: must be a web address starting with https:// or http://"},
        {R"({"kind": "GUIConfiguration", "showScreenTme": 1})",
         "showScreenTme: unknown field of GUIConfiguration"},
        {R"({"kind": "GameplayConfiguration", "currencyAnimationSpeed": 1e40})",
         "currencyAnimationSpeed: must be a finite number"},
        {R"({"kind": "AudioConfiguration", "_clipsArray_3": ["a", 5]})",
         "_clipsArray_3[1]: must be a sound clip name"},
        {R"({"kind": "AudioConfiguration", "_clipsArray_20": []})",
         "_clipsArray_20: unknown field of AudioConfiguration"},
        {R"({"kind": "AssetsConfiguration", "coinPrefab": 1})",
         "coinPrefab: must be a template name or null"},
        {R"({"kind": "EditorConfiguration", "anything": 1})",
         "anything: unknown field of EditorConfiguration"},
    };
    for (const auto& c : cases) {
        // The file name is the same in each round, so the folder holds just the current case and
        // the error can only be about it.
        const std::string file = Write("Settings.json", c.json);
        // Drops whatever the store still has from the round before, so the new text is read.
        ResourceStore::UnloadAll();
        EXPECT_EQ(LoadError(), file + ": " + c.message) << c.json;
    }
}

TEST_F(ConfigurationTest, InvalidJsonSaysWhere) {
    // The stray word is on the third line of this text, which is the line number the message has
    // to give.
    const std::string file = Write("GUI.json", "{\n  \"kind\": \"GUIConfiguration\",\n  oops\n}");
    const std::string message = LoadError();
    EXPECT_EQ(message.rfind(file + ": invalid JSON: ", 0), 0u) << message;
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    // A parser's message may span lines, but the error must stay on one so that it reads as a
    // single log entry.
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
}

TEST_F(ConfigurationTest, ABadFileOfAnyKindFailsTheLoadAndKeepsNothing) {
    Write("Audio.json", R"({"kind": "AudioConfiguration", "_clipsArray_0": "tap"})");
    Write("GUI.json", R"({"kind": "GUIConfiguration"})");
    // The GUI file is fine and only the audio file is broken, because `_clipsArray_0` must be a
    // list. The GUI load fails all the same.
    EXPECT_THROW(GUIConfiguration::instance(), std::runtime_error);
    // Had the first attempt kept the valid GUI record, this second call would return it and not
    // throw.
    EXPECT_THROW(GUIConfiguration::instance(), std::runtime_error) << "nothing half-loaded";

    Write("Audio.json", R"({"kind": "AudioConfiguration", "_clipsArray_0": ["tap"]})");
    // Repairing the file is enough: both records load with no unload or reset in between.
    EXPECT_NE(GUIConfiguration::instance(), nullptr);
    EXPECT_NE(AudioConfiguration::instance(), nullptr);
}

TEST_F(ConfigurationTest, GuiVisibleChangeIsAnnounced) {
    LogCapture log;
    int raised = 0;
    // The handler is registered under the pair of an address and a number, and Remove must be
    // given the same pair. It has to go before the test ends, since it refers to a local variable
    // while the event belongs to the type.
    GUIConfiguration::GuiVisibleValueChanged().Add(&raised, 0, [&] { ++raised; });
    GUIConfiguration gui;
    gui.OnGuiVisibleValueChanged();
    GUIConfiguration::GuiVisibleValueChanged().Remove(&raised, 0);
    EXPECT_EQ(raised, 1);
    // Comparing the whole list demands exactly one info message, so a second announcement would
    // fail as well.
    EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"OnGuiVisibleValueChanged"});
}

// Places the save file and the keys in a scoped data folder, so a wipe stays inside it, and
// captures the log that the wipe reports to.
class ClearAllGameFilesTest : public ::testing::Test {
protected:
    ScopedDataFolder data;
    LogCapture log;
};

TEST_F(ClearAllGameFilesTest, WipesProgressAndKeys) {
    PlayerProgress progress;
    // Any value but 0 would do, because a new record starts with 0 coins and the read at the end
    // must not return 50.
    progress.coins = 50;
    PlayerProgressHelper::SavePlayerProgress(progress);
    KeyValueStore::Instance().SetInt("Tutorial", 1);

    GameplayConfiguration::ClearAllGameFiles();
    EXPECT_FALSE(Storage::Exists(PlayerProgressHelper::SaveFilePath()));
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_TRUE(log.Contains("All data cleared!"));

    // The wipe reached the files, not only memory.
    KeyValueStore::ResetInstance();
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    // With the file gone, reading creates and saves a new record. That gives the 0 coins here, and
    // it is why the file exists again on the next line.
    EXPECT_EQ(PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>().coins, 0);
    EXPECT_TRUE(Storage::Exists(PlayerProgressHelper::SaveFilePath()));
}

TEST_F(ClearAllGameFilesTest, WithoutAProgressFileClearsTheKeys) {
    KeyValueStore::Instance().SetInt("Tutorial", 1);
    // Having no save file is not a failure: the success line is the only info message and there
    // are no warnings.
    GameplayConfiguration::ClearAllGameFiles();
    EXPECT_FALSE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_FALSE(Storage::Exists(PlayerProgressHelper::SaveFilePath()));
    EXPECT_EQ(log.Texts(LogLevel::Info), std::vector<std::string>{"All data cleared!"});
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(ClearAllGameFilesTest, AFailedWriteOrDeleteIsReportedAndTheRestIsStillWiped) {
    struct Case {
        const char* name;
        // Puts the obstacle in place. It gets the path of the save file and runs after the data
        // has been written.
        std::function<void(const std::string& progress)> block;
        bool progressWiped, keysWiped;
    };
    const Case cases[] = {
        {"the progress file cannot be deleted",
         [](const std::string& progress) {
             // A folder with something in it where the progress file is.
             Storage::Delete(progress);
             Storage::WriteAllText(progress + "/inside", "x");
         },
         false, true},
        {"the key-value store cannot be written",
         [](const std::string&) {
             // Fails only writes whose path contains the key-value store's file name, at whatever
             // stage they are, so the rest of the wipe can go ahead.
             Storage::SetWriteHook([](Storage::WriteStage, const std::string& path) {
                 if (path.find(KeyValueStore::FileName) != std::string::npos)
                     throw std::runtime_error("disk full");
             });
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the obstacle left by one does not affect the next.
        ScopedDataFolder folder;
        log.Clear();
        const std::string progress = PlayerProgressHelper::SaveFilePath();
        PlayerProgressHelper::SavePlayerProgress(PlayerProgress());
        KeyValueStore::Instance().SetInt("Tutorial", 1);
        c.block(progress);

        EXPECT_FALSE(GameplayConfiguration::ClearAllGameFiles());
        // The hook applies to the whole process, so it is removed before anything else is written.
        Storage::SetWriteHook({});
        EXPECT_FALSE(log.Contains("All data cleared!"));
        EXPECT_GE(log.Count(LogLevel::Warning), 2) << "the failure, then the summary";
        EXPECT_TRUE(log.Contains("Not all data could be cleared; see the warnings above"));
        // In the first case the folder still stands under the save file's name, so the left side
        // is false. In the second the file was deleted, so it is true.
        EXPECT_EQ(!Storage::Exists(progress) && !Storage::Exists(progress + "/inside"),
                  c.progressWiped);
        // Forces a reload from disk. Where the write failed, the key is still in the file and
        // comes back, even if it was already gone from memory.
        KeyValueStore::ResetInstance();
        EXPECT_EQ(!KeyValueStore::Instance().HasKey("Tutorial"), c.keysWiped);
    }
}

TEST_F(ClearAllGameFilesTest, RemovesKeptCopiesOfUnreadableFiles) {
    // "!" is not Base64, so the read below sets it aside as a copy and starts a new record. That
    // is how the copy to be removed comes about.
    Storage::WriteAllText(PlayerProgressHelper::SaveFilePath(), "!");
    PlayerProgressHelper::ReadPlayerProgress<PlayerProgress>();
    ASSERT_TRUE(Storage::Exists(PlayerProgressHelper::CorruptCopyPath()));
    GameplayConfiguration::ClearAllGameFiles();
    EXPECT_FALSE(Storage::Exists(PlayerProgressHelper::CorruptCopyPath()));
}

/// The settings files shipped in assets/_Configuration.
class ShippedConfigurationTest : public ::testing::Test {
protected:
    // Nothing is written here, as the tests read the real settings files. The query count is left
    // alone because no test of this fixture looks at it.
    void SetUp() override {
        _previousRoot = ResourceStore::Root();
        ResourceStore::SetRoot(UPSHOT_ASSETS_DIR);
        ForgetInstances();
    }
    void TearDown() override {
        ForgetInstances();
        ResourceStore::SetRoot(_previousRoot);
    }

private:
    std::string _previousRoot;
};

TEST_F(ShippedConfigurationTest, EveryFileLoadsAndGuiAndGameplayArePresent) {
    // One malformed file of any kind makes a load throw, so this single call also vouches for the
    // other files in the folder.
    ASSERT_NE(GUIConfiguration::instance(), nullptr);
    ASSERT_NE(GameplayConfiguration::instance(), nullptr);
    // Asset() gives a shared pointer and instance() a plain one, hence the get(). Equality means
    // that both routes reach one record.
    EXPECT_EQ(Configuration::LoadAsync<GUIConfiguration>().Asset().get(),
              GUIConfiguration::instance())
        << "GUI.json is stored under the name the asynchronous load asks for";
    EXPECT_EQ(Configuration::LoadAsync<GameplayConfiguration>().Asset().get(),
              GameplayConfiguration::instance());
}

TEST_F(ShippedConfigurationTest, GuiSettingsAreUsable) {
    const GUIConfiguration& gui = *GUIConfiguration::instance();
    EXPECT_EQ(gui.privacyPolicyURL.rfind("https://", 0), 0u);
    EXPECT_TRUE(gui.GuiVisible);
    EXPECT_TRUE(gui.physicalBackButtonEnable);
    EXPECT_FLOAT_EQ(gui.showScreenTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.hideScreenTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.showPopupTime, 0.7f);
    EXPECT_FLOAT_EQ(gui.hidePopusTime, 0.7f);
}

}  // namespace
}  // namespace upshot
