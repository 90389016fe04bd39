#pragma once

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

namespace tbs::project {

/// True when some clip track item of the group cannot go over as a plain file clip: not file
/// based, a channel routing that takes a source twice, or a time remapping. The context's
/// render switch is not consulted. False for an empty group.
TBS_API bool DoTrackItemsRequireRendering(const InterfaceRef<BE::ITrackGroup>& trackGroup,
                                          const boost::intrusive_ptr<ReadTranslationContext>& context);

}  // namespace tbs::project
