#pragma once

#include <cstdint>

#include "tbsdk/InterfacePtr.h"

// The application's multitrack session, as the library sees it. Every object a getter
// answers carries one use for the caller (held by tbsdk::InterfacePtr). Operations are
// added here as library code calls them.
namespace tbses {

/// A host string: UTF-16 units.
class IQueryString : public tbsdk::ICounted {
public:
    virtual uint32_t GetLength() const = 0;
    /// Null for a string without data.
    virtual const char16_t* GetData() const = 0;
};

/// The session's channel layout: channel codes by index.
class IQueryChannelList : public tbsdk::ICounted {
public:
    virtual uint32_t GetCount() const = 0;
    virtual uint32_t GetCode(uint32_t index) const = 0;
};

/// The session written by the read side of a translation.
class IEditSession : public tbsdk::ICounted {
public:
    virtual void SetSampleRate(uint32_t samplesPerSecond) = 0;
    /// Back-end gain to the session's automation lane value.
    virtual float MapGain(float gain) const = 0;
    /// Progress as numerator/denominator; answers false to stop.
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) = 0;
};

/// The session read by the write side of a translation.
class IQuerySession : public tbsdk::ICounted {
public:
    virtual IQueryString* GetName() const = 0;
    /// Whole samples per second; 0 = none.
    virtual uint32_t GetSampleRate() const = 0;
    /// Session lane value to back-end gain (the inverse of the edit side's).
    virtual float MapGain(float value) const = 0;
    virtual IQueryChannelList* GetChannelLayout() const = 0;
    virtual bool ReportProgress(int32_t numerator, int32_t denominator, int32_t flags, const char16_t* description) = 0;
};

}  // namespace tbses
