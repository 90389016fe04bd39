#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <tbs/Export.h>
#include <boost/rational.hpp>

#include "be/MediaFactory.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The session's media files as back-end offline media, master clips and clip items, made
// before a session is written as a sequence.
namespace tbs::project {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

/// Offline media descriptions by session file id.
using OfflineMediaMap = std::map<uint32_t, BE::MediaFactory::OfflineMediaInfo>;
/// Master clips by session file id.
using MasterClipMap = std::map<uint32_t, InterfaceRef<BE::IMasterClip>>;

/// Media the application describes itself, to be made offline.
struct ProjectAssetDescriptor {
    struct VideoStream {
        /// Ticks per frame.
        int64_t frameDuration = 0;
        /// Seconds.
        boost::rational<int64_t> duration;
        std::array<uint8_t, 2> leadingBytes{};
        uint32_t fourCC = 0;
        /// Left, top, width, height.
        std::array<int32_t, 4> frameRect{};
        qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
        int32_t value = 0;
        std::array<uint8_t, 3> trailingBytes{};
        int64_t lastTime = 0;
    };
    struct AudioStream {
        /// Hz.
        int32_t sampleRate = 0;
        /// Seconds.
        boost::rational<int64_t> duration;
        qelmediatypes::AudioChannelLayout layout;
        /// 10, 20, 30, 40 or 50; other codes are unknown formats.
        int32_t sampleFormat = 0;
        int32_t value = 0;
    };

    /// Not read by the library.
    std::array<uint8_t, 16> leading{};
    UTF16String path;
    UTF16String name;
    /// Binary private data in the framework's text encoding (base64).
    UTF16String privateData;
    bool flag = false;
    /// Seconds.
    boost::rational<int64_t> duration;
    std::vector<VideoStream> videoStreams;
    std::vector<AudioStream> audioStreams;
};

/// Describes each session file as offline media, widened by the clips that play it (the
/// first file of an id wins). 0 done; 2 no session; 1 a video clip plays a file id that is not
/// in `files`; 2 a video clip has no video format.
TBS_API int ConvertFileInfo(const tbsdk::InterfacePtr<tbses::IQuerySession>& session, OfflineMediaMap& files);

/// Finds the project's master clips of the files, by exact (case-sensitive) media path; files
/// without one are left out, entries already in `clips` are kept. 1 when the project is empty.
TBS_API int CreateMasterClipMap(const OfflineMediaMap& files, const InterfaceRef<BE::IProject>& project,
                                MasterClipMap& clips);

/// Makes an offline master clip and a clip item in the project's root for every file that has
/// no master clip yet, and enters each file's master clip in `clips`. 2 when the project is
/// empty; otherwise 0, or the first failure (the clips made before it stay).
TBS_API int WriteFiles(const OfflineMediaMap& files, const InterfaceRef<BE::IProject>& project,
                       MasterClipMap& clips);

/// A detached offline master clip of the described media; `clip` is set only on 0.
TBS_API int CreateMasterClip(const ProjectAssetDescriptor& descriptor,
                             const InterfaceRef<BE::IProject>& project, InterfaceRef<BE::IMasterClip>& clip);

/// Offline media of the descriptor: 0 done, 1 failed.
TBS_API int CreateOfflineMedia(const ProjectAssetDescriptor& descriptor, InterfaceRef<BE::IMedia>& media);

}  // namespace tbs::project
