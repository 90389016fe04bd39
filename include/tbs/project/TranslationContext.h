#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>

#include "be/Progress.h"
#include "be/Project.h"
#include "be/Sequence.h"
#include "qelcore/Guid.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/TickTime.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

namespace tbses {
class IAdjustmentsProvider;
}

namespace tbs::project {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

/// The state of one translation run, shared by all its steps. Made by the application and
/// passed by boost::intrusive_ptr.
struct TBS_API TranslationContext : public qelcore::utility::RefCountedObject {
    TranslationContext();
    ~TranslationContext() override;

    /// Adds a localised warning; each text is held once, in ascending order.
    void AddWarning(const UTF16String& text) { warnings.insert(text); }
    /// 254016000000 / ticksPerFrame truncated to 32 bits; 0 when not set.
    uint32_t GetSampleRate() const;

    /// The session's gain conversion; empty until a side binds it (values pass unmapped).
    std::function<float(float)> gainMapping;
    std::set<UTF16String> warnings;
    /// One audio sample frame of the session in ticks; INT64_MAX = not set.
    int64_t ticksPerFrame = std::numeric_limits<int64_t>::max();
    InterfaceRef<BE::IProgress> progress;
    InterfaceRef<BE::IProject> project;
    InterfaceRef<BE::ISequence> sequence;
};

/// Fade settings of the clip about to be translated (session frames).
struct TrackFadeRecord {
    uint32_t previousClipIndex = 0xFFFFFFFFu;
    uint32_t nextClipIndex = 0xFFFFFFFFu;
    int64_t trailingStart = 0;
    int64_t trailingEnd = 0;
    int64_t leadingStart = 0;
    int64_t leadingEnd = 0;
};

/// Read side: a sequence into the edit session.
struct TBS_API ReadTranslationContext : public TranslationContext {
    ReadTranslationContext();
    ~ReadTranslationContext() override;

    /// Keeps a counted use of the session and binds its gain mapping to it, so the mapping
    /// never outlives the session it calls.
    void BindEditSession(tbsdk::InterfacePtr<tbses::IEditSession> session);

    std::map<UTF16String, uint32_t> mediaFileIndices;
    /// Rendered wave files by track item; the key holds the item, so an address is never reused.
    std::map<InterfaceRef<BE::ITrackItem>, UTF16String> renderedFiles;
    /// Where the session clip of each rendered item starts in its file (the lead the file
    /// holds before the clip's in point); the item itself keeps its in point.
    std::map<InterfaceRef<BE::ITrackItem>, qelmediatypes::TickTime> renderedInPoints;
    UTF16String renderDirectory;
    /// Used when a referenced project file of the video editor does not exist.
    UTF16String fallbackProjectPath;
    bool renderTrackItems = false;
    UTF16String sessionMetadata;
    tbses::IAdjustmentsProvider* adjustmentsProvider = nullptr;  // not owned
    std::map<uint32_t, qelcore::utility::Guid> adjustmentsState;
    TrackFadeRecord trackFadeRecord;
    std::vector<uint32_t> trackChannels;
    bool trackIsMultichannelSplit = false;
    bool trackIsSplit = false;
    tbsdk::InterfacePtr<tbses::IEditSession> editSession;
};

/// Write side: the query session into a new sequence.
struct TBS_API WriteTranslationContext : public TranslationContext {
    WriteTranslationContext();
    ~WriteTranslationContext() override;

    /// Keeps a counted use of the session, binds its gain mapping and sets ticksPerFrame from
    /// its sample rate (not set for a rate of 0).
    void BindQuerySession(tbsdk::InterfacePtr<tbses::IQuerySession> session);

    std::map<uint32_t, InterfaceRef<BE::IMasterClip>> masterClips;
    InterfaceRef<BE::ISourceFactory> sourceFactory;
    qelmediatypes::TickTime insertTime{0};
    tbsdk::InterfacePtr<tbses::IQuerySession> querySession;
    /// Clip pans left out because the item's panner is of another kind, and the first such
    /// clip's name: the run's one warning about them is kept up to date from these.
    uint32_t skippedClipPans = 0;
    UTF16String firstSkippedClipPan;
};

using TranslationContextPtr = boost::intrusive_ptr<TranslationContext>;
using ReadTranslationContextPtr = boost::intrusive_ptr<ReadTranslationContext>;
using WriteTranslationContextPtr = boost::intrusive_ptr<WriteTranslationContext>;

}  // namespace tbs::project
