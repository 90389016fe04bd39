#pragma once

#include "tbses/AdjustmentsProvider.h"

namespace tbses {

/// The in-memory application's adjustments provider: records the component's display name,
/// match name and component id.
class ComponentAdjustmentsProvider final : public IAdjustmentsProvider {
public:
    /// 1 for an empty component (nothing filled), else 0.
    int FillAdjustmentsProperty(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                const boost::intrusive_ptr<tbs::project::ReadTranslationContext>& context,
                                qelcore::proplist::PropList& subList) override;
};

}  // namespace tbses
