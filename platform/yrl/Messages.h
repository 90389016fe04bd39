#pragma once

#include "qelcore/ImmutableString.h"
#include "qelcore/Message.h"
#include "qelcore/StringConversion.h"

// The foundation library's application-wide stations and messages.
namespace YRL {

/// Where the application's suspension and resumption are broadcast.
extern const qelcore::utility::ImmutableString kStation_AppSuspend;
extern const qelcore::utility::ImmutableString kStation_AppResume;
/// Where status texts for the start-up (about) dialog are posted.
extern const qelcore::utility::ImmutableString kStation_AboutDialog;

class ApplicationSuspendedMessage : public qelcore::messaging::MessageT<ApplicationSuspendedMessage> {};
class ApplicationResumedMessage : public qelcore::messaging::MessageT<ApplicationResumedMessage> {};

/// A status text for the application's start-up display.
class SetStatusTextMessage : public qelcore::messaging::MessageT<SetStatusTextMessage> {
public:
    explicit SetStatusTextMessage(qelcore::UTF16String text) : text_(std::move(text)) {}
    const qelcore::UTF16String& GetText() const { return text_; }

private:
    qelcore::UTF16String text_;
};

/// Messages of a batch operation, each carrying the station of the run that sent it, so a
/// listener can tell a late message of an earlier run from one of the current run.
template <typename Derived>
class OperationMessage : public qelcore::messaging::MessageT<Derived> {
public:
    explicit OperationMessage(qelcore::utility::ImmutableString station) : station_(station) {}
    const qelcore::utility::ImmutableString& GetOperationStation() const { return station_; }

private:
    qelcore::utility::ImmutableString station_;
};

/// How far the operation is, as a fraction in [0, 1].
class UpdateOperationProgressMessage : public OperationMessage<UpdateOperationProgressMessage> {
public:
    UpdateOperationProgressMessage(qelcore::utility::ImmutableString station, float progress)
        : OperationMessage(station), progress_(progress) {}
    float GetProgress() const { return progress_; }

private:
    float progress_;
};

class OperationCompleteMessage : public OperationMessage<OperationCompleteMessage> {
public:
    using OperationMessage::OperationMessage;
};

class OperationFailedMessage : public OperationMessage<OperationFailedMessage> {
public:
    using OperationMessage::OperationMessage;
};

}  // namespace YRL
