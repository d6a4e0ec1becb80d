/*
 * Routes a share to the attached handler, or logs the link when there is none, and keeps the page
 * address. Both live in function-local statics, constructed on first use, so calls during static
 * initialisation work too.
 */
#include "platform/Sharing.h"

#include "platform/Log.h"

namespace upshot {

namespace {

Sharing::Handler& CurrentHandler() {
    static Sharing::Handler handler;
    return handler;
}

std::string& CurrentAddress() {
    static std::string address;
    return address;
}

}  // namespace

void Sharing::SetHandler(Handler handler) {
    CurrentHandler() = std::move(handler);
}

std::string Sharing::Share(const std::string& text, const std::string& link) {
    // An empty std::function tests false.
    if (const Handler& handler = CurrentHandler()) return handler(text, link);
    Log::Info("share: " + link);
    return "Link: see the log";
}

void Sharing::SetPageAddress(std::string address) {
    CurrentAddress() = std::move(address);
}

const std::string& Sharing::PageAddress() {
    return CurrentAddress();
}

}  // namespace upshot
