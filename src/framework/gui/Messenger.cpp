/*
 * Keeps one process-wide table from event name to listeners and checks argument signatures on each
 * add, removal and broadcast. The header's templates wrap a handler in a type-erased std::function
 * before it gets here. The first listener of a name fixes the signature for as long as the entry
 * lives; the check matters because Broadcast casts the stored pointers back to that function type
 * without a test of its own. The table is used without a lock.
 */
#include "framework/gui/Messenger.h"

#include <algorithm>

namespace upshot {

namespace {

// Both vectors must change together at the same index: Remove finds a position in ids and erases
// that position in calls.
struct Entry {
    std::type_index signature = typeid(void);
    std::string signatureText;
    std::vector<std::shared_ptr<void>> calls;
    struct Id {
        const void* target;
        std::array<unsigned char, 2 * sizeof(void*)> key;
        bool isFree;
    };
    std::vector<Id> ids;  // parallel to calls
};

// A function-local static is built on first use, so a listener added during static initialisation
// finds a ready table.
std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> table;
    return table;
}

}  // namespace

void Messenger::Add(const std::string& name, const SignatureInfo& signature, Listener listener) {
    auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) {
        it = table.emplace(name, Entry{}).first;
        it->second.signature = signature.type;
        it->second.signatureText = signature.text;
    } else if (it->second.signature != signature.type) {
        throw MessengerError("Messenger: a listener of \"" + name + "\" with arguments " +
                             signature.text + " cannot join listeners with arguments " +
                             it->second.signatureText);
    }
    it->second.calls.push_back(std::move(listener.call));
    it->second.ids.push_back({listener.target, listener.key, listener.isFree});
}

void Messenger::Remove(const std::string& name, const SignatureInfo& signature, const void* target,
                       const Key& key, bool isFree) {
    auto& table = Table();
    auto it = table.find(name);
    if (it == table.end())
        throw MessengerError("Messenger: cannot remove a listener of \"" + name +
                             "\": the event has no listeners");
    Entry& entry = it->second;
    if (entry.signature != signature.type)
        throw MessengerError("Messenger: cannot remove a listener of \"" + name +
                             "\" with arguments " + signature.text +
                             ": its listeners take arguments " + entry.signatureText);
    // Searches from the back, so of two identical registrations the later one goes and the earlier
    // keeps its place in the calling order.
    for (size_t i = entry.ids.size(); i-- > 0;) {
        const auto& id = entry.ids[i];
        if (id.target == target && id.key == key && id.isFree == isFree) {
            entry.ids.erase(entry.ids.begin() + long(i));
            entry.calls.erase(entry.calls.begin() + long(i));
            break;
        }
    }
    // Dropping the empty entry lets HasListeners test for the name alone, and lets the next Add
    // choose a new signature.
    if (entry.calls.empty()) table.erase(it);
}

std::vector<std::shared_ptr<void>> Messenger::Listeners(const std::string& name,
                                                        const SignatureInfo& signature,
                                                        MessengerMode mode) {
    auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) {
        if (mode == MessengerMode::RequireListener)
            throw MessengerError("Messenger: broadcasting \"" + name +
                                 "\" but no listener handles it");
        return {};
    }
    if (it->second.signature != signature.type)
        throw MessengerError("Messenger: broadcasting \"" + name + "\" with arguments " +
                             signature.text + " to listeners that take arguments " +
                             it->second.signatureText);
    // The copy shares ownership of the calls, so handlers may add or remove listeners while a
    // broadcast runs: a removed one is still called this time, an added one waits for the next.
    return it->second.calls;
}

bool Messenger::HasListeners(const std::string& name) {
    return Table().count(name) != 0;
}

size_t Messenger::ListenerCount(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? 0 : it->second.calls.size();
}

void Messenger::Cleanup() {
    Table().clear();
}

}  // namespace upshot
