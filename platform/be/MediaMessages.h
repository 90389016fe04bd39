#pragma once

#include "be/MediaInfo.h"
#include "be/Sequence.h"
#include "qelcore/Message.h"

namespace BE {

/// Sent on a media's own station when what its importer knows of it changed (indexing ended).
class MediaUnderlyingMediaInfoChangedMessage
    : public qelcore::messaging::MessageT<MediaUnderlyingMediaInfoChangedMessage> {
public:
    MediaUnderlyingMediaInfoChangedMessage(InterfaceRef<IMedia> media, InterfaceRef<IMediaInfo> mediaInfo)
        : media_(std::move(media)), mediaInfo_(std::move(mediaInfo)) {}
    const InterfaceRef<IMedia>& GetMedia() const { return media_; }
    const InterfaceRef<IMediaInfo>& GetMediaInfo() const { return mediaInfo_; }

private:
    InterfaceRef<IMedia> media_;
    InterfaceRef<IMediaInfo> mediaInfo_;
};

}  // namespace BE
