/*
 * Receives back-end project messages and passes them on as signals that speak of wrappers instead
 * of back-end items. HandleMessage tells the messages apart by identifier and sends structure
 * changes to OnStructureChanged, which translates items through the itemWrappers map. That map has
 * to keep the entries of removed items until the signals have fired, because the translation looks
 * them up there.
 */
#include "project/ProjectMessageWrapper.h"

#include <atomic>
#include <exception>

#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"

namespace tbs::project {

using qelcore::classref::Query;
using qelcore::messaging::MessageIdentifier;

namespace {

MessageIdentifier StructureChangedID() {
    static std::atomic<MessageIdentifier> word{0};
    return qelcore::messaging::MessageID<BE::ProjectStructureChangedMessage>(word);
}

MessageIdentifier ItemsRenamedID() {
    static std::atomic<MessageIdentifier> word{0};
    return qelcore::messaging::MessageID<BE::ProjectItemsRenamedMessage>(word);
}

MessageIdentifier DirtyStateChangedID() {
    static std::atomic<MessageIdentifier> word{0};
    return qelcore::messaging::MessageID<BE::ProjectDirtyStateChangedMessage>(word);
}

/// Runs one step of the change handling; what it throws (an application's slot, say) is
/// logged so that the remaining steps still run.
template <typename F>
void Guarded(const char* place, F&& step) {
    try {
        step();
    } catch (...) {
        qelcore::logging::LogException(place, std::current_exception());
    }
}

}  // namespace

// The messaging layer was given a raw `this`, so the registration has to end before the object
// does.
ProjectMessageWrapper::~ProjectMessageWrapper() { Unsubscribe(); }

void ProjectMessageWrapper::Subscribe(const qelcore::utility::ImmutableString& station) {
    // The single station_ field can undo one registration, so the previous one goes first.
    Unsubscribe();
    qelcore::messaging::AddRawListener(station, this);
    station_ = station;
    // Set after AddRawListener: if that throws, the object counts as unsubscribed and the
    // destructor removes nothing.
    subscribed_ = true;
}

void ProjectMessageWrapper::Unsubscribe() {
    if (!subscribed_) return;
    // Cleared before the removal, so a further call, such as the destructor's after an explicit
    // Unsubscribe, returns early.
    subscribed_ = false;
    qelcore::messaging::RemoveRawListener(station_, this);
}

ProjectMessageWrapper::ItemPtr ProjectMessageWrapper::Find(const ItemRef& item) const {
    if (!item) return nullptr;
    auto it = itemWrappers.find(item);
    return it == itemWrappers.end() ? nullptr : it->second;
}

void ProjectMessageWrapper::Enter(const ItemRef& item, const ItemPtr& wrapper) { itemWrappers[item] = wrapper; }

void ProjectMessageWrapper::Erase(const ItemRef& item) { itemWrappers.erase(item); }

void ProjectMessageWrapper::HandleMessage(const qelcore::messaging::Message& message) {
    const auto id = message.GetMessageID();
    if (id == StructureChangedID()) {
        if (auto* changed = dynamic_cast<const BE::ProjectStructureChangedMessage*>(&message))
            OnStructureChanged(changed->GetChange());
    } else if (id == ItemsRenamedID()) {
        // A rename leaves the wrappers and their parents as they are, so it is passed on as a
        // dirty state and nothing more.
        Guarded("tbs::project::ProjectMessageWrapper::HandleMessage", [&] { dirtyState(true); });
    } else if (id == DirtyStateChangedID()) {
        auto* changed = dynamic_cast<const BE::ProjectDirtyStateChangedMessage*>(&message);
        if (changed && savingThread.load() != std::this_thread::get_id())
            Guarded("tbs::project::ProjectMessageWrapper::HandleMessage", [&] { dirtyState(changed->IsDirty()); });
    }
}

ProjectMessageWrapper::ChangeMap ProjectMessageWrapper::BuildChangeMap(const BE::ProjectItemChangeMap& entries) const {
    ChangeMap changes;
    for (const auto& [item, parents] : entries) {
        ProjectItemParentInfo info{Find(parents.first), Find(parents.second)};
        // Items that appeared some other way have no wrapper: they are not reported.
        auto wrapper = Find(item);
        // One known parent is enough. The entries made for a removed folder's contents have an
        // empty second parent and get through on the first.
        if (wrapper && (info.firstParent || info.secondParent)) changes.emplace(wrapper, std::move(info));
    }
    return changes;
}

void ProjectMessageWrapper::OnStructureChanged(const BE::ProjectStructureChange& change) {
    constexpr const char* kPlace = "tbs::project::ProjectMessageWrapper::OnStructureChanged";

    // A removed folder takes its subtree along: each item below it is reported with the
    // parent it is in, unless it is listed on its own already.
    BE::ProjectItemChangeMap removed;
    for (const auto& [item, parents] : change.removed) {
        // emplace leaves an existing key alone, so an item reached both through the list and
        // through a folder walk has one entry, the one made first.
        removed.emplace(item, parents);
        auto projectItem = Query<BE::IProjectItem>(item);
        if (!projectItem || projectItem->GetType() != BE::kProjectItemType_Bin) continue;
        ItemRefVector below;
        CollectProjectItems(Query<BE::IProjectItemContainer>(projectItem), below, {});
        for (const auto& child : below) removed.emplace(child, std::make_pair(child->GetParent(), ItemRef()));
    }

    Guarded(kPlace, [&] {
        if (auto added = BuildChangeMap(change.added); !added.empty()) itemsAdded(added);
    });
    Guarded(kPlace, [&] {
        if (auto gone = BuildChangeMap(removed); !gone.empty()) itemsRemoved(gone);
    });
    Guarded(kPlace, [&] {
        if (auto moved = BuildChangeMap(change.moved); !moved.empty()) itemsMoved(moved);
    });
    // Erasing waits until the three signals are done, since BuildChangeMap finds items and parents
    // through the map. It goes over the local `removed`, not change.removed, so the contents of a
    // removed folder lose their wrappers too: a folder listed alone with three items below it
    // erases four keys.
    for (const auto& entry : removed) Erase(entry.first);
    Guarded(kPlace, [&] { dirtyState(true); });
}

}  // namespace tbs::project
