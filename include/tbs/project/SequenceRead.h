#pragma once

#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

namespace tbs::project {

/// Reads one sequence of a video-editor project into a new multitrack session: time base and
/// length, the audio track group (media files, renders, tracks and clips), the video, the
/// metadata, the zero point, selection and edit line, the markers and the time display.
/// What cannot be carried over becomes a warning in the context. Binds the context's gain
/// mapping to the session (which must outlive the run) and sets its ticksPerFrame and
/// sessionMetadata. Answers 0 when done; 2 for an empty sequence or a null session (nothing
/// touched); else the first failing result of the audio or video step (8 when aborted), what
/// was written before it staying in the session.
TBS_API int ReadSequence(const qelcore::classref::InterfaceRef<BE::ISequence>& sequence,
                         ReadTranslationContextPtr& context,
                         tbsdk::InterfacePtr<tbses::IEditSession>& session);

}  // namespace tbs::project
