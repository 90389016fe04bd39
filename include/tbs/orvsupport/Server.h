#pragma once

#include <cstdint>
#include <memory>

#include <boost/function.hpp>
#include <boost/rational.hpp>

#include <tbs/Export.h>
#include <tbs/orvsupport/Format.h>
#include <tbs/orvsupport/Preset.h>

#include "qelcore/Directories.h"
#include "qelcore/FileSupport.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"

namespace tbs::orvsupport {

/// The client of the encoding application: connects, lists its formats and queues files as
/// encode jobs. Asynchronous answers arrive on linked media's threads; after Disconnect or
/// once the last copy of the server is gone, replies of earlier requests are dropped.
/// Copies share one connection.
class TBS_API Server : public qelcore::utility::RefCountedObject {
public:
    class ServerImpl;
    using ConnectionCallback = boost::function<void(bool)>;
    using FormatsCallback = boost::function<void(bool, const FormatList&)>;
    using QueueCallback = boost::function<void(bool)>;

    /// `connectionChanged` hears the outcome of every Connect and every Disconnect.
    explicit Server(const ConnectionCallback& connectionChanged);
    Server(const Server& other);
    Server(Server&& other) noexcept;
    ~Server() override;

    /// Asynchronous: the connection callback reports the outcome. An empty connection
    /// callback throws boost::bad_function_call here.
    void Connect();
    void Disconnect();

    /// The connected application's name; empty before the first successful connect.
    qelcore::UTF16String GetName() const;
    /// Synchronous: (a server is known, its visible formats by name, case-insensitively).
    void GetFormats(const FormatsCallback& callback) const;
    /// Queues `source` to be encoded into `output` with `preset` between `in` and `out`
    /// (seconds; equal points encode the whole file). The callback hears once whether the job
    /// was made; without a connection it hears false at once.
    void AddFileToQueue(const qelcore::filesupport::File& source, const qelcore::filesupport::Dir& temporaryFiles,
                        const qelcore::filesupport::File& output, const PresetRef& preset,
                        const boost::rational<int64_t>& in, const boost::rational<int64_t>& out,
                        const QueueCallback& callback);
    /// Starts the queued batch.
    void RunBatch();

    static bool IsInstalled();

private:
    ServerImpl& Impl() const;
    std::shared_ptr<ServerImpl> impl_;
};

}  // namespace tbs::orvsupport
