/*
 * Delivers messages to listeners by station, either at once on the calling thread, through a
 * queue, or through the main thread; all three paths end in the same delivery function. A registry
 * under one mutex links stations and listeners in both directions and notes which threads are
 * inside each listener. Handlers run with neither the registry nor the queue mutex held, so they
 * may broadcast, add or remove listeners themselves. Removal first unlinks a listener and then
 * waits for deliveries on other threads. The queue is drained by explicit pumping or by its own
 * thread, depending on the delivery mode.
 */
#include "qelcore/Messaging.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "qelcore/Errors.h"
#include "qelcore/Executor.h"
#include "qelcore/Logging.h"
#include "qelcore/Threads.h"
#include "qelcore/TypeName.h"

namespace qelcore::messaging {
namespace {

constexpr const char* kDeliveryPlace = "qelcore::messaging::BroadcastMessage";

// --- message ids -------------------------------------------------------------------------

struct IDCache {
    std::shared_mutex mutex;
    // Pointer keys compare addresses, not characters. Two copies of one type name take two
    // entries, but both hold the same id because the hash reads the characters.
    std::unordered_map<const char*, MessageIdentifier> ids;  // by name address: one per library
};

IDCache& TheIDCache() {
    static auto* cache = new IDCache;
    return *cache;
}

// --- listeners and stations --------------------------------------------------------------

struct ListenerRecord {
    std::vector<Station> stations;
    // A thread appears twice when a handler broadcasts again and reaches the same listener, so
    // each delivery must remove just one entry.
    std::vector<std::thread::id> delivering;  // one entry per delivery in progress
};

// The two maps mirror each other: a listener is in a station's list exactly when that station is
// in the listener's record. Change both under the same lock.
struct Registry {
    std::mutex mutex;
    std::condition_variable deliveryEnded;
    std::unordered_map<Station, std::vector<Listener*>> stations;
    std::unordered_map<const Listener*, ListenerRecord> listeners;
    std::vector<testing::BroadcastEntry> record;
};

Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

void Record(const Station& station, const Message& message, testing::BroadcastKind kind) {
    auto entry =
        testing::BroadcastEntry{station, message.GetMessageID(), debug::GetTypeName(typeid(message)), kind};
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.record.push_back(std::move(entry));
}

// The iterator is invalid after the erase, so callers must not use it again.
void EraseIfUnused(Registry& registry, std::unordered_map<const Listener*, ListenerRecord>::iterator it) {
    if (it->second.stations.empty() && it->second.delivering.empty()) registry.listeners.erase(it);
}

// Waits until `listener` is being delivered on no thread but the caller's.
void WaitForOtherDeliveries(Registry& registry, std::unique_lock<std::mutex>& lock,
                            const Listener* listener) {
    auto self = std::this_thread::get_id();
    // The caller's own entries are ignored, since a listener removing itself from its handler
    // would otherwise wait for itself. With delivering = {A, A, B} and caller A, only B is waited
    // for. The record is looked up on every wake because another thread may erase it while the
    // wait has released the lock.
    registry.deliveryEnded.wait(lock, [&] {
        auto it = registry.listeners.find(listener);
        return it == registry.listeners.end() ||
               std::all_of(it->second.delivering.begin(), it->second.delivering.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

// Works on a copy of the station's list, so handlers can change the registry meanwhile. A listener
// added during the delivery does not get this message.
void Deliver(const Station& station, const Message& message) {
    auto& registry = TheRegistry();
    auto self = std::this_thread::get_id();
    std::vector<Listener*> snapshot;
    {
        std::lock_guard lock(registry.mutex);
        auto it = registry.stations.find(station);
        if (it == registry.stations.end()) return;
        snapshot = it->second;
    }
    for (Listener* listener : snapshot) {
        {
            // A listener removed meanwhile is skipped; marking it under the lock is what lets
            // a removal wait for this delivery.
            std::lock_guard lock(registry.mutex);
            auto it = registry.listeners.find(listener);
            // The pointer from the snapshot may be dangling by now; it serves only as a map key
            // until the record is found.
            if (it == registry.listeners.end()) continue;
            auto& stations = it->second.stations;
            if (std::find(stations.begin(), stations.end(), station) == stations.end()) continue;
            it->second.delivering.push_back(self);
        }
        // No exception may leave this block: the thread's mark below has to be removed, or a
        // removal on another thread would wait for ever.
        try {
            listener->HandleMessage(message);
        } catch (const std::exception& e) {
            logging::LogException(kDeliveryPlace, e);
        } catch (...) {
            logging::LogException(kDeliveryPlace, std::current_exception());
        }
        {
            std::lock_guard lock(registry.mutex);
            auto it = registry.listeners.find(listener);
            // The record can be gone here if the handler destroyed its own listener, so the
            // listener must not be touched after the call.
            if (it != registry.listeners.end()) {
                auto& delivering = it->second.delivering;
                auto mine = std::find(delivering.begin(), delivering.end(), self);
                if (mine != delivering.end()) delivering.erase(mine);
                EraseIfUnused(registry, it);
            }
        }
        registry.deliveryEnded.notify_all();
    }
}

// Unlinks the listener from its stations before waiting, so no new delivery can start while the
// running ones finish. After the wait, nothing in the registry refers to it.
void ForgetListener(const Listener* listener) {
    auto& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    auto it = registry.listeners.find(listener);
    if (it == registry.listeners.end()) return;
    for (auto& station : it->second.stations) {
        auto& list = registry.stations[station];
        std::erase(list, listener);
        if (list.empty()) registry.stations.erase(station);
    }
    it->second.stations.clear();
    WaitForOtherDeliveries(registry, lock, listener);
    // Erased by key, not by the earlier iterator: with no stations left, the last delivery may
    // already have erased the record during the wait.
    registry.listeners.erase(listener);
}

// --- asynchronous queue ------------------------------------------------------------------

using QueuedMessage = std::pair<Station, std::shared_ptr<const Message>>;

struct AsyncQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QueuedMessage> queue;
    // Messages taken from the queue whose delivery has not finished.
    size_t inFlight = 0;
    testing::DeliveryMode mode = testing::DeliveryMode::kPump;
    std::thread thread;
    bool stopThread = false;
    long counted = 0;  // our share of threads::detail's outstanding work

    // In thread mode queued and in-flight messages are work in progress on another thread.
    void Recount() {
        // Reports only the change since the last call. With one message queued, one in flight and
        // counted = 2, the change is 0; once the delivery ends, wanted is 1 and -1 is reported. In
        // pump mode wanted is 0, which gives back the whole share. The caller holds the queue
        // mutex.
        long wanted = mode == testing::DeliveryMode::kThread ? long(queue.size() + inFlight) : 0;
        threads::detail::AddOutstandingWork(wanted - counted);
        counted = wanted;
    }
};

AsyncQueue& TheQueue() {
    static auto* queue = new AsyncQueue;
    return *queue;
}

// Expects the lock held and the queue not empty, and returns with the lock held again. The queue
// may have changed in between.
void DeliverQueued(AsyncQueue& q, std::unique_lock<std::mutex>& lock) {
    QueuedMessage item = std::move(q.queue.front());
    q.queue.pop_front();
    // Counted before unlocking, so that a flush does not take an empty queue for finished work
    // while the message is still being delivered.
    ++q.inFlight;
    lock.unlock();
    Deliver(item.first, *item.second);
    // The message copy is released before relocking, which keeps its destructor outside the queue
    // mutex.
    item.second.reset();
    lock.lock();
    --q.inFlight;
    q.Recount();
    q.changed.notify_all();
}

void DeliveryLoop() {
    auto& q = TheQueue();
    // Linux limits thread names to 15 characters; this one has 14.
    pthread_setname_np(pthread_self(), "QELMsgDelivery");
    std::unique_lock lock(q.mutex);
    for (;;) {
        q.changed.wait(lock, [&] { return q.stopThread || !q.queue.empty(); });
        // Stop is tested before the queue, so messages still waiting stay queued and can be pumped
        // later.
        if (q.stopThread) return;
        DeliverQueued(q, lock);
    }
}

}  // namespace

// Xors each byte in before multiplying, with the product wrapping at 32 bits. A null or empty name
// runs no round and gives 2166136261.
MessageIdentifier HashMessageTypeNameToMessageID(const char* typeName) {
    uint32_t hash = 2166136261u;
    for (const char* p = typeName; p && *p; ++p) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and ids
        // would differ between platforms.
        hash ^= static_cast<unsigned char>(*p);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

namespace detail {
MessageIdentifier CachedMessageID(const char* typeName) {
    auto& cache = TheIDCache();
    {
        std::shared_lock lock(cache.mutex);
        if (auto it = cache.ids.find(typeName); it != cache.ids.end()) return it->second;
    }
    MessageIdentifier id = HashMessageTypeNameToMessageID(typeName);
    std::unique_lock lock(cache.mutex);
    // Two threads may both miss and hash the same name; emplace keeps the first entry, and both
    // return the same value.
    cache.ids.emplace(typeName, id);
    return id;
}
}  // namespace detail

// --- Listener ----------------------------------------------------------------------------

struct Listener::Handlers {
    std::mutex mutex;
    std::unordered_map<MessageIdentifier, std::shared_ptr<std::function<void(const Message&)>>> byID;
};

Listener::Listener() : handlers_(std::make_unique<Handlers>()) {}

Listener::~Listener() { ForgetListener(this); }

void Listener::HandleMessage(const Message& message) {
    std::shared_ptr<std::function<void(const Message&)>> handler;
    {
        std::lock_guard lock(handlers_->mutex);
        auto it = handlers_->byID.find(message.GetMessageID());
        if (it == handlers_->byID.end()) return;
        // Sharing ownership keeps the handler alive after the lock is released, even if it is
        // replaced while running. It may also register handlers itself without deadlock.
        handler = it->second;
    }
    (*handler)(message);
}

void Listener::SetHandler(MessageIdentifier id, std::function<void(const Message&)> handler) {
    auto shared = std::make_shared<std::function<void(const Message&)>>(std::move(handler));
    std::lock_guard lock(handlers_->mutex);
    handlers_->byID[id] = std::move(shared);
}

// Reached when two type names hash to the same 32-bit id, or a message was built with another
// type's id. During a delivery the exception is logged and the next listener follows.
void Listener::ThrowTypeMismatch(const std::type_info& expected, const std::type_info& actual) {
    throw std::logic_error("message of type " + debug::GetTypeName(actual) + " carries the id of " +
                           debug::GetTypeName(expected));
}

// --- stations ----------------------------------------------------------------------------

void AddRawListener(const Station& station, Listener* listener) {
    if (!listener) config::DoThrowNullPtrException("qelcore::messaging::Listener");
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto& stations = registry.listeners[listener].stations;
    // Adding a listener to the same station twice has no effect, so it gets each message once.
    if (std::find(stations.begin(), stations.end(), station) != stations.end()) return;
    stations.push_back(station);
    registry.stations[station].push_back(listener);
}

void AddRawListener(Listener* listener, const Station& station) { AddRawListener(station, listener); }

void RemoveRawListener(const Station& station, Listener* listener) {
    auto& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    auto it = registry.listeners.find(listener);
    if (it == registry.listeners.end()) return;
    auto& stations = it->second.stations;
    auto found = std::find(stations.begin(), stations.end(), station);
    if (found == stations.end()) return;
    stations.erase(found);
    auto& list = registry.stations[station];
    std::erase(list, listener);
    if (list.empty()) registry.stations.erase(station);
    // Waits for deliveries to this listener from any station, not just the one removed. Do not
    // call this while holding a lock its handler needs.
    WaitForOtherDeliveries(registry, lock, listener);
    if (auto again = registry.listeners.find(listener); again != registry.listeners.end())
        EraseIfUnused(registry, again);
}

void RemoveRawListener(Listener* listener, const Station& station) { RemoveRawListener(station, listener); }

void BroadcastMessage(const Station& station, const Message& message) {
    // Recorded before delivery, so broadcasts made by handlers appear after the one that caused
    // them.
    Record(station, message, testing::BroadcastKind::kSync);
    Deliver(station, message);
}

void AsyncBroadcastMessage(const Station& station, const Message& message) {
    // The caller's message may be gone once this returns, so the queue gets its own copy.
    auto copy = message.Clone();
    Record(station, message, testing::BroadcastKind::kAsync);
    auto& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.queue.emplace_back(station, std::move(copy));
        q.Recount();
    }
    q.changed.notify_all();
}

bool PostMessageToUIThread(const Station& station, const Message& message, bool) {
    std::shared_ptr<const Message> copy = message.Clone();
    // The closure owns copies of station and message because it can run after this function has
    // returned. A refused call leaves no record.
    if (!threads::AsyncCallFromMainThread([station, copy] { Deliver(station, *copy); })) return false;
    Record(station, message, testing::BroadcastKind::kUIThread);
    return true;
}

namespace testing {

void SetDeliveryMode(DeliveryMode mode) {
    auto& q = TheQueue();
    std::unique_lock lock(q.mutex);
    if (q.mode == mode) return;
    if (mode == DeliveryMode::kThread) {
        q.mode = mode;
        q.stopThread = false;
        q.thread = std::thread(DeliveryLoop);
        q.Recount();
        return;
    }
    // Joining itself would deadlock, so a handler on the delivery thread must not switch back to
    // pump mode.
    if (q.thread.get_id() == std::this_thread::get_id())
        throw std::logic_error("the delivery thread cannot stop itself");
    q.stopThread = true;
    q.changed.notify_all();
    std::thread thread = std::move(q.thread);
    // The loop needs the mutex to see the stop flag and leave, so joining with it held would
    // deadlock. The mode stays kThread until the join is done, which keeps pumping from
    // overlapping the thread's last delivery.
    lock.unlock();
    thread.join();
    lock.lock();
    q.mode = DeliveryMode::kPump;
    q.Recount();
}

DeliveryMode GetDeliveryMode() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.mode;
}

size_t PumpMessages() {
    auto& q = TheQueue();
    std::unique_lock lock(q.mutex);
    if (q.mode != DeliveryMode::kPump) return 0;
    size_t count = 0;
    // Messages queued by handlers during the pump are delivered too: with two queued and the first
    // handler adding one, the result is 3.
    while (!q.queue.empty()) {
        DeliverQueued(q, lock);
        ++count;
    }
    return count;
}

void FlushMessages() {
    auto& q = TheQueue();
    std::unique_lock lock(q.mutex);
    if (q.mode == DeliveryMode::kPump) {
        lock.unlock();
        PumpMessages();
        return;
    }
    if (q.thread.get_id() == std::this_thread::get_id()) return;  // cannot wait for itself
    // An empty queue alone is not enough, because the last message may still be in a handler.
    q.changed.wait(lock,
                   [&] { return q.mode != DeliveryMode::kThread || (q.queue.empty() && q.inFlight == 0); });
}

size_t GetPendingMessageCount() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // Messages already taken out for delivery are not counted.
    return q.queue.size();
}

std::vector<BroadcastEntry> GetBroadcastRecord() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.record;
}

void ClearBroadcastRecord() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.record.clear();
}

size_t GetListenerCount(const Station& station) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.stations.find(station);
    return it == registry.stations.end() ? 0 : it->second.size();
}

void Reset() {
    SetDeliveryMode(DeliveryMode::kPump);
    // Declared outside the locked block so that the dropped messages are destroyed after the mutex
    // is released. Listeners stay registered.
    std::deque<QueuedMessage> dropped;
    {
        auto& q = TheQueue();
        std::lock_guard lock(q.mutex);
        dropped.swap(q.queue);
        q.Recount();
    }
    ClearBroadcastRecord();
}

}  // namespace testing
}  // namespace qelcore::messaging
