#pragma once
/// Keeps the HUD's elements where the screen's arrangement wants them: an element with a place
/// of its own for a HUD standing in a column beside the board moves there on such a screen, and
/// a line that says nothing leaves its height to the lines under it in its strip, so no empty
/// line stands between two that say something (the tutorial has no goal's progress).

#include <vector>

#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace upshot {

class HudLines final : public Cloneable<HudLines, Behaviour> {
public:
    /// One element of the HUD, its places in reference pixels from its anchor.
    struct Line {
        Handle<RectTransform> Rect;
        /// Its words, when it is a line the game fills (it may say nothing); none for a control.
        Handle<Label> Words;
        /// In the strip above the board (its lines run down from the top), else below it.
        bool Upper = true;
        Vec2 Position{0, 0}, Size{0, 0};
        /// Its place in a column beside the board.
        Vec2 BesidePosition{0, 0}, BesideSize{0, 0};
    };
    std::vector<Line> Lines;

protected:
    void Awake() override { Place(); }
    void Update() override { Place(); }

private:
    void Place();
};

}  // namespace upshot
