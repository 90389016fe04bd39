#pragma once

#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/PropList.h"

namespace tbs::project {
struct ReadTranslationContext;
}

namespace tbses {

/// The application's reader of sound-adjustments components: it turns a component's settings
/// into property values the session keeps as the clip's adjustments text. The read context
/// holds it without owning it.
class IAdjustmentsProvider {
public:
    /// Fills `subList` with the settings of `component` (one that answers the sound-adjustments
    /// id test). 0 when it filled the sub-list; any other answer means nothing usable was put
    /// there.
    virtual int FillAdjustmentsProperty(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                        const boost::intrusive_ptr<tbs::project::ReadTranslationContext>& context,
                                        qelcore::proplist::PropList& subList) = 0;

protected:
    ~IAdjustmentsProvider() = default;
};

}  // namespace tbses
