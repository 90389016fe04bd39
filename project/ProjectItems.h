#pragma once

#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <tbs/project/BEProjectItemWrapper.h>

#include "be/Project.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"

// Helpers of the project and item wrappers.
namespace tbs::project {

using ItemRef = qelcore::classref::InterfaceRef<BE::IProjectItem>;
using ItemRefVector = std::vector<ItemRef>;
using ItemFilter = boost::function<bool(const ItemRef&)>;

/// Appends the items below `container`, depth first, each folder before its contents; only
/// folders (kind 2) are descended into. An empty filter takes every item; a folder the
/// filter rejects is still descended into. Children that are not project items are skipped.
void CollectProjectItems(const qelcore::classref::InterfaceRef<BE::IProjectItemContainer>& container, ItemRefVector& items,
                         const ItemFilter& filter);

/// A new wrapper over a new handle holding `item`.
boost::intrusive_ptr<BEProjectItemWrapper> MakeProjectItemWrapper(const ItemRef& item);

/// Broadcasts BE::OverrideReadOnlyPropertyWarningMessage on the store's station, the one
/// report of a refused write or removal.
void WarnReadOnlyProperty(const qelcore::classref::InterfaceRef<BE::IProperties>& store);

/// Under the back end's upgrade lock (released on every road): makes the action and runs it
/// on `executor`. Answers the executor's result, or a failure when no action was made.
int32_t RunLockedAction(const qelcore::classref::InterfaceRef<BE::IExecutor>& executor,
                        const boost::function<qelcore::classref::InterfaceRef<BE::IAction>()>& makeAction);

}  // namespace tbs::project
