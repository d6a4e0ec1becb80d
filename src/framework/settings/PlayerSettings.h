#pragma once
/// The player's own switches: music, sound effects, vibration (the progress record's `musicOn`,
/// `sfxOn` and `hapticOn`, saved through the progress store in its unchanged format) and the two
/// kept beside them in the key-value store (colour-blind symbols, reduced motion). Read once from
/// the save folder, changed by the settings panel, saved at once, and heard by whoever must act on
/// a change (the mixer, the renderer's symbols, the effects).

#include <string>

#include "platform/Event.h"

namespace upshot {

enum class PlayerSetting { Music, SoundEffects, Vibration, ColourBlindSymbols, ReducedMotion };

class PlayerSettings {
public:
    /// Key-value store keys of the two switches the progress record has no member for.
    static constexpr const char* ColourBlindKey = "ColourBlindSymbols";
    static constexpr const char* ReducedMotionKey = "ReducedMotion";

    /// The process-wide settings of the current save folder, read on first use (and again after
    /// the folder changed, like the key-value store).
    static PlayerSettings& Instance();
    /// Forgets the process-wide settings; the next Instance() reads them again.
    static void ResetInstance();

    /// Reads the switches from the save folder: an unreadable progress file leaves the three
    /// sound switches on (the store keeps it aside as it always does) and logs a warning.
    PlayerSettings();

    bool Get(PlayerSetting setting) const;
    /// Sets a switch, saves it at once and raises Changed when the value changed. A save that
    /// fails is logged as a warning; the switch still takes effect for this run.
    void Set(PlayerSetting setting, bool on);
    void Toggle(PlayerSetting setting) { Set(setting, !Get(setting)); }
    /// Saves the sound switches again when their last save failed (a full disk, a folder held by
    /// another copy), so that saving resumes once it can; true when nothing is left unsaved.
    bool SaveIfUnsaved();

    bool Music() const { return Get(PlayerSetting::Music); }
    bool SoundEffects() const { return Get(PlayerSetting::SoundEffects); }
    bool Vibration() const { return Get(PlayerSetting::Vibration); }
    bool ColourBlindSymbols() const { return Get(PlayerSetting::ColourBlindSymbols); }
    bool ReducedMotion() const { return Get(PlayerSetting::ReducedMotion); }

    /// The switches as one JSON object ({"music":true,"soundEffects":true,"vibration":true,
    /// "colourBlindSymbols":false,"reducedMotion":false}), as the script's `dump` reports them.
    std::string ToJson() const;
    /// The name of a switch as ToJson writes it ("soundEffects").
    static const char* Name(PlayerSetting setting);

    /// Raised after a switch changed, with the switch and its new value.
    Event<PlayerSetting, bool> Changed;

private:
    bool& Slot(PlayerSetting setting);
    /// Writes the sound switches changed since their last save into the progress record, the
    /// rest of it as on disk.
    void SaveSoundSwitches();

    bool _music = true, _soundEffects = true, _vibration = true;
    bool _colourBlindSymbols = false, _reducedMotion = false;
    /// The sound switches changed and not yet saved, one bit per PlayerSetting value.
    unsigned _unsavedSwitches = 0;
};

}  // namespace upshot
