#pragma once

#include <boost/signals2/signal.hpp>

// The audio core library of the application, as far as the media-support library asks it.
namespace tbcore::utility {

/// Emitted with true when the application becomes active and false when it stops being so.
boost::signals2::signal<void(bool)>& GetAppActivatedSignal();

/// Whether the application ships the importer host; asked anew on every call.
bool IsImporterHostAvailable();
/// Whether the application can translate video-editor projects; asked anew on every call.
bool IsKeldranProjectTranslationSupportAvailable();

}  // namespace tbcore::utility

namespace tbcore::testing {
void SetImporterHostAvailable(bool available);
void SetKeldranProjectTranslationSupportAvailable(bool available);
/// Both available again; the activation signal loses its slots.
void ResetUtility();
}  // namespace tbcore::testing
