/*
 * Holds one process-wide record of version numbers and names behind a single mutex. The getters
 * and setters are thin wrappers that pass a member pointer to Read or Write, which lock and copy,
 * so no caller holds a reference into the shared record. Each call locks on its own, so two
 * getters in a row can see values from different moments.
 */
#include "qelcore/ApplicationInfo.h"

#include <mutex>

namespace qelcore {
namespace {

using versioninfo::AppVersionInfo;

struct Info {
    std::mutex mutex;
    AppVersionInfo version;
    std::string shortName = "TBH";
    std::string prefsVersion = "1.0";
    std::string versionText = "1.0.0";
    UTF16String company = u"Strandel Stand-in";
    UTF16String application = u"TbStrandelHost";
    UTF16String clientVersion = u"1.0";
};

// Created on first use and never deleted, so calls made during static destruction still find a
// live mutex.
Info& TheInfo() {
    static auto* info = new Info;
    return *info;
}

// The result is copied while the lock is still held, so a concurrent Write cannot change a string
// halfway through the copy.
template <typename T>
T Read(T Info::*field) {
    auto& info = TheInfo();
    std::lock_guard lock(info.mutex);
    return info.*field;
}

template <typename T>
void Write(T Info::*field, const T& value) {
    auto& info = TheInfo();
    std::lock_guard lock(info.mutex);
    info.*field = value;
}

}  // namespace

namespace versioninfo {

AppVersionInfo GetAppVersionInfo() { return Read(&Info::version); }
std::string GetAppShortName() { return Read(&Info::shortName); }
std::string GetAppPrefsVersionString() { return Read(&Info::prefsVersion); }
std::string GetAppVersionString() { return Read(&Info::versionText); }

void SetAppVersionInfo(const AppVersionInfo& info) { Write(&Info::version, info); }
void SetAppShortName(const std::string& name) { Write(&Info::shortName, name); }
void SetAppPrefsVersionString(const std::string& version) { Write(&Info::prefsVersion, version); }
void SetAppVersionString(const std::string& version) { Write(&Info::versionText, version); }

namespace testing {
void ResetApplicationInfo() {
    auto& info = TheInfo();
    std::lock_guard lock(info.mutex);
    // A default-constructed Info supplies the defaults, which keeps them in one place. The fields
    // are copied singly because the mutex makes Info unassignable; a field added to Info needs its
    // own line here.
    const Info fresh;
    info.version = fresh.version;
    info.shortName = fresh.shortName;
    info.prefsVersion = fresh.prefsVersion;
    info.versionText = fresh.versionText;
    info.company = fresh.company;
    info.application = fresh.application;
    info.clientVersion = fresh.clientVersion;
}
}  // namespace testing

}  // namespace versioninfo

namespace config {

UTF16String GetCompanyName() { return Read(&Info::company); }
UTF16String GetApplicationName() { return Read(&Info::application); }
UTF16String GetClientInternalVersion() { return Read(&Info::clientVersion); }

void SetCompanyName(const UTF16String& name) { Write(&Info::company, name); }
void SetApplicationName(const UTF16String& name) { Write(&Info::application, name); }
void SetClientInternalVersion(const UTF16String& version) { Write(&Info::clientVersion, version); }

}  // namespace config

}  // namespace qelcore
