#pragma once

#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Project.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The write side of a translation: the query session into a new sequence of a project.
namespace tbs::project {

/// Builds the session's sequence (CreateSequence) and adds a clip item of it to the project's
/// root through one back-end action. 0 done; 2 for a null session or an empty project; 1 when
/// the sequence could not be added (no item, selection or root, refused, or the action
/// failed: the sequence stays built, outside the item tree); otherwise the building's result.
/// The context's master clips must already hold the session's files.
TBS_API int WriteSequence(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                          boost::intrusive_ptr<WriteTranslationContext>& context,
                          InterfaceRef<BE::IProject>& project);

/// A new sequence in the session's formats (defaults 25 frames a second, 720 by 576, DV PAL,
/// progressive without a video clip), with its master clip, video and audio tracks and
/// clips, metadata, zero, in, out and edit points and markers; the context keeps the frame
/// duration, gain mapping, source factory and sequence. 0 done (`masterClip` is set only then);
/// 2 for a null session or one without sample rate (nothing built); 1 when the source
/// factory, the sequence or its master clip could not be made; otherwise the first non-zero
/// result of the track and marker steps (what was made before stays made).
TBS_API int CreateSequence(const tbsdk::InterfacePtr<tbses::IQuerySession>& session,
                           boost::intrusive_ptr<WriteTranslationContext>& context,
                           InterfaceRef<BE::IMasterClip>& masterClip);

}  // namespace tbs::project
