#pragma once
/// Reads and checks the sound data (assets/audio/sounds.json): the mixer's levels and limits,
/// each game sound's tones, the music loop and the vibrations.

#include "effects/GameAudio.h"
#include "platform/DataReader.h"

namespace upshot {

/// The sound data file, relative to the asset folder.
constexpr const char* kAudioFile = "audio/sounds.json";

/// Reads the whole file's object into `out`, recording every fault in the reader's errors.
void ReadAudioData(const DataReader& r, GameAudioData& out);

}  // namespace upshot
