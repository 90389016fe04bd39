/*
 * Exercises message delivery between stations and listeners: synchronous, queued, on a delivery
 * thread and on the main thread. Listeners register by raw pointer, so much of the work is about
 * lifetime, namely what happens when one is removed or destroyed before, during or after a
 * delivery. The tests share two stations and read process-wide records of broadcasts and log
 * entries. Their exact counts hold only if those records start empty and no earlier listener is
 * left registered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qelcore/Gate.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"
#include "qelcore/Threads.h"

namespace {

namespace msg = qelcore::messaging;
using msg::Station;
using namespace std::chrono_literals;

struct Ping : msg::MessageT<Ping> {
    explicit Ping(int v = 0) : value(v) {}
    int value;
};
struct Pong : msg::MessageT<Pong> {};

const Station kStation = Station::Create("Test.Station");
const Station kOther = Station::Create("Test.Other");

// Appends "<tag>:<value>" for every Ping it receives.
struct Recorder : msg::Listener {
    Recorder(std::string t, std::vector<std::string>& log) : tag(std::move(t)), out(log) {
        On<Ping>([this](const Ping& p) { out.push_back(tag + ":" + std::to_string(p.value)); });
    }
    // Taken off here, while tag still exists; the base destructor runs only after the members are
    // gone. Only kStation is covered, so a test that registers a recorder elsewhere removes it
    // there itself.
    ~Recorder() override { msg::RemoveRawListener(kStation, this); }
    std::string tag;
    std::vector<std::string>& out;
};

TEST(MessageIDTest, IsFnv1aOfTheTypeNameAndNeverZero) {
    EXPECT_EQ(msg::HashMessageTypeNameToMessageID(""), 2166136261u);
    EXPECT_EQ(msg::HashMessageTypeNameToMessageID("a"), 0xE40C292Cu);
    // The id is derived from the compiler's type name, so it is meant for use within one build and
    // not as a stored value.
    EXPECT_EQ(msg::MessageID<Ping>(), msg::HashMessageTypeNameToMessageID(typeid(Ping).name()));
    EXPECT_NE(msg::MessageID<Ping>(), msg::MessageID<Pong>());
    EXPECT_EQ(Ping(3).GetMessageID(), msg::MessageID<Ping>());
    // This overload also stores the id in the caller's word. Since an id is never 0, a word still
    // at 0 can be told from one already filled.
    std::atomic<msg::MessageIdentifier> word{0};
    EXPECT_EQ(msg::MessageID<Pong>(word), msg::MessageID<Pong>());
    EXPECT_EQ(word.load(), msg::MessageID<Pong>());
    // FNV-1a of these four bytes is 0; the id must not be.
    EXPECT_EQ(msg::HashMessageTypeNameToMessageID("\xcc\x24\x31\xc4"), 1u);
}

TEST(MessagingTest, SynchronousBroadcastReachesListenersInRegistrationOrder) {
    std::vector<std::string> log;
    // The names are out of alphabetical order on purpose of the check below: b, a, c can only come
    // from the order of registration.
    Recorder b("b", log), a("a", log), c("c", log);
    msg::AddRawListener(kStation, &b);
    msg::AddRawListener(&a, kStation);  // the other argument order
    msg::AddRawListener(kStation, &c);
    msg::AddRawListener(kStation, &b);  // twice on one station: still once
    msg::AddRawListener(kOther, &c);

    msg::BroadcastMessage(kStation, Ping(1));
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1", "c:1"}));
    msg::BroadcastMessage(kOther, Ping(2));
    msg::BroadcastMessage(kStation, Pong());  // no handler for Pong: ignored
    EXPECT_EQ(log.back(), "c:2");
    // Three deliveries on kStation and one on kOther. Neither the repeated registration of b nor
    // the Pong adds an entry.
    EXPECT_EQ(log.size(), 4u);

    auto record = msg::testing::GetBroadcastRecord();
    // The record lists broadcasts, not deliveries: the Pong that no handler took counts, and a
    // Ping that reached three listeners counts once.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].station, kStation);
    EXPECT_EQ(record[0].id, msg::MessageID<Ping>());
    EXPECT_EQ(record[2].typeName, "(anonymous namespace)::Pong");
    EXPECT_EQ(record[0].kind, msg::testing::BroadcastKind::kSync);
    // The recorder's own destructor only leaves kStation, so this registration is ended by hand.
    msg::RemoveRawListener(kOther, &c);
}

TEST(MessagingTest, AsyncBroadcastWaitsForThePumpAndKeepsOrder) {
    std::vector<std::string> log;
    Recorder r("r", log);
    msg::AddRawListener(kStation, &r);
    {
        Ping first(1);
        msg::AsyncBroadcastMessage(kStation, first);
    }  // the queue holds its own copy
    msg::AsyncBroadcastMessage(kStation, Ping(2));
    // Queuing alone delivers nothing, even with a listener registered. The pump runs the handlers
    // on this thread and returns how many messages it delivered.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(msg::testing::GetPendingMessageCount(), 2u);
    EXPECT_EQ(msg::testing::PumpMessages(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"r:1", "r:2"}));
    EXPECT_EQ(msg::testing::GetBroadcastRecord().at(0).kind, msg::testing::BroadcastKind::kAsync);
}

TEST(MessagingTest, DeliveryThreadDeliversOffTheCallingThread) {
    // From here on queued messages are delivered by a separate thread and nobody has to pump.
    msg::testing::SetDeliveryMode(msg::testing::DeliveryMode::kThread);
    std::vector<int> values;
    std::atomic<bool> onCaller{false};
    auto caller = std::this_thread::get_id();
    msg::Listener listener;
    // The vector is written on the delivery thread without a lock, so the test must not touch it
    // until the flush has returned. Only the flag is atomic.
    listener.On<Ping>([&](const Ping& p) {
        values.push_back(p.value);
        if (std::this_thread::get_id() == caller) onCaller = true;
    });
    msg::AddRawListener(kStation, &listener);
    for (int i = 0; i < 50; ++i) msg::AsyncBroadcastMessage(kStation, Ping(i));
    // Waits until the 50 queued messages are delivered. Without it the size check would race with
    // the handler.
    msg::testing::FlushMessages();
    ASSERT_EQ(values.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(values[i], i);
    EXPECT_FALSE(onCaller);
    msg::RemoveRawListener(kStation, &listener);
}

TEST(MessagingTest, PostToUIThreadDeliversWhenTheMainThreadRuns) {
    std::vector<std::string> log;
    Recorder r("ui", log);
    msg::AddRawListener(kStation, &r);
    // Posted from a worker so that the caller is not the main thread. Even after the join the log
    // stays empty, because delivery waits for the main thread to run its work.
    std::thread worker([] { EXPECT_TRUE(msg::PostMessageToUIThread(kStation, Ping(7), false)); });
    worker.join();
    EXPECT_TRUE(log.empty());
    qelcore::threads::testing::PumpMainThread();
    EXPECT_EQ(log, (std::vector<std::string>{"ui:7"}));

    qelcore::threads::testing::UnregisterMainThread();
    // With no main thread registered the post is refused, and a refused post leaves no trace in
    // the record: the one entry is the Ping with value 7.
    EXPECT_FALSE(msg::PostMessageToUIThread(kStation, Ping(8), false));
    EXPECT_EQ(msg::testing::GetBroadcastRecord().size(), 1u);
}

TEST(MessagingTest, ListenerExceptionIsLoggedAndDeliveryGoesOn) {
    msg::Listener thrower, after;
    thrower.On<Ping>([](const Ping&) { throw std::runtime_error("listener failed"); });
    int seen = 0;
    after.On<Ping>([&](const Ping&) { ++seen; });
    // The thrower is registered first, so the second listener is reached only if the exception is
    // caught per listener and not around the whole broadcast.
    msg::AddRawListener(kStation, &thrower);
    msg::AddRawListener(kStation, &after);
    msg::BroadcastMessage(kStation, Ping());
    EXPECT_EQ(seen, 1);
    auto log = qelcore::logging::testing::GetLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "listener failed");
    EXPECT_EQ(log[0].exceptionType, "std::runtime_error");
}

TEST(MessagingTest, DestructorRemovesLeftoverRegistrations) {
    {
        // No handler and no explicit removal: going out of scope alone must clear both stations,
        // or they would keep a dangling pointer.
        msg::Listener listener;
        msg::AddRawListener(kStation, &listener);
        msg::AddRawListener(kOther, &listener);
        EXPECT_EQ(msg::testing::GetListenerCount(kStation), 1u);
    }
    EXPECT_EQ(msg::testing::GetListenerCount(kStation), 0u);
    EXPECT_EQ(msg::testing::GetListenerCount(kOther), 0u);
    msg::BroadcastMessage(kStation, Ping());  // nothing left to reach
}

TEST(MessagingTest, RemovalDuringDeliverySkipsLaterListenersAndReturnsAtOnce) {
    std::vector<std::string> log;
    Recorder second("second", log);
    struct SelfRemover : msg::Listener {
        msg::Listener* other = nullptr;
        // Overrides the general entry point instead of adding a typed handler, so it runs for any
        // message, whatever its id.
        void HandleMessage(const msg::Message&) override {
            msg::RemoveRawListener(kStation, this);  // own delivery: must not wait for itself
            msg::RemoveRawListener(kStation, other);
        }
    } first;
    first.other = &second;
    // The order matters: first must run before second, so that second is still due in this very
    // broadcast when it is removed.
    msg::AddRawListener(kStation, &first);
    msg::AddRawListener(kStation, &second);
    msg::BroadcastMessage(kStation, Ping());
    EXPECT_TRUE(log.empty());  // removed before its turn came
    EXPECT_EQ(msg::testing::GetListenerCount(kStation), 0u);
}

TEST(MessagingTest, RemovalFromAnotherThreadWaitsForTheDeliveryInProgress) {
    // Two gates fix the order of the threads. The handler opens entered once it is running and
    // then holds the delivery open until the test opens release; the 10 second limits keep a
    // failure from hanging the run.
    qelcore::threads::Gate entered(false), release(false);
    std::atomic<bool> handlerDone{false};
    msg::Listener listener;
    listener.On<Ping>([&](const Ping&) {
        entered.Open();
        release.PassThroughUntil(std::chrono::steady_clock::now() + 10s);
        handlerDone = true;
    });
    msg::AddRawListener(kStation, &listener);
    std::thread deliverer([] { msg::BroadcastMessage(kStation, Ping()); });
    ASSERT_TRUE(entered.PassThroughUntil(std::chrono::steady_clock::now() + 10s));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        msg::RemoveRawListener(kStation, &listener);
        removed = true;
    });
    // Gives the remover time to reach its wait. If it is slow to start, removed is still false, so
    // a late thread cannot make the check fail.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(removed);  // still waiting for the handler
    release.Open();
    remover.join();
    // The handler sets this flag as its last step, so seeing it after the remover has returned
    // proves that removal waited. This is what lets an owner destroy a listener right after
    // removing it.
    EXPECT_TRUE(handlerDone);  // returned only after the delivery ended
    deliverer.join();
}

TEST(MessagingTest, TypedHandlerRejectsAMessageCarryingAnotherTypesID) {
    // Carries Ping's id without being a Ping. Choosing the handler by id alone would pass it on as
    // a Ping and read a value that is not there.
    struct Impostor : msg::Message {
        Impostor() : msg::Message(msg::MessageID<Ping>()) {}
        std::shared_ptr<const msg::Message> Clone() const override {
            return std::make_shared<Impostor>(*this);
        }
    };
    msg::Listener listener;
    bool called = false;
    listener.On<Ping>([&](const Ping&) { called = true; });
    msg::AddRawListener(kStation, &listener);
    msg::BroadcastMessage(kStation, Impostor());
    EXPECT_FALSE(called);
    // The mismatch is reported with one log entry, so the message is not dropped silently.
    ASSERT_EQ(qelcore::logging::testing::GetLog().size(), 1u);
}

}  // namespace
