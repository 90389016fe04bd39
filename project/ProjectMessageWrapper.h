#pragma once

#include <atomic>
#include <map>
#include <thread>

#include <boost/signals2/signal.hpp>
#include <tbs/project/BEProjectWrapper.h>

#include "be/Messages.h"
#include "project/ProjectItems.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/Listener.h"

namespace tbs::project {

/// Keeps a project wrapper's item wrappers in step with the back-end project: listens on the
/// project root's station and turns structure changes, renames and dirty-state changes into
/// the four signals. Runs on the delivering thread and never throws out of a message.
struct ProjectMessageWrapper : public qelcore::messaging::Listener {
    using ChangeMap = BEProjectWrapper::ChangeMap;
    using ItemPtr = BEProjectWrapper::ItemPtr;
    using ChangeSignal = boost::signals2::signal<void(const ChangeMap&)>;

    ~ProjectMessageWrapper() override;

    void HandleMessage(const qelcore::messaging::Message& message) override;

    /// Starts and stops listening on a project's root station (one at a time).
    void Subscribe(const qelcore::utility::ImmutableString& station);
    void Unsubscribe();

    /// The wrapper of a back-end item; null when it has none.
    ItemPtr Find(const ItemRef& item) const;
    /// Makes `wrapper` the item's wrapper (the previous one is let go).
    void Enter(const ItemRef& item, const ItemPtr& wrapper);
    void Erase(const ItemRef& item);

    std::map<ItemRef, ItemPtr> itemWrappers;
    ChangeSignal itemsAdded;
    ChangeSignal itemsRemoved;
    ChangeSignal itemsMoved;
    boost::signals2::signal<void(bool)> dirtyState;
    /// The thread saving through the wrapper: it fires the dirty state itself once the save
    /// is done, so the back end's dirty-state change on that thread is not fired again.
    std::atomic<std::thread::id> savingThread{};

private:
    void OnStructureChanged(const BE::ProjectStructureChange& change);
    /// The change map of `entries` (only items with a wrapper and a parent with one).
    ChangeMap BuildChangeMap(const BE::ProjectItemChangeMap& entries) const;

    bool subscribed_ = false;
    qelcore::utility::ImmutableString station_;
};

}  // namespace tbs::project
