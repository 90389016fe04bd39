/*
 * Walks project item trees, wraps single items, reports refused property writes and runs back-end
 * actions under the upgrade lock. The walk recurses through folders and appends to the caller's
 * one vector, so earlier contents of that vector stay in place.
 */
#include "project/ProjectItems.h"

#include "be/Action.h"
#include "be/Messages.h"
#include "qelcore/Messaging.h"
#include "qelcore/ResultCodes.h"

namespace tbs::project {

using qelcore::classref::InterfaceRef;
using qelcore::classref::Query;

void CollectProjectItems(const InterfaceRef<BE::IProjectItemContainer>& container, ItemRefVector& items,
                         const ItemFilter& filter) {
    // This also ends the recursion for a folder whose container query gives nothing.
    if (!container) return;
    for (const auto& child : container->GetItems()) {
        auto item = Query<BE::IProjectItem>(child);
        if (!item) continue;
        if (filter.empty() || filter(item)) items.push_back(item);
        if (item->GetType() == BE::kProjectItemType_Bin)
            CollectProjectItems(Query<BE::IProjectItemContainer>(item), items, filter);
    }
}

boost::intrusive_ptr<BEProjectItemWrapper> MakeProjectItemWrapper(const ItemRef& item) {
    return boost::intrusive_ptr<BEProjectItemWrapper>(new BEProjectItemWrapper(new BEProjectItemHandle{item}));
}

void WarnReadOnlyProperty(const InterfaceRef<BE::IProperties>& store) {
    qelcore::messaging::AsyncBroadcastMessage(store->GetStation(), BE::OverrideReadOnlyPropertyWarningMessage());
}

int32_t RunLockedAction(const InterfaceRef<BE::IExecutor>& executor,
                        const boost::function<InterfaceRef<BE::IAction>()>& makeAction) {
    // Taken before makeAction runs, so the action is built and executed without the lock being
    // given up in between.
    BE::UpgradeLockGuard lock;
    auto action = makeAction();
    // Executing nothing would only tell the back end's failure apart from a refusal by luck.
    if (!action) return qelcore::codes::kGeneralFailure;
    InterfaceRef<qelcore::classref::UnknownBase> out;
    // What the action hands back through `out` is dropped on return; the caller gets the result
    // code alone.
    return executor.CheckedGet()->Execute(action, out);
}

}  // namespace tbs::project
