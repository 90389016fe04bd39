#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "be/InterfaceIDs.h"
#include "be/Project.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/TickTime.h"

namespace BE {

/// Where in a sequence a load-log entry arose.
struct OptionalLoadLogData {
    qelmediatypes::TickTime startPoint{0};
    qelmediatypes::TickTime editPoint{0};
    uint64_t track = 0;
    std::string sequenceName;
    std::string clipName;
};

/// One entry of a project's load log.
class ProjectLoadLogEntry {
public:
    ProjectLoadLogEntry() = default;
    ProjectLoadLogEntry(int32_t result, qelcore::utility::ImmutableString matchName)
        : result_(result), matchName_(matchName) {}
    ProjectLoadLogEntry(int32_t result, qelcore::utility::ImmutableString matchName, const OptionalLoadLogData& data)
        : result_(result), matchName_(matchName), hasData_(true), data_(data) {}

    int32_t GetResult() const { return result_; }
    qelcore::utility::ImmutableString GetPluginMatchName() const { return matchName_; }
    bool HasOptionalData() const { return hasData_; }
    /// Copies the optional data; false (and `data` untouched) when the entry has none.
    bool GetOptionalData(OptionalLoadLogData& data) const {
        if (!hasData_) return false;
        data = data_;
        return true;
    }

private:
    int32_t result_ = 0;
    qelcore::utility::ImmutableString matchName_;
    bool hasData_ = false;
    OptionalLoadLogData data_;
};

/// The load log of one project file, by log type (0 and 1).
class ProjectLog {
public:
    void AddEntry(int32_t logType, const ProjectLoadLogEntry& entry) { types_.push_back(logType), entries_.push_back(entry); }
    /// The entries of a type; false when the log has none of it.
    bool GetEntries(int32_t logType, std::vector<ProjectLoadLogEntry>& entries) const {
        bool any = false;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (types_[i] == logType) entries.push_back(entries_[i]), any = true;
        return any;
    }
    size_t GetEntryCount() const { return entries_.size(); }
    int32_t GetEntryType(size_t i) const { return types_[i]; }
    const ProjectLoadLogEntry& GetEntry(size_t i) const { return entries_[i]; }

private:
    std::vector<int32_t> types_;
    std::vector<ProjectLoadLogEntry> entries_;
};

/// Collects the load logs of a load (made by ML::ProjectLoadStatus::Create, filled by the
/// project's post-load work).
class IProjectLoadStatus : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIProjectLoadStatus;
    virtual std::vector<ProjectLog> GetProjectLogs() const = 0;
    virtual void AddProjectLog(const ProjectLog& log) = 0;
};

namespace MediaPathUtils {
/// Rewrites the media paths below the items (nothing to rewrite here; a control can make it throw).
void Transform(const InterfaceRef<IProject>& project, const ProjectItemList& items);
}  // namespace MediaPathUtils

namespace testing {

/// Open controls: answer a code without a project, answer success without a project,
/// throw, or report `steps` progress steps (aborting when the progress asks).
void SetOpenResult(int32_t code);
void SetOpenSucceedsWithoutProject(bool on);
void SetOpenThrows(bool on);
void SetOpenProgressSteps(uint32_t steps);
/// The path of the last open the back end was asked for.
UTF16String GetLastOpenPath();
/// Save answers this code (and writes nothing) while set.
void SetSaveResult(int32_t code);
/// Post-load work and MediaPathUtils::Transform throw while set.
void SetPostLoadThrows(bool on);
void SetTransformThrows(bool on);
/// Entries that the next opened project's post-load work reports on top of its file's log.
void AddLoadLogEntry(int32_t logType, const ProjectLoadLogEntry& entry);
void ResetProjectLoadControls();

}  // namespace testing
}  // namespace BE
