// The player's switches: saved at once where they belong (the progress record's three, the
// key-value store's two), read back by the next run, heard when they change.

#include <gtest/gtest.h>

#include <vector>

#include "framework/progress/PlayerProgressHelper.h"
#include "framework/settings/PlayerSettings.h"
#include "platform/KeyValueStore.h"
#include "platform/ScopedDataFolder.h"

namespace upshot {
namespace {

using test::ScopedDataFolder;

/// As a new run of the app would: every store read again from the folder.
PlayerSettings& Restarted() {
    KeyValueStore::ResetInstance();
    PlayerSettings::ResetInstance();
    return PlayerSettings::Instance();
}

TEST(PlayerSettingsTest, AFreshFolderHasTheSoundsOnAndTheAidsOff) {
    ScopedDataFolder data;
    const PlayerSettings& s = Restarted();
    EXPECT_EQ(s.ToJson(),
              R"({"music":true,"soundEffects":true,"vibration":true,"colourBlindSymbols":false,)"
              R"("reducedMotion":false})");
}

TEST(PlayerSettingsTest, EverySwitchSurvivesARestartAndKeepsTheRestOfTheProgressRecord) {
    ScopedDataFolder data;
    PlayerProgress progress;
    progress.coins = 42;
    progress.tutorialDone = true;
    PlayerProgressHelper::SavePlayerProgress(progress);

    const PlayerSetting all[] = {PlayerSetting::Music, PlayerSetting::SoundEffects,
                                 PlayerSetting::Vibration, PlayerSetting::ColourBlindSymbols,
                                 PlayerSetting::ReducedMotion};
    for (PlayerSetting s : all) Restarted().Toggle(s);
    const PlayerSettings& after = Restarted();
    for (PlayerSetting s : all) {
        const bool defaultOn = s == PlayerSetting::Music || s == PlayerSetting::SoundEffects ||
                               s == PlayerSetting::Vibration;
        EXPECT_EQ(after.Get(s), !defaultOn) << PlayerSettings::Name(s);
    }

    const PlayerProgress stored = PlayerProgressHelper::ReadPlayerProgress();
    EXPECT_FALSE(stored.musicOn);
    EXPECT_FALSE(stored.sfxOn);
    EXPECT_FALSE(stored.hapticOn);
    EXPECT_EQ(stored.coins, 42);
    EXPECT_TRUE(stored.tutorialDone);
    EXPECT_EQ(KeyValueStore::Instance().GetInt(PlayerSettings::ColourBlindKey), 1);
    EXPECT_EQ(KeyValueStore::Instance().GetInt(PlayerSettings::ReducedMotionKey), 1);
}

TEST(PlayerSettingsTest, ChangedIsRaisedOnlyWhenASwitchChanges) {
    ScopedDataFolder data;
    PlayerSettings& s = Restarted();
    std::vector<std::pair<PlayerSetting, bool>> heard;
    s.Changed.Add(&heard, 0, [&](PlayerSetting which, bool on) { heard.emplace_back(which, on); });
    s.Set(PlayerSetting::Music, true);  // already on
    s.Set(PlayerSetting::Music, false);
    s.Set(PlayerSetting::ReducedMotion, true);
    const std::vector<std::pair<PlayerSetting, bool>> expected = {
        {PlayerSetting::Music, false}, {PlayerSetting::ReducedMotion, true}};
    EXPECT_EQ(heard, expected);
}

TEST(PlayerSettingsTest, AnUnreadableProgressFileLeavesTheSoundsOnAndTheGameGoesOn) {
    ScopedDataFolder data;
    PlayerProgressHelper::SavePlayerProgress(PlayerProgress{});
    // Base64 of a JSON text that is not a progress record.
    Storage::WriteAllText(PlayerProgressHelper::SaveFilePath(), "WzEsMiwzXQ==");
    PlayerSettings& s = Restarted();
    EXPECT_TRUE(s.Music());
    EXPECT_TRUE(s.SoundEffects());
    s.Set(PlayerSetting::Music, false);  // the save fails with a warning; the switch holds
    EXPECT_FALSE(s.Music());
}

}  // namespace
}  // namespace upshot
