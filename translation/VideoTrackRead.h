#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "tbs/project/TranslationContext.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// Read side of the video: the session's one video track takes either the whole sequence as
// linked media (an ordinary project) or the single video clip of a prepared project.
namespace tbs::project {

/// The media-path key that stands for the whole sequence, referenced through its project file.
inline constexpr const char16_t* kLinkedVideoKey = u"TethraVideo";

/// The session file index of the item's media (of the whole sequence for an empty item):
/// the index the context's media-path map holds, else the next above every index in it, then
/// kept there. Answers whether the index is new.
bool GetSessionFileIndex(const InterfaceRef<BE::ITrackItem>& item,
                         const boost::intrusive_ptr<ReadTranslationContext>& context, uint32_t& index);

/// The sequence's video into the session's video track. 1 for a missing input; 0 when there
/// is nothing to translate (no video group, no video clip, or a prepared project whose
/// sequence holds several); else the answer of the case that ran.
int ReadVideoTracks(const InterfaceRef<BE::ISequence>& sequence,
                    const boost::intrusive_ptr<ReadTranslationContext>& context,
                    tbsdk::InterfacePtr<tbses::IEditSession>& session);

/// One video clip with its own media file into the session's clip 0, which takes the track's
/// switch. A media file seen before keeps its file entry as it is. 1 when an input is missing
/// or the session gives no video clip, else the clip translation's answer.
int ReadSingleVideoClip(const InterfaceRef<BE::ITrackItem>& item, bool trackSwitch,
                        const boost::intrusive_ptr<ReadTranslationContext>& context,
                        tbsdk::InterfacePtr<tbses::IEditSession>& session);

/// The whole sequence as the session's clip 0, playing the project file as linked media.
/// 1 when an input is missing or the session gives no file entry or no video clip, else the
/// clip settings' answer.
int ReadSequenceAsLinkedVideo(const InterfaceRef<BE::ISequence>& sequence,
                              const boost::intrusive_ptr<ReadTranslationContext>& context,
                              tbsdk::InterfacePtr<tbses::IEditSession>& session);

/// Bytes as the session's private data text (base64, widened); false when encoding fails.
bool EncodePrivateDataText(const std::vector<uint8_t>& bytes, UTF16String& text);

}  // namespace tbs::project
