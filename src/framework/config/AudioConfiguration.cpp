/*
 * Fills and looks up the numbered clip lists through one table of pointers to members, so the
 * number in a file's member name and the index a caller passes lead to the same list.
 */
#include "framework/config/AudioConfiguration.h"

#include <string>

#include "framework/config/ConfigurationReader.h"

namespace upshot {

const std::array<AudioConfiguration::ClipsField, AudioConfiguration::SoundArrayCount>&
AudioConfiguration::ClipsFields() {
    // Needs as many entries as SoundArrayCount: std::array accepts a shorter list and would fill
    // the rest with null member pointers, which must not be applied to a record.
    static const std::array<ClipsField, SoundArrayCount> fields = {
        &AudioConfiguration::_clipsArray_0,  &AudioConfiguration::_clipsArray_1,
        &AudioConfiguration::_clipsArray_2,  &AudioConfiguration::_clipsArray_3,
        &AudioConfiguration::_clipsArray_4,  &AudioConfiguration::_clipsArray_5,
        &AudioConfiguration::_clipsArray_6,  &AudioConfiguration::_clipsArray_7,
        &AudioConfiguration::_clipsArray_8,  &AudioConfiguration::_clipsArray_9,
        &AudioConfiguration::_clipsArray_10, &AudioConfiguration::_clipsArray_11,
        &AudioConfiguration::_clipsArray_12, &AudioConfiguration::_clipsArray_13,
        &AudioConfiguration::_clipsArray_14, &AudioConfiguration::_clipsArray_15,
        &AudioConfiguration::_clipsArray_16, &AudioConfiguration::_clipsArray_17,
        &AudioConfiguration::_clipsArray_18, &AudioConfiguration::_clipsArray_19,
    };
    return fields;
}

const std::vector<SoundClip>* AudioConfiguration::GetSoundArray(int soundIndex) const {
    if (soundIndex < 0 || soundIndex >= SoundArrayCount) return nullptr;
    // Points into this record, so it must not outlive it. An empty list still gives a non-null
    // pointer; null means a bad index.
    return &(this->*ClipsFields()[static_cast<size_t>(soundIndex)]);
}

void AudioConfiguration::ReadFields(ConfigurationReader& reader) {
    for (int i = 0; i < SoundArrayCount; ++i) {
        // The number is not padded: index 7 reads "_clipsArray_7".
        const std::string name = "_clipsArray_" + std::to_string(i);
        reader.SoundClips(name.c_str(), this->*ClipsFields()[static_cast<size_t>(i)]);
    }
}

}  // namespace upshot
