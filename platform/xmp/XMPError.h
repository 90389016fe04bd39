#pragma once

#include <cstdint>

/// The exception of the XMP client layer, thrown by value: the toolkit's error id and its
/// static message. Visible across shared objects, since the temporal and metadata
/// libraries raise it too.
class __attribute__((visibility("default"))) XMP_Error {
public:
    XMP_Error(int32_t id, const char* message) : id_(id), errMsg_(message) {}
    int32_t GetID() const { return id_; }
    const char* GetErrMsg() const { return errMsg_; }
    bool IsNotified() const { return notified_; }
    void SetNotified() { notified_ = true; }

private:
    int32_t id_;
    const char* errMsg_;  // the toolkit's static text, not owned
    bool notified_ = false;
};
