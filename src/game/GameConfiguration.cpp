/*
 * Names the tutorial modes; the settings reader compares its text with these names, so they are
 * also file format.
 */
#include "game/GameConfiguration.h"

namespace upshot {

const char* ToString(TutorialMode mode) {
    switch (mode) {
        case TutorialMode::Never:
            return "Never";
        case TutorialMode::Always:
            return "Always";
        case TutorialMode::Once:
            return "Once";
    }
    return "?";
}

}  // namespace upshot
