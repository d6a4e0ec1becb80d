#pragma once
/// Holds the object's world rotation at the value it had when enabled, so it keeps its
/// orientation while its parent turns.

#include "platform/GameObject.h"

namespace upshot {

class FreeRotateHandle : public Cloneable<FreeRotateHandle, Behaviour> {
public:
    /// The world rotation held.
    Quat rot{1, 0, 0, 0};
    /// Kept for designer data; nothing reads it.
    float size = 2;

    /// Sets the world rotation back to `rot`; called every frame, and may be called directly.
    void Update() override;

protected:
    void OnEnable() override;
};

}  // namespace upshot
