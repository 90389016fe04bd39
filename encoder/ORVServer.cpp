/*
 * Drives an encoding server through tethra and hands its asynchronous replies to the application's
 * callbacks. A successful Connect leaves a handle in a block shared with the reply lambdas, and
 * the other calls fetch it there; with no handle they give an empty name, an empty format list, a
 * false answer, or do nothing. Each request that is answered later carries the session number it
 * was made in, so a reply from an ended session can be recognised and dropped. Queueing a file is
 * a chain of two such replies, first the job and then its output.
 */
#include <tbs/orvsupport/Server.h>

#include <algorithm>
#include <utility>

#include "encoder/ORVConnection.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Errors.h"
#include "tethra/ORVServer.h"

namespace tbs::orvsupport {

class Server::ServerImpl : public qelcore::utility::RefCountedObject {
public:
    explicit ServerImpl(const ConnectionCallback& connectionChanged) : connectionChanged_(connectionChanged) {}

    ~ServerImpl() override {
        {
            // The connect reply tests `closed` and the session under this same mutex, so it either
            // finishes its update before this block or sees the change and returns.
            std::lock_guard lock(shared_->mutex);
            shared_->closed = true;
            shared_->state.store(kDisconnected, std::memory_order_release);
            shared_->session.fetch_add(1, std::memory_order_acq_rel);
        }
        // Called with the mutex released, so a reply delivered from inside this call could still
        // lock it. Unlike Disconnect(), destruction does not notify the application.
        server_.Disconnect();
    }

    void Connect() {
        // Refused here, on the caller's thread; otherwise the empty callback would only throw when
        // the reply arrives.
        if (connectionChanged_.empty()) throw boost::bad_function_call();
        // Taken before the request goes out. If it is 4 and Disconnect() raises the count to 5,
        // the late reply finds 4 != 5 and changes nothing.
        const uint64_t session = shared_->CurrentSession();
        // The reply reaches the handle through the shared block, never through this object,
        // which may be gone by the time linked media answers.
        server_.Connect(
            [callback = connectionChanged_, shared = shared_, session](int32_t status,
                                                                       const tethra::ORVServerHandleRef& handle) {
                // A success without a handle is no connection.
                const bool connected = status == 0 && handle;
                {
                    std::lock_guard lock(shared->mutex);
                    // Answered after a disconnect or after the server went: not for the application.
                    if (shared->closed || shared->CurrentSession() != session) return;
                    if (connected) shared->handle = handle;
                    shared->state.store(connected ? kConnected : kDisconnected, std::memory_order_release);
                }
                // Runs after the lock is released, because the application may call Disconnect()
                // from here, which locks the same mutex.
                callback(connected);
            },
            0, qelcore::UTF16String());
    }

    void Disconnect() {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->state.store(kDisconnected, std::memory_order_release);
            shared_->session.fetch_add(1, std::memory_order_acq_rel);
        }
        server_.Disconnect();
        // Told on the caller's thread, even if nothing was connected. A Connect() still waiting
        // for its reply hears only this, as that reply is now out of date.
        if (!connectionChanged_.empty()) connectionChanged_(false);
    }

    const ConnectionSharedRef& Shared() const { return shared_; }

private:
    ConnectionCallback connectionChanged_;
    tethra::ORVServer server_;
    ConnectionSharedRef shared_ = std::make_shared<ConnectionShared>();
};

Server::Server(const ConnectionCallback& connectionChanged) : impl_(std::make_shared<ServerImpl>(connectionChanged)) {}
// Copies share one ServerImpl, so disconnecting one disconnects them all, and the connection ends
// with the last copy.
Server::Server(const Server& other) = default;
Server::Server(Server&& other) noexcept : RefCountedObject(other), impl_(std::move(other.impl_)) {}
Server::~Server() = default;

Server::ServerImpl& Server::Impl() const {
    if (!impl_) qelcore::config::DoThrowNullPtrException("tbs::orvsupport::Server::ServerImpl");  // a moved-from server
    return *impl_;
}

void Server::Connect() { Impl().Connect(); }

void Server::Disconnect() { Impl().Disconnect(); }

qelcore::UTF16String Server::GetName() const {
    const auto handle = Impl().Shared()->Handle();
    return handle ? handle->GetName() : qelcore::UTF16String();
}

// Answers before it returns. The flag separates "no handle" (false, empty list) from a server
// whose formats are all hidden (true, empty list).
void Server::GetFormats(const FormatsCallback& callback) const {
    if (callback.empty()) throw boost::bad_function_call();
    const auto& shared = Impl().Shared();
    const auto handle = shared->Handle();
    tethra::ORVFormatMap formats;
    if (handle) handle->GetFormats(formats);

    std::vector<std::pair<qelcore::UTF16String, tethra::ORVFormatRecord>> entries;
    for (const auto& entry : formats)
        if (!entry.second.hidden) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return CompareFormatNames(a.first, b.first); });

    FormatList list;
    for (const auto& [name, record] : entries)
        list.emplace_back(new FormatImpl(shared, handle, record.firstID, record.secondID, name, record.detail));
    callback(handle != nullptr, list);
}

void Server::AddFileToQueue(const qelcore::filesupport::File& source, const qelcore::filesupport::Dir& temporaryFiles,
                            const qelcore::filesupport::File& output, const PresetRef& preset,
                            const boost::rational<int64_t>& in, const boost::rational<int64_t>& out,
                            const QueueCallback& callback) {
    if (callback.empty()) throw boost::bad_function_call();
    const auto& shared = Impl().Shared();
    // Read before the handle, so that a disconnect between the two leaves an outdated number for
    // Accepts to judge.
    const uint64_t session = shared->CurrentSession();
    const auto handle = shared->Handle();
    // Without a connection (or a preset) no job can be made; the caller hears it at once
    // instead of waiting for a reply that would be dropped.
    if (!handle || !preset || !shared->Accepts(session)) {
        callback(false);
        return;
    }

    auto outputReply = [preset, in, out, callback, shared, session](int32_t status,
                                                                    const tethra::ORVJobOutputRef& jobOutput) {
        // A reply that is not accepted ends the chain silently: the callback gets neither true nor
        // false, so callers must not count on an answer after a disconnect.
        if (!shared->Accepts(session)) return;
        if (status != 0 || !jobOutput) {
            callback(false);
            return;
        }
        jobOutput->SetPreset(preset->GetID());
        // The first argument says whether a range applies. In 2/1 and out 10/1 give true; equal
        // points such as 0/1 and 0/1 give false.
        jobOutput->SetRange(in != out, in, out);
        callback(true);
    };

    auto jobReply = [temporaryFiles, output, preset, callback, shared, session,
                     outputReply = std::move(outputReply)](int32_t status, const tethra::ORVJobRef& job) {
        if (!shared->Accepts(session)) return;
        if (status != 0 || !job) {
            callback(false);
            return;
        }
        // With the debug flag set, the job is not given the caller's temporary folder.
        if (!qelcore::debug::GetDebugFlag(kDebugKeyKeepTemporaryFiles, false))
            job->SetTemporaryFilesDirectory(temporaryFiles);
        job->AddOutput(outputReply, preset->GetFormatClassID(), preset->GetFormatFileType(), output);
    };

    handle->AddToQueue(jobReply, source, MakeEncodeRequest(), 10);
}

void Server::RunBatch() {
    if (const auto handle = Impl().Shared()->Handle()) handle->StartBatch();
}

// The debug flag can make this true even when no launch path is known or the file does not exist.
bool Server::IsInstalled() {
    const auto path = tethra::GetORVLaunchPath();
    if (!path.empty() && qelcore::filesupport::File(path).Exists()) return true;
    return qelcore::debug::GetDebugFlag(kDebugKeyForceEnableCommand, false);
}

}  // namespace tbs::orvsupport
