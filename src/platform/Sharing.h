#pragma once
/// Handing a text with a link to the player's world: the platform's way of sharing (a phone's
/// share sheet, the clipboard) behind one call, so game code never touches a window system. With
/// no platform attached (headless runs, tests) a share writes the text to the log.

#include <functional>
#include <string>

namespace upshot {

class Sharing {
public:
    /// What a platform does with a share; returns what the player is told ("Link copied").
    using Handler = std::function<std::string(const std::string& text, const std::string& link)>;

    /// Attaches the platform's way of sharing; an empty function detaches it.
    static void SetHandler(Handler handler);
    /// Shares `text` (which ends with `link`); returns what the player is told.
    static std::string Share(const std::string& text, const std::string& link);

    /// The address links lead to (the page that plays them): the page's own address in a
    /// browser, the designer's setting elsewhere.
    static void SetPageAddress(std::string address);
    static const std::string& PageAddress();
};

}  // namespace upshot
