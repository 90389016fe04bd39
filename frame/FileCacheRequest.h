#pragma once

#include <cstdint>

// The back end's file cache follows the application's suspension and resumption through one
// atomic request word: a burst of requests posts one task, which applies the last of them.
namespace tbs::startup {

enum FileCacheRequest : uint32_t {
    kFileCacheRequest_None = 0,
    kFileCacheRequest_Resume = 1,
    kFileCacheRequest_Suspend = 2,
};

/// Records the request; posts the task to the file cache's executor unless one is waiting.
/// A request that cannot be posted (no back end, file cache or executor) is dropped, so the
/// next request tries again.
void RequestFileCacheState(FileCacheRequest request);
/// The posted task: takes the request and suspends or resumes the file cache.
void RunFileCacheRequest();
/// The file cache's cancellation test: a newer request is waiting.
bool IsFileCacheRequestPending();
/// Takes whatever request is waiting (the back-end step's termination).
void ClearFileCacheRequest();

namespace testing {
uint32_t GetFileCacheRequest();
}  // namespace testing

}  // namespace tbs::startup
