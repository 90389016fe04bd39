#pragma once

#include <cstdint>

#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "be/Sequence.h"
#include "qelaudiodsp/AudioBuffer.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/TickTime.h"
#include "rendering/RenderSourceOptions.h"
#include "rendering/WaveFile.h"

// The mixdown of a track item's audio into a wave file.
namespace tbs::project {

/// What a render answers; every value but kRenderDone is a failure to the caller.
enum RenderResult : int {
    kRenderDone = 0,
    /// A block, header, chunk or file could not be written or committed, or nothing could be
    /// rendered at all.
    kRenderFailed = 1,
    /// A block could not be assembled (channel counts differ, or sample memory is missing).
    kRenderBlockUnassembled = 2,
    kRenderAborted = 8,
    /// The file could not be created (a file error).
    kRenderFileError = 16,
};

/// Sample frames mixed and written per block.
inline constexpr uint32_t kMixdownBlockFrames = 65536;

/// Mixes the audio of `item` of `sourceSequence` (on a one-clip proxy sequence with media
/// handles) down to a WAVE (or RF64) file at `path`, synchronously, with progress on and abort
/// from the context's progress. The file is written beside `path` and replaces it only when
/// complete, so kRenderDone means a complete file is there; any other result leaves an earlier
/// file at `path` as it was. An item with its content flag gets the 2 s in point first; after
/// rendering a file-based clip its in point becomes the lead the file holds before it.
int RenderClipAudioToFile(const qelcore::classref::InterfaceRef<BE::ISequence>& sourceSequence,
                          const qelcore::UTF16String& path,
                          const qelcore::classref::InterfaceRef<BE::ITrackItem>& item,
                          boost::intrusive_ptr<ReadTranslationContext>& context);

/// RenderClipAudioToFile as a read of the item's sequence needs it: the same file, but the
/// item's clip keeps its in point; `sessionInPoint` answers the in point the render would
/// have left on it, where the session clip starts playing the file.
int RenderClipAudioForRead(const qelcore::classref::InterfaceRef<BE::ISequence>& sourceSequence,
                           const qelcore::UTF16String& path,
                           const qelcore::classref::InterfaceRef<BE::ITrackItem>& item,
                           boost::intrusive_ptr<ReadTranslationContext>& context,
                           qelmediatypes::TickTime& sessionInPoint);

/// The options a render of the item prepares its source with: effects and the clip's own
/// volume left out, track effects kept, and the item's handle length.
RenderSourceOptions GetClipRenderOptions(const qelcore::classref::InterfaceRef<BE::ITrackItem>& item);

/// Writes the buffer's use size of frames at sample frame `framePosition` of `writer`,
/// interleaved and converted from float to the file's sample format (silent channels as the
/// format's silence), then updates the header. 0 done, 1 write or header update failed, 2
/// the block could not be assembled (nothing is written).
int WriteAudioBufferToWaveFile(dsp::AudioBuffer& buffer, uint32_t framePosition, int32_t* writerError,
                               qelaudiofile::WaveFile* writer);

}  // namespace tbs::project
