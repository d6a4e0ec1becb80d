/*
 * Supplies the program's version text, taken from UPSHOT_VERSION.
 */
#include "app/Version.h"

namespace upshot {
const char* Version() {
    return UPSHOT_VERSION;
}
}  // namespace upshot
