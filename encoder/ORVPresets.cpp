/*
 * Turns requests for presets, channel layouts, summaries and output files into asynchronous calls
 * on the server handle or an encoder preset, and orders the names for display. Each request first
 * rejects an empty callback, then notes the current session and answers with failure at once if
 * the connection does not accept it. Otherwise the reply handler checks the same session again and
 * drops a reply that a disconnect has made stale. A caller may therefore be answered before the
 * method returns, later from the reply, or not at all after a disconnect.
 */
#include <algorithm>
#include <cctype>

#include <boost/function.hpp>

#include "be/XMLStringReader.h"
#include "encoder/ORVConnection.h"
#include "frame/StaticConstants.h"
#include "ml/AudioChannelConfiguration.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Errors.h"
#include "qelmediatypes/MediaTypes.h"

namespace tbs::orvsupport {

Preset::Preset() = default;
Preset::Preset(const Preset& other) = default;
// The named parameter is an lvalue, so the base is copied from it, not moved.
Preset::Preset(Preset&& other) noexcept : RefCountedObject(other) {}
Preset::~Preset() = default;

Format::Format() = default;
Format::Format(const Format& other) = default;
Format::Format(Format&& other) noexcept : RefCountedObject(other) {}
Format::~Format() = default;

namespace {

// Programming errors are raised on the caller's thread, before anything is sent: thrown on
// a reply thread they would reach linked media instead of the caller.
template <typename Callback>
void RequireCallback(const Callback& callback) {
    // The same exception that calling an empty boost::function raises, only earlier.
    if (callback.empty()) throw boost::bad_function_call();
}

char16_t LowerUnit(char16_t unit) {
    // tolower is defined only for values of unsigned char.
    return unit < 0x100 ? char16_t(std::tolower(int(unit))) : unit;
}

}  // namespace

bool CompareFormatNames(const qelcore::UTF16String& a, const qelcore::UTF16String& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = LowerUnit(a[i]);
        const char16_t y = LowerUnit(b[i]);
        // The first differing unit decides: "abc" comes before "ABD" because 'c' is less than 'd'.
        if (x != y) return x < y;
    }
    // Reached when one name is a prefix of the other: "AVI" precedes "avi 2" as 3 is less than 5.
    // Names equal but for case give false both ways, as std::sort requires of its comparison.
    return a.size() < b.size();
}

// Both references must be non-null; the lists sorted here hold only newly made presets.
bool ComparePresetNames(const PresetRef& a, const PresetRef& b) { return a->GetName() < b->GetName(); }

tethra::EncodeRequest MakeEncodeRequest() {
    tethra::EncodeRequest request;
    request.requestID = constants::kEncodeRequestID;
    const auto notRead = qelmediatypes::TimeToRatioTime(qelmediatypes::TickTime(qelmediatypes::TickTime::kNotReadTicks));
    // Both entries of both ratio pairs start as the not-read time, so they hold a defined value
    // until a caller sets them.
    request.ratios1[0] = request.ratios1[1] = notRead;
    request.ratios2[0] = request.ratios2[1] = notRead;
    request.colorSpace = qelmediatypes::color::GetDefaultColorSpace();
    return request;
}

FormatImpl::FormatImpl(ConnectionSharedRef shared, tethra::ORVServerHandleRef handle, uint32_t firstID,
                       uint32_t secondID, qelcore::UTF16String name, qelcore::UTF16String detail)
    : shared_(std::move(shared)),
      handle_(std::move(handle)),
      firstID_(firstID),
      secondID_(secondID),
      name_(std::move(name)),
      detail_(std::move(detail)) {}

void FormatImpl::GetPresets(const PresetsCallback& callback) const {
    RequireCallback(callback);
    // Read before the check below: a disconnect between the two lines makes the session differ and
    // the call fails at once, while a later one is caught in the reply.
    const uint64_t session = shared_->CurrentSession();
    if (!handle_ || !shared_->Accepts(session)) {
        // Asked while disconnected: the reply would be dropped and the caller never hear.
        callback(false, {}, {}, {});
        return;
    }
    // The handler captures the callback and the shared state by value and not this object, so the
    // format may be released before the reply arrives.
    handle_->GetPresets(
        [callback, shared = shared_, session](int32_t status, const std::vector<tethra::EncoderPresetRef>& presets) {
            if (!shared->Accepts(session)) return;
            PresetList own, matching, others;
            if (status == 0) {
                for (const auto& preset : presets) {
                    if (!preset) continue;  // linked media's answer is not trusted to be whole
                    // The preset shares the connection state but not this session number; its own
                    // requests take the session current when they are made.
                    PresetRef made(new PresetImpl(preset, shared));
                    // Type 1 is tested first, so a preset of that type goes to own even if it also
                    // matches the source.
                    if (preset->GetType() == 1)
                        own.push_back(std::move(made));
                    else if (preset->IsMatchSource())
                        matching.push_back(std::move(made));
                    else
                        others.push_back(std::move(made));
                }
                // The lists are sorted in place through pointers. Presets with equal names may
                // come out in either order, since std::sort is not stable.
                for (auto* list : {&own, &matching, &others}) std::sort(list->begin(), list->end(), ComparePresetNames);
            }
            // On a failed status all three lists are still empty here.
            callback(status == 0, own, matching, others);
        },
        firstID_, secondID_);
}

PresetImpl::PresetImpl(tethra::EncoderPresetRef preset, ConnectionSharedRef shared)
    : preset_(std::move(preset)), shared_(std::move(shared)) {}

void PresetImpl::GetAudioChannelConfigurations(const AudioChannelConfigurationsCallback& callback) const {
    RequireCallback(callback);
    // A preset without audio succeeds with no layouts, even while disconnected, because this comes
    // before the connection check and nothing is sent.
    if (!preset_->GetDoAudio()) {
        callback(true, {});
        return;
    }
    // A missing reader is a broken installation: raised here, where the caller sees it.
    if (qelcore::classref::CreateInstance<BE::IXMLStringReader>(BE::kXMLStringReaderClassID).IsEmpty())
        qelcore::config::DoThrowNullPtrException("BE::IXMLStringReader");
    const uint64_t session = shared_->CurrentSession();
    if (!shared_->Accepts(session)) {
        callback(false, {});
        return;
    }
    preset_->GetExporterSettings([callback, shared = shared_, session](int32_t status, const std::string& text) {
        if (!shared->Accepts(session)) return;
        ChannelLayouts layouts;
        // Stays false on a failed status, a missing reader or unreadable settings, so all three
        // reach the caller as one failure.
        bool read = false;
        if (status == 0) {
            // The instance made before the request only proved that the class can be created. The
            // reply makes its own and, if that fails, reports failure instead of throwing on this
            // thread.
            const auto reader = qelcore::classref::CreateInstance<BE::IXMLStringReader>(BE::kXMLStringReaderClassID);
            if (!reader.IsEmpty()) {
                auto settings = qelcore::classref::InterfaceRef<BE::ISettings>::QueryFrom(
                    reader->Read(text, BE::CreateKey(constants::kExporterSettings)));
                // Settings that cannot be read are a failure, not a preset without layouts.
                if (!settings.IsEmpty()) {
                    // Set before the layouts are collected, so readable settings that yield none
                    // still count as success with an empty list.
                    read = true;
                    for (auto& layout : ML::GetAudioChannelConfiguration(settings)) layouts.push_back(std::move(layout));
                }
            }
        }
        callback(read, layouts);
    });
}

void PresetImpl::GetSettingsSummary(const SettingsSummaryCallback& callback) const {
    RequireCallback(callback);
    const uint64_t session = shared_->CurrentSession();
    if (!shared_->Accepts(session)) {
        callback(false, {});
        return;
    }
    preset_->GetExporterSettingsSummary(
        [callback, shared = shared_, session](int32_t status, const qelcore::UTF16String& summary) {
            if (!shared->Accepts(session)) return;
            // Text that arrives with a failed status is replaced by an empty string, so the caller
            // does not see a partial summary.
            callback(status == 0, status == 0 ? summary : qelcore::UTF16String());
        });
}

void PresetImpl::GetOutputFiles(const qelcore::filesupport::File& output, const OutputFilesCallback& callback) const {
    RequireCallback(callback);
    const uint64_t session = shared_->CurrentSession();
    if (!shared_->Accepts(session)) {
        callback(false, {});
        return;
    }
    preset_->GetOutputFiles(output, [callback, shared = shared_, session](
                                        int32_t status, const std::vector<qelcore::filesupport::File>& files) {
        if (!shared->Accepts(session)) return;
        // As with the summary, files delivered with a non-zero status are discarded.
        callback(status == 0, status == 0 ? files : std::vector<qelcore::filesupport::File>());
    });
}

}  // namespace tbs::orvsupport
