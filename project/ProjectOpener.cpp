/*
 * Opens a project through the back end, runs its post-load work and turns failures and load-log
 * entries into localised text. OpenProject prepares the path, opens nested progress phases and
 * calls the back end; RunPostLoad then fills a load status, from which the log messages are
 * collected. A signed result code steers the end: zero or more is success, a negative value
 * selects the error text. Log messages are gathered apart from that error, so a successful open
 * can carry some as well.
 */
#include <tbs/project/ProjectOpener.h>

#include <algorithm>
#include <cstdio>

#include <tbs/project/IProgressDescription.h>

#include "be/ProjectLoad.h"
#include "project/OpenFailure.h"
#include "frame/ScopedProgressPhase.h"
#include "frame/StaticConstants.h"
#include "ml/ProjectLoadSupport.h"
#include "qelcore/FileUtils.h"
#include "qelcore/Localizer.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/StringFormatting.h"

namespace tbs::project::ProjectOpener {
namespace {

using qelcore::UTF16String;
using qelcore::classref::InterfaceRef;

// In these keys @0, @1 and @2 are the places that LocalizeAndReplace fills, in the order of its
// arguments.
constexpr const char* kOpeningKey = "$$$/KdProjNative/translation/ProjectTranslation/OpeningKdProjectProgress=Opening Keldran Pro Project";
constexpr const char* kIncompatibleKey =
    "$$$/KdProjNative/translation/ProjectTranslation/IncompatibleTbVersion=The Keldran Project you are trying to open seems "
    "to be created with a newer version than Tembrel is able to open. Please update your Tembrel version.";
constexpr const char* kFailedKey =
    "$$$/KdProjNative/translation/ProjectTranslation/FailedToOpenKdProject=Failed to open Keldran Pro Project (Error Code: @0)";
constexpr const char* kTransitionMissingKey = "$$$/Keldran/Libraries/QRV/AudioTransitionMissingLabel=Audio Transition missing: @0";
constexpr const char* kEffectsNotFoundKey =
    "$$$/SessionPlugIns/KdprojNative/AudioEffectsNotFound=One or more audio effects could not be found. Make sure to not use "
    "any obsolete Keldran Pro effects. If you are using third-party Plug-Ins, make sure to rescan your Plug-In folder in Tembrel.";
constexpr const char* kOptionalDataKey =
    "$$$/SessionPlugIns/KdprojNative/OptionalData=Start point: @0\tEdit point: @1\tOn Track: @2";

constexpr int32_t kAudioTransitionMissing = 0x200C015F;
constexpr int32_t kAudioEffectsNotFound = 0x200C0161;
constexpr int32_t kPostLoadFailed = qelcore::codes::kProject_00C8;
constexpr size_t kLongPathLength = 260;

// Error-code texts of the two failures that have no back-end code.
constexpr const char16_t* kBackendMissingCode = u"BackendMissing";
constexpr const char16_t* kNoProjectCode = u"NoProject";

// Sixteen characters are enough: the longest value, -2147483648, takes 11 and the terminator one
// more. Negative codes keep their sign in the text.
UTF16String Decimal(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", code);
    return qelcore::string::AsciiToUTF16(text);
}

// Time values can be written as timecode only against a frame rate, so a project without settings,
// video settings or a set rate gives an empty text. The caller then keeps the entry's main line
// without details.
UTF16String GetLoadLogOptionalDataText(const InterfaceRef<BE::IProject>& project, const BE::OptionalLoadLogData& data) {
    if (project.IsEmpty()) return {};
    auto settings = project->GetProjectSettings();
    if (settings.IsEmpty()) return {};
    const auto display = settings->GetTimeDisplay();
    auto video = settings->GetVideoSettings();
    if (video.IsEmpty()) return {};
    const auto rate = video->GetFrameRate();
    if (rate.IsUnset()) return {};
    char track[32];
    std::snprintf(track, sizeof track, "%llu", static_cast<unsigned long long>(data.track));
    const auto edit = qelcore::string::AsciiToUTF16(qelmediatypes::TimeToTimecode(data.editPoint, rate, display, 0));
    const auto start = qelcore::string::AsciiToUTF16(qelmediatypes::TimeToTimecode(data.startPoint, rate, display, 0));
    // The argument order follows the placeholders in the key: start point, edit point, track.
    return qelcore::config::LocalizeAndReplace(kOptionalDataKey, start, edit, qelcore::string::AsciiToUTF16(track));
}

UTF16String GetLoadLogEntryText(const InterfaceRef<BE::IProject>& project, const BE::ProjectLoadLogEntry& entry) {
    UTF16String text;
    switch (entry.GetResult()) {
        case kAudioTransitionMissing:
            text = qelcore::config::LocalizeAndReplace(kTransitionMissingKey,
                                                       qelcore::string::UTF8to16(entry.GetPluginMatchName().ToString()));
            break;
        case kAudioEffectsNotFound: text = qelcore::config::Localizer::Get(kEffectsNotFoundKey); break;
        // An empty text marks a result that is not reported; CollectLoadLogMessages drops it.
        default: return {};
    }
    if (entry.HasOptionalData()) {
        BE::OptionalLoadLogData data;
        entry.GetOptionalData(data);
        const auto line = GetLoadLogOptionalDataText(project, data);
        // The line break is added together with the details, so an entry without them does not end
        // in a blank line.
        if (!line.empty()) text += qelcore::string::GetLineEnding(0) + line;
    }
    return text;
}

void CollectLoadLogMessages(const InterfaceRef<BE::IProject>& project, const InterfaceRef<BE::IProjectLoadStatus>& status,
                            std::set<UTF16String>& messages) {
    if (project.IsEmpty() || status.IsEmpty()) return;
    for (const auto& log : status->GetProjectLogs()) {
        for (int32_t type : {0, 1}) {
            std::vector<BE::ProjectLoadLogEntry> entries;
            if (!log.GetEntries(type, entries)) continue;
            for (const auto& entry : entries) {
                auto text = GetLoadLogEntryText(project, entry);
                // The set merges equal texts: five missing-effect entries without optional data
                // leave one message. With optional data the positions are part of the text, so
                // entries at different times stay apart.
                if (!text.empty()) messages.insert(std::move(text));
            }
        }
    }
}

/// The post-load work; answers false when any part of it threw.
bool RunPostLoad(const InterfaceRef<BE::IProject>& project, const InterfaceRef<BE::IProgress>& progress,
                 std::set<UTF16String>& messages) {
    // A negative count is raised to 0 before the cast below; -1 would otherwise turn into
    // 18446744073709551615 steps.
    const int32_t steps = std::max<int32_t>(0, project->GetPostLoadStepCount());
    ScopedProgressPhase phase(progress, 1, static_cast<uint64_t>(steps));
    auto status = ML::ProjectLoadStatus::Create();
    // The support object gets the same status that CollectLoadLogMessages reads after the load,
    // which is how the log entries get from one to the other.
    auto support = InterfaceRef<ML::IProjectLoadSupport>::QueryFrom(ML::ProjectLoadSupport::Create(project, 2, status));
    bool ok = true;
    try {
        BE::MediaPathUtils::Transform(project, BE::ProjectItemList{project->GetRootItem()});
        project->PostLoad(support, progress);
    } catch (...) {
        ok = false;  // reported as the post-load error below; the log is still collected
    }
    CollectLoadLogMessages(project, status, messages);
    return ok;
}

}  // namespace

UTF16String FailedToOpenText(const UTF16String& code) { return qelcore::config::LocalizeAndReplace(kFailedKey, code); }

bool OpenProject(const UTF16String& path, const InterfaceRef<BE::IProgress>& progress, InterfaceRef<BE::IProject>& project,
                 std::set<UTF16String>& loadMessages, UTF16String& error) {
    auto backend = BE::GetBackend();
    if (backend.IsEmpty()) {
        error = FailedToOpenText(kBackendMissingCode);
        return false;
    }
    UTF16String openPath = path;
    // A path of 259 UTF-16 units is passed as it is, one of 260 is converted. The four-character
    // prefix is the Windows extended-length marker; a path that has it already is left alone.
    if (openPath.size() >= kLongPathLength && openPath.compare(0, 4, u"\\\\?\\") != 0)
        openPath = qelcore::utility::FileUtils::PrepAsLongPathName(path);

    // Lives until the function returns, so the load phase and the post-load phase both nest inside
    // it.
    ScopedProgressPhase outer(progress, 8, 2);
    // The description is optional: a progress object without this interface still gets the phases,
    // just no text.
    if (auto description = qelcore::classref::Query<IProgressDescription>(progress))
        description->SetDescription(qelcore::config::Localizer::Get(kOpeningKey));

    int32_t result;
    {
        ScopedProgressPhase load(progress, 1, 1);  // closes also when the back end throws
        result = backend->OpenProject(openPath, progress, project);
    }
    bool postLoadFailed = false;
    if (result >= 0) {
        // Success without a project is turned into a failure here, because RunPostLoad
        // dereferences the project at once.
        if (project.IsEmpty()) {
            error = FailedToOpenText(kNoProjectCode);
            return false;
        }
        if (!RunPostLoad(project, progress, loadMessages)) {
            // Remembered apart from the code, so that the error text below uses the post-process
            // constant and not the decimal result.
            postLoadFailed = true;
            result = kPostLoadFailed;
        }
    }
    if (result >= 0) return true;

    // This failure has a text of its own without a code, and that text goes into loadMessages as
    // well as `error`.
    if (result == qelcore::codes::kProjectFromNewerVersion) {
        error = qelcore::config::Localizer::Get(kIncompatibleKey);
        loadMessages.insert(error);
    } else if (postLoadFailed) {
        error = FailedToOpenText(tbs::constants::kPostProcessLoadErr);
    } else {
        error = FailedToOpenText(Decimal(result));
    }
    return false;
}

}  // namespace tbs::project::ProjectOpener
