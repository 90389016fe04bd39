/*
 * Small helpers that run back-end actions and read or write properties through them.
 * CreateComponentDisplayNameAction only builds a compound for its caller to run, whereas
 * MarkSkipZnwTranslation executes its action at once through RunActionOnExecutor.
 * GetSkipZnwTranslation reads the key that MarkSkipZnwTranslation writes.
 */
#include "rendering/RenderingUtils.h"

#include "frame/StaticConstants.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/ResultCodes.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

int RunActionOnExecutor(const qelcore::classref::InterfaceRef<BE::IExecutor>& executor,
                        const qelcore::classref::InterfaceRef<BE::IAction>& action, bool* succeeded) {
    // Set first so that the early return below also leaves a defined answer.
    if (succeeded) *succeeded = false;
    if (!executor || !action) return qelcore::codes::kGeneralFailure;
    qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> out;
    const int result = executor->Execute(action, out);
    // Any result that is not negative counts as success, so a result of 1 gives true and is still
    // returned as 1.
    if (succeeded) *succeeded = result >= 0;
    return result;
}

qelcore::classref::InterfaceRef<BE::IAction> CreateComponentDisplayNameAction(
    const qelcore::classref::InterfaceRef<BE::IComponentOwner>& owner) {
    using qelcore::classref::Query;
    auto compound = Query<BE::ICompoundAction>(qelcore::classref::CreateClassInstanceRef(BE::ids::kCompoundActionClassID));
    // An empty return means the compound could not be created; an owner without components gives a
    // compound without actions instead.
    if (!compound) return {};
    if (owner) {
        if (auto chain = owner->GetComponentChain()) {
            for (size_t i = 0; i < chain->GetComponentCount(); ++i) {
                auto component = chain->GetComponentAt(i);
                auto actions = Query<BE::IPropertyActions>(component);
                // A component that offers no property actions is passed over and the rest are
                // still stamped.
                if (!actions) continue;
                if (auto action = CreateSetStringPropertyAction(actions.Get(), constants::kComponentDisplayName,
                                                                qelcore::string::UTF16to8(component->GetDisplayName()), true))
                    compound->AddAction(action);
            }
        }
    }
    return Query<BE::IAction>(compound);
}

bool GetSkipZnwTranslation(const qelcore::classref::InterfaceRef<BE::IProperties>& properties) {
    if (!properties || !properties->Has(constants::kSkipZNWTranslation)) return false;
    properties->Prepare();
    bool skip = false;
    // Both parts must hold: the value was read as a boolean, and it is true. A stored false
    // therefore gives the same answer as no key.
    return ReadOfOwnType([&] { return GetBoolProperty(properties, constants::kSkipZNWTranslation, skip); }) &&
           skip;
}

void MarkSkipZnwTranslation(const qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>& object) {
    using qelcore::classref::Query;
    auto executor = Query<BE::IExecutor>(object);
    auto actions = Query<BE::IPropertyActions>(object);
    if (!executor || !actions) return;
    // Held until the function returns, so it covers both the creation and the execution of the
    // action.
    BE::UpgradeLockGuard lock;
    RunActionOnExecutor(executor,
                        actions->CreateSetPropertyAction(constants::kSkipZNWTranslation,
                                                         BE::SerializeableValue<bool>(true), true),
                        nullptr);
}

}  // namespace tbs::project
