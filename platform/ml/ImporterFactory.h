#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "be/MediaInfo.h"
#include "mf/MediaType.h"
#include "qelcore/Geometry.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"

// The importer host: its modules (one per family of file types) and the factory that opens
// media files into media information.
namespace ML {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

/// The class of the importer factory; it answers IImporterFactory and IMediaInfoFactory.
inline constexpr auto kImporterFactoryClassID = qelcore::utility::GuidLiteral("{ABBB22E3-1D4D-4c87-8BFF-3162577F0528}");

/// One file type an importer module handles.
struct FileTypeRecord {
    uint32_t fileType = 0;     // four characters, the first in the most significant byte
    UTF16String description;
    UTF16String pattern;       // "*.wav;*.bwf"
    uint32_t flags = 0;        // 4 imports files, 8 imports folders or sequences of files
    std::vector<uint32_t> subTypes;
};

class IMediaModule : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4430}");
    virtual UTF16String GetIdentifier() const = 0;
    virtual UTF16String GetName() const = 0;
    virtual std::vector<FileTypeRecord> GetFileTypes() const = 0;
    virtual int32_t GetPriority() const = 0;
};

/// The importer registry.
class IImporterFactory : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{8DB73A9C-526F-4145-B454-98603C920FC2}");
    /// Appends the importer modules, in the factory's order.
    virtual void GetMediaModules(std::vector<InterfaceRef<IMediaModule>>& modules) const = 0;
    /// Whether an importer takes `path` as its own although no file is there (synthetic media).
    virtual bool AcceptsPath(const UTF16String& path) const = 0;
    /// Describes a media file as its importer sees it: 0 with the media information, the
    /// importer's private data, its metadata ("Title", "Format") and the frame rate it
    /// reports (the video frame, else the audio sample frame, else `audioFrameRate`); or the
    /// negative code of the failed open, the out values then empty. The number of clips the
    /// file holds is the media information's media count.
    virtual int32_t DescribeFile(const UTF16String& path, qelmediatypes::FrameRate audioFrameRate,
                                 const qelmediatypes::PixelAspectRatio& pixelAspectRatio,
                                 InterfaceRef<BE::IMediaInfo>& mediaInfo, MF::BinaryData& privateData,
                                 std::map<UTF16String, UTF16String>& metadata, qelmediatypes::FrameRate& frameRate) = 0;
};

/// Opens media files.
class IMediaInfoFactory : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4431}");
    /// Opens `path`: 0 and `mediaInfo` when the file could be opened, else a negative code of
    /// the importer or general family. The SDK events of the open are broadcast synchronously
    /// on kSDKEventStation before it returns. The importer may replace `privateData`.
    virtual int32_t CreateMediaInfo(const UTF16String& path, qelmediatypes::FrameRate defaultVideoRate,
                                    qelmediatypes::FrameRate defaultAudioRate, const qelcore::geom::RectT<int>& defaultRect,
                                    const qelmediatypes::PixelAspectRatio& defaultPar, bool flag, bool& changed,
                                    InterfaceRef<BE::IMediaInfo>& mediaInfo, MF::BinaryData& privateData,
                                    std::map<UTF16String, UTF16String>& options, bool showUI, bool flag2) = 0;
};

namespace ImporterFactory {
/// A new instance of the factory class (empty while unregistered, see testing).
InterfaceRef<qelcore::classref::UnknownBase> Create();
}  // namespace ImporterFactory

}  // namespace ML
