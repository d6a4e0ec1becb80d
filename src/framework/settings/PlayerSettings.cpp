/*
 * Holds the player's switches in memory and saves them in two places: music, sound effects and
 * vibration in the progress record, the other two in the key-value store. Set saves a change,
 * applies it even if saving failed, then raises Changed. Sound switches whose save failed stay
 * marked in _unsavedSwitches, and SaveIfUnsaved tries them again.
 */
#include "framework/settings/PlayerSettings.h"

#include <memory>
#include <stdexcept>

#include "framework/progress/PlayerProgressHelper.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

// The folder is the one the settings were loaded from.
struct Shared {
    std::unique_ptr<PlayerSettings> settings;
    std::string folder;
};

Shared& TheShared() {
    static Shared shared;
    return shared;
}

}  // namespace

PlayerSettings& PlayerSettings::Instance() {
    Shared& shared = TheShared();
    const std::string& folder = Storage::PersistentDataPath();
    // A changed data folder means another save file, so the settings are loaded afresh. References
    // handed out earlier end with the old object.
    if (!shared.settings || shared.folder != folder) {
        shared.settings = std::make_unique<PlayerSettings>();
        shared.folder = folder;
    }
    return *shared.settings;
}

void PlayerSettings::ResetInstance() {
    TheShared().settings.reset();
    TheShared().folder.clear();
}

// Reading the progress also creates the record when there is none. If the read throws, none of the
// three sound switches has been assigned yet, so they keep their initial values.
PlayerSettings::PlayerSettings() {
    try {
        const PlayerProgress progress = PlayerProgressHelper::ReadPlayerProgress();
        _music = progress.musicOn;
        _soundEffects = progress.sfxOn;
        _vibration = progress.hapticOn;
    } catch (const std::exception& e) {
        Log::Warning(std::string("settings: the sound switches stay on: ") + e.what());
    }
    const KeyValueStore& store = KeyValueStore::Instance();
    _colourBlindSymbols = store.GetInt(ColourBlindKey, 0) != 0;
    _reducedMotion = store.GetInt(ReducedMotionKey, 0) != 0;
}

bool& PlayerSettings::Slot(PlayerSetting setting) {
    switch (setting) {
        case PlayerSetting::Music:
            return _music;
        case PlayerSetting::SoundEffects:
            return _soundEffects;
        case PlayerSetting::Vibration:
            return _vibration;
        case PlayerSetting::ColourBlindSymbols:
            return _colourBlindSymbols;
        case PlayerSetting::ReducedMotion:
            break;
    }
    return _reducedMotion;
}

// The cast lets Get share Slot's switch; the value is only read through it.
bool PlayerSettings::Get(PlayerSetting setting) const {
    return const_cast<PlayerSettings*>(this)->Slot(setting);
}

void PlayerSettings::Set(PlayerSetting setting, bool on) {
    // Setting the current value again neither writes nor raises Changed.
    if (Get(setting) == on) return;
    try {
        if (setting == PlayerSetting::ColourBlindSymbols ||
            setting == PlayerSetting::ReducedMotion) {
            KeyValueStore::Instance().SetInt(
                setting == PlayerSetting::ColourBlindSymbols ? ColourBlindKey : ReducedMotionKey,
                on ? 1 : 0);
        } else {
            // The field and its bit are set before saving because SaveSoundSwitches reads both. If
            // it throws, the bit stays set for a later retry.
            Slot(setting) = on;
            _unsavedSwitches |= 1u << unsigned(setting);
            SaveSoundSwitches();
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("settings: ") + Name(setting) +
                     " could not be saved: " + e.what());
    }
    // For the two store-backed settings this is where the value changes, including after a failed
    // SetInt. It precedes Raise so that handlers calling Get see the new value.
    Slot(setting) = on;
    Changed.Raise(setting, on);
}

void PlayerSettings::SaveSoundSwitches() {
    // The rest of the record stays as it is on disk: another copy of the game may have saved
    // it since, and only what this copy changed is laid over it.
    PlayerProgress progress = PlayerProgressHelper::ReadPlayerProgress();
    auto unsaved = [this](PlayerSetting s) { return (_unsavedSwitches >> unsigned(s)) & 1u; };
    // If only sound effects changed here, sfxOn is overwritten while coins, level and musicOn keep
    // what the file holds.
    if (unsaved(PlayerSetting::Music)) progress.musicOn = _music;
    if (unsaved(PlayerSetting::SoundEffects)) progress.sfxOn = _soundEffects;
    if (unsaved(PlayerSetting::Vibration)) progress.hapticOn = _vibration;
    PlayerProgressHelper::SavePlayerProgress(progress);
    // Reached only when the save did not throw, so a failure keeps the marks.
    _unsavedSwitches = 0;
}

// The store's result is passed on unless the sound switches are still unsaved after the retry,
// which gives false.
bool PlayerSettings::SaveIfUnsaved() {
    bool saved = KeyValueStore::Instance().SaveIfUnsaved();
    if (_unsavedSwitches == 0) return saved;
    try {
        SaveSoundSwitches();
    } catch (const std::exception&) {
        return false;  // warned about when it first failed
    }
    return saved;
}

// The names serve as the keys in ToJson as well as in warnings, so renaming one changes that JSON.
const char* PlayerSettings::Name(PlayerSetting setting) {
    switch (setting) {
        case PlayerSetting::Music:
            return "music";
        case PlayerSetting::SoundEffects:
            return "soundEffects";
        case PlayerSetting::Vibration:
            return "vibration";
        case PlayerSetting::ColourBlindSymbols:
            return "colourBlindSymbols";
        case PlayerSetting::ReducedMotion:
            return "reducedMotion";
    }
    return "";
}

std::string PlayerSettings::ToJson() const {
    std::string json = "{";
    for (PlayerSetting s :
         {PlayerSetting::Music, PlayerSetting::SoundEffects, PlayerSetting::Vibration,
          PlayerSetting::ColourBlindSymbols, PlayerSetting::ReducedMotion}) {
        // A size above 1 means something follows the opening brace, so the first member gets no
        // comma.
        if (json.size() > 1) json += ",";
        json += std::string("\"") + Name(s) + "\":" + (Get(s) ? "true" : "false");
    }
    return json + "}";
}

}  // namespace upshot
