/*
 * Keeps every clip list as a separate named member and reaches them by number through a table of
 * member pointers. Loading and lookup both go through that table, so a list that is not in it can
 * be neither filled nor found.
 */
#pragma once
/// Sound clips of a game built on the framework, in twenty numbered lists read by index.

#include <array>
#include <vector>

#include "framework/config/ConfigurationOf.h"
#include "framework/config/SoundClip.h"

namespace upshot {

class AudioConfiguration : public ConfigurationOf<AudioConfiguration> {
public:
    static constexpr const char* KindName = "AudioConfiguration";
    // Sizes the table and bounds both the lookup and the loading loop; change it together with the
    // members and the table entries.
    static constexpr int SoundArrayCount = 20;

    /// `_clipsArray_<soundIndex>` for 0 to 19; nullptr for any other index.
    const std::vector<SoundClip>* GetSoundArray(int soundIndex) const;

    void ReadFields(ConfigurationReader& reader) override;

private:
    using ClipsField = std::vector<SoundClip> AudioConfiguration::*;
    // Member pointers are not bound to an object, so one static table serves every record of this
    // type.
    static const std::array<ClipsField, SoundArrayCount>& ClipsFields();

    std::vector<SoundClip> _clipsArray_0;
    std::vector<SoundClip> _clipsArray_1;
    std::vector<SoundClip> _clipsArray_2;
    std::vector<SoundClip> _clipsArray_3;
    std::vector<SoundClip> _clipsArray_4;
    std::vector<SoundClip> _clipsArray_5;
    std::vector<SoundClip> _clipsArray_6;
    std::vector<SoundClip> _clipsArray_7;
    std::vector<SoundClip> _clipsArray_8;
    std::vector<SoundClip> _clipsArray_9;
    std::vector<SoundClip> _clipsArray_10;
    std::vector<SoundClip> _clipsArray_11;
    std::vector<SoundClip> _clipsArray_12;
    std::vector<SoundClip> _clipsArray_13;
    std::vector<SoundClip> _clipsArray_14;
    std::vector<SoundClip> _clipsArray_15;
    std::vector<SoundClip> _clipsArray_16;
    std::vector<SoundClip> _clipsArray_17;
    std::vector<SoundClip> _clipsArray_18;
    std::vector<SoundClip> _clipsArray_19;
};

}  // namespace upshot
