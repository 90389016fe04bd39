#pragma once

// The importer host: brings the importer plug-ins up and down. Logged.
namespace ImporterHost {
bool Initialize();
void Shutdown();
bool IsInitialized();
}  // namespace ImporterHost
