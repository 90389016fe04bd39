#pragma once

#include <cstdint>
#include <memory>

#include "qelcore/FileSupport.h"

namespace qelcore::filesupport {

/// Saves a file without ever leaving a half-written target: the caller writes a temporary
/// file in the target's folder, and `Commit` replaces the target with it in one rename.
class SafeSave {
public:
    /// Creates the temporary file exclusively (never through an existing name or a symbolic
    /// link), named to fit the folder's name limit. Throws file_exception when the folder does
    /// not take it or the path holds a NUL character.
    explicit SafeSave(const File& target);
    /// Removes the temporary file unless it was committed.
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    const File& GetTempFile() const { return temp_; }
    const File& GetTarget() const { return target_; }
    /// Starts making what the temporary file holds durable, on a thread of the safe save's own
    /// and without waiting for it, once a few MiB have gathered since the last start: a long
    /// save overlaps its sync with its work and Commit finds little left. Only a hint; Commit
    /// syncs as before.
    void StartWriteBack();
    /// Gives the temporary file the target's permissions, forces it to the device and renames
    /// it over the target (the file at the temporary name then, also where a writer replaced
    /// the one created; never through a symbolic link). Throws
    /// file_exception on failure; the target is then unchanged.
    void Commit();
    bool IsCommitted() const { return committed_; }

private:
    class WriteBehind;
    void FollowTempFile();

    File target_;
    File temp_;
    int fd_ = -1;
    int targetMode_ = -1;  // the permissions of the file replaced; -1 for a new file
    uint64_t writeBackEnd_ = 0;  // where the write-back asked for so far ends
    std::unique_ptr<WriteBehind> writeBehind_;
    bool committed_ = false;
};

namespace testing {
/// The next Commit throws before it renames (once).
void FailNextCommit();
/// Commit neither syncs the file nor its folder and no write-back is started: for a
/// benchmark's comparison with an unsynced write only, never durable.
void SetSyncSwitchedOff(bool off);
/// Bytes StartWriteBack handed to the write-behind since the last reset.
uint64_t GetWriteBackBytesStarted();
void ResetSafeSaveControls();
}  // namespace testing

}  // namespace qelcore::filesupport
