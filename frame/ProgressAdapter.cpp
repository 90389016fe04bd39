/*
 * Puts a component's name into the localised start-up text and passes that to the application, so
 * u"Backend" arrives as "Initializing (Backend)" unless a translation replaces the default.
 */
#include "frame/ProgressAdapter.h"

#include "qelcore/Localizer.h"

namespace tbs {

qelcore::UTF16String LocalizeStartupProgress(const qelcore::UTF16String& componentName) {
    return qelcore::config::LocalizeAndReplace(
        "$$$/tbui/ApplicationInitializer/InitAppComponentsTextFull=Initializing (@0)", componentName);
}

ProgressFunction MakeProgressAdapter(ProgressFunction application) {
    return [application = std::move(application)](const qelcore::UTF16String& componentName) {
        if (application.empty()) return;
        application(LocalizeStartupProgress(componentName));
    };
}

}  // namespace tbs
