#pragma once
/// A sound clip named in a settings record; the audio backend finds the sound by its name.

#include <string>

namespace upshot {

struct SoundClip {
    std::string Name;

    bool operator==(const SoundClip&) const = default;
};

}  // namespace upshot
