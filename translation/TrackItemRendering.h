#pragma once

#include <cstdint>
#include <vector>

#include <tbs/project/TrackItemRendering.h>

// Which clip track items are mixed down to wave files, and the names of those files.
namespace tbs::project {

/// Render reasons of CollectTrackItemRenderReasons.
enum RenderReason : uint16_t {
    kRenderReasonSharedSourceChannel = 2,
    kRenderReasonSyntheticMedia = 4,
    kRenderReasonNestedSequence = 8,
};

/// ORs the render reasons of every clip track item of the group into `reasons` (never
/// cleared; time remapping is not a reason here).
void CollectTrackItemRenderReasons(const InterfaceRef<BE::ITrackGroup>& trackGroup,
                                   const boost::intrusive_ptr<ReadTranslationContext>& context, uint16_t& reasons);

/// True when a nested sequence of the item plays (at any depth) a media file that is gone.
bool NestedSequenceHasMissingMedia(const InterfaceRef<BE::ITrackItem>& item);

/// The wave file an item renders to inside `directory`, named from what the item plays (its
/// name, times and a key of the audio its render applies), so that unchanged audio finds the
/// file an earlier run rendered and other audio never does. `name` is what the item is shown
/// as. 0 when a name was formed; 1 otherwise (a nested sequence without renderable).
int MakeRenderedMediaPath(const UTF16String& directory, const InterfaceRef<BE::ITrackItem>& item, UTF16String& path,
                          UTF16String& name);

/// Renders each item that needs it into the context's render folder, reusing a regular file
/// already there under the item's name, records the rendered files with where each session
/// clip starts in its file (the items keep their in points) and numbers every path from
/// `nextIndex` on in the context's media file indices. A failed render is warned about and does not fail the
/// step; an abort (8) stops it and is answered. 1 when the folder cannot be made or an item's file cannot be
/// named; 0 for an empty list or a progress without description.
int RenderTrackItemsToFiles(const std::vector<InterfaceRef<BE::ITrackItem>>& items, uint32_t& nextIndex,
                            boost::intrusive_ptr<ReadTranslationContext>& context);

/// The name part as it may stand in a file name: separators, NUL and control characters
/// become '_', a leading '.' becomes '_', and it is cut (at a character) to at most
/// kMaxRenderNamePartBytes bytes of UTF-8.
UTF16String MakeSafeFileNamePart(const UTF16String& text);
inline constexpr size_t kMaxRenderNamePartBytes = 120;

}  // namespace tbs::project
