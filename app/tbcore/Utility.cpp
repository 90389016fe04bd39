/*
 * Answers whether two application features are available and owns the activation signal; the
 * testing functions change the same process-wide state that the questions read.
 */
#include "tbcore/Utility.h"

#include <atomic>

namespace tbcore {
namespace {

struct Availability {
    std::atomic<bool> importerHost{true};
    std::atomic<bool> projectTranslation{true};
};

// Made on the first call and never deleted, so it can still be asked while other static objects
// are being destroyed.
Availability& TheAvailability() {
    static auto* availability = new Availability;
    return *availability;
}

}  // namespace

namespace utility {

boost::signals2::signal<void(bool)>& GetAppActivatedSignal() {
    static auto* signal = new boost::signals2::signal<void(bool)>;
    return *signal;
}

bool IsImporterHostAvailable() { return TheAvailability().importerHost; }
bool IsKeldranProjectTranslationSupportAvailable() { return TheAvailability().projectTranslation; }

}  // namespace utility

namespace testing {
void SetImporterHostAvailable(bool available) { TheAvailability().importerHost = available; }
void SetKeldranProjectTranslationSupportAvailable(bool available) { TheAvailability().projectTranslation = available; }
// Drops the slots but keeps the signal object, so references handed out earlier stay valid.
void ResetUtility() {
    TheAvailability().importerHost = true;
    TheAvailability().projectTranslation = true;
    utility::GetAppActivatedSignal().disconnect_all_slots();
}
}  // namespace testing

}  // namespace tbcore
