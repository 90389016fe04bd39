#pragma once

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"

namespace tbs::project {

/// Walks the group's clip track items once before its tracks are translated: gives every
/// media path a session file index in the context (new paths above every index the context
/// holds), warns about what cannot be translated, and with the context's render switch on
/// renders the items that cannot go over as plain file clips. 1 for an empty group, else the
/// render step's answer (0 done, 1 failed, 8 aborted).
TBS_API int CollectClipMediaInfo(const InterfaceRef<BE::ITrackGroup>& trackGroup,
                                 boost::intrusive_ptr<ReadTranslationContext>& context);

}  // namespace tbs::project
