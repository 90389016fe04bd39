#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "tbs/project/TranslationContext.h"

namespace tbs::project {

/// The media-path key that stands for the whole sequence, referenced through its project file.
inline constexpr const char16_t* kLinkedVideoKey = u"TethraVideo";

/// The session file index of the item's media (of the whole sequence for an empty item):
/// the index the context's media-path map holds, else the next above every index in it, then
/// kept there. Answers whether the index is new.
bool GetSessionFileIndex(const InterfaceRef<BE::ITrackItem>& item,
                         const boost::intrusive_ptr<ReadTranslationContext>& context, uint32_t& index);

}  // namespace tbs::project
