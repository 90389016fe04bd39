#pragma once

#include "be/Action.h"
#include "be/Properties.h"
#include "be/Sequence.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/StringConversion.h"

namespace tbs::project {

/// Runs the action at once on the calling thread. 0xA00F0001 when either reference is
/// empty, else the executor's own result; `succeeded` (may be null) tells whether it ran.
int RunActionOnExecutor(const qelcore::classref::InterfaceRef<BE::IExecutor>& executor,
                        const qelcore::classref::InterfaceRef<BE::IAction>& action, bool* succeeded);

/// One compound action that stamps each component of the owner's chain with its display name
/// ("ExportTembrelMultitrack.ComponentDisplayName"); empty compound for an owner without a chain.
qelcore::classref::InterfaceRef<BE::IAction> CreateComponentDisplayNameAction(
    const qelcore::classref::InterfaceRef<BE::IComponentOwner>& owner);

/// True when the store marks its object for skipping the sound-adjustment translation
/// ("kti.translationproperties.skipznwtranslation" true); false for an empty store, no key or a
/// value that is no boolean.
bool GetSkipZnwTranslation(const qelcore::classref::InterfaceRef<BE::IProperties>& properties);

/// Marks the object (it must offer IExecutor and IPropertyActions, else nothing happens) for
/// skipping the sound-adjustment translation: the set-property action runs at once under the
/// back end's upgrade lock.
void MarkSkipZnwTranslation(const qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>& object);

}  // namespace tbs::project
