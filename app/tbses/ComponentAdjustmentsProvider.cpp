/*
 * Copies a component's two names and its id into the sub-list, without using the read context.
 */
#include "tbses/ComponentAdjustmentsProvider.h"

namespace tbses {

int ComponentAdjustmentsProvider::FillAdjustmentsProperty(
    const qelcore::classref::InterfaceRef<BE::IComponent>& component,
    const boost::intrusive_ptr<tbs::project::ReadTranslationContext>&, qelcore::proplist::PropList& subList) {
    // Tested before the first write, so an empty component leaves subList untouched.
    if (!component) return 1;
    subList.SetString("DisplayName", component->GetDisplayName());
    subList.SetString("MatchName", component->GetMatchName().ToString());
    subList.SetUInt("ComponentID", component->GetComponentID());
    return 0;
}

}  // namespace tbses
