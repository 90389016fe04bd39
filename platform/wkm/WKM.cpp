/*
 * Records that the application has configured the module, and logs the configuration, start and
 * stop. A registrar object hooks start and stop into the configuration system, and the start
 * callback logs whether Initialize had run by then, so the log shows the order of the two.
 */
#include "wkm/WKM.h"

#include <atomic>

#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"

namespace WKM {
namespace {

// A function-local static, so the flag exists even when another static initialiser asks for it
// first.
std::atomic<bool>& Initialized() {
    static std::atomic<bool> initialized{false};
    return initialized;
}

// The module as the configuration system sees it: configured by its clients before it starts.
const qelcore::config::ModuleRegistrar kModule(
        "WKM",
        [] {
            qelcore::testing::LogCall(std::string("WKM::Module::Initialize(") +
                                      (Initialized() ? "configured" : "unconfigured") + ")");
            return true;
        },
        [] { qelcore::testing::LogCall("WKM::Module::Terminate()"); },
        qelcore::config::MakeDependencyNames({"YRL::Foundation"}));

}  // namespace

void Initialize(int32_t appType, const std::string& shortName, const std::string& prefsVersion,
                const std::string& versionText, const std::string& buildText, bool first) {
    Initialized() = true;
    qelcore::testing::LogCall("WKM::Initialize(" + std::to_string(appType) + ", " + shortName + ", " + prefsVersion +
                              ", " + versionText + ", " + buildText + ", " + (first ? "true" : "false") + ")");
}

bool IsInitialized() { return Initialized(); }

namespace testing {
void ResetWKM() { Initialized() = false; }
}  // namespace testing

}  // namespace WKM
