// Linked-media source selection, the memory balancer and the abort token.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <tbs/Abort.h>
#include <tbs/LinkedMedia.h>

#include "mf/MediaManager.h"
#include "qelcore/CallLog.h"
#include "qelcore/ResultCodes.h"
#include "tethra/TethraMedia.h"

namespace {

using qelcore::UTF16String;
using qelcore::utility::Guid;

// Asks for a source as linked media would and returns just the framework's code. The path is a
// copy and the id a local, so whatever the selector writes to them is lost; a test that needs them
// makes the call itself.
int32_t AskLinkedMedia(UTF16String path = u"clip.mov") {
    Guid id;
    return TethraMedia::testing::CallSelectSource(path, id);
}

TEST(LinkedMediaTest, PathsAreClassifiedVideoEditorFirst) {
    struct Case {
        const char16_t* path;
        tbs::TethraMediaSourceType type;
        // The count shows the order of the tests and that the first match ends them: .KDPROJ needs
        // 1, .vxcomp 2 and .mnxproj 3. A .wav file fails all 3, and an empty path is answered
        // without asking.
        size_t tests;  // file-type tests asked
    } cases[] = {
        {u"", tbs::kTethraMediaSource_Other, 0},
        {u"/p/Cut.KDPROJ", tbs::kTethraMediaSource_KeldranProject, 1},
        {u"/p/comp.vxcomp", tbs::kTethraMediaSource_VexmoorProject, 2},
        {u"/p/song.mnxproj", tbs::kTethraMediaSource_MarionyxProject, 3},
        {u"/p/take.wav", tbs::kTethraMediaSource_Other, 3},
    };
    for (const auto& c : cases) {
        // The counts are per path, so the log has to start empty for each one.
        qelcore::testing::ClearCallLog();
        EXPECT_EQ(tbs::GetTethraMediaSourceType(c.path), c.type) << qelcore::string::UTF16to8(c.path);
        EXPECT_EQ(qelcore::testing::GetCallLog("ML::ImportableFileTypeUtils::").size(), c.tests);
    }
}

TEST(LinkedMediaTest, TheSelectorsAnswersAreMappedToTheFrameworksCodes) {
    // The selector captures this by reference, so one selector serves all the cases and answers
    // with whatever the loop has stored last.
    int answer = 0;
    tbs::SetSelectTethraMediaSource([&](UTF16String& path, Guid& id) {
        path += u".linked";
        id = Guid::FromString("{01020304-0506-0708-090A-0B0C0D0E0F10}");
        // The cast lets a case answer with a plain number. 7 and -1 have no code of their own and
        // both come back as kNotDone.
        return static_cast<tbs::TethraErrorCode>(answer);
    });
    struct Case {
        int answer;
        int32_t code;
    } cases[] = {{0, 0},
                 {1, qelcore::codes::kUserCancelled},
                 {2, qelcore::codes::kLinkedMediaError},
                 {7, qelcore::codes::kNotDone},
                 {-1, qelcore::codes::kNotDone}};
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_EQ(AskLinkedMedia(), c.code) << c.answer;
    }
    // The selector's changes reach linked media.
    UTF16String path = u"a";
    Guid id;
    // The last answer, -1, is still in force, so the changed path and id come through even though
    // the call itself ends as kNotDone.
    TethraMedia::testing::CallSelectSource(path, id);
    EXPECT_EQ(path, u"a.linked");
    EXPECT_EQ(id, Guid::FromString("{01020304-0506-0708-090A-0B0C0D0E0F10}"));
}

TEST(LinkedMediaTest, AnEmptySelectorLeavesTheForwarderAnsweringNotDone) {
    tbs::SetSelectTethraMediaSource([](UTF16String&, Guid&) { return tbs::kTethraError_Success; });
    EXPECT_FALSE(tbs::GetSelectTethraMediaSource().empty());
    qelcore::testing::ClearCallLog();
    tbs::SetSelectTethraMediaSource({});
    EXPECT_TRUE(qelcore::testing::GetCallLog("TethraMedia::").empty());  // not handed on
    // Linked media keeps its forwarder when the selector is cleared. It is the forwarder that
    // finds no selector and answers kNotDone.
    EXPECT_TRUE(TethraMedia::testing::HasSelectSource());
    EXPECT_TRUE(tbs::GetSelectTethraMediaSource().empty());
    EXPECT_EQ(AskLinkedMedia(), qelcore::codes::kNotDone);
}

TEST(LinkedMediaTest, SelectorsCanBeExchangedWhileLinkedMediaAsks) {
    tbs::SetSelectTethraMediaSource([](UTF16String&, Guid&) { return tbs::kTethraError_Success; });
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t)
        askers.emplace_back([&] {
            while (!stop) {
                const int32_t code = AskLinkedMedia();
                // Whether a selector is set, replaced or cleared at that moment, the answer has to
                // be one of these three. Another code would point to a call that met a
                // half-exchanged selector.
                if (code != 0 && code != qelcore::codes::kUserCancelled && code != qelcore::codes::kNotDone) ++bad;
            }
        });
    for (int i = 0; i < 300; ++i) {
        // Every third step clears the selector and the others install a new one: 0 clears, 1
        // answers success, 2 answers cancelled, 3 clears again. The index is captured by value
        // because the selector outlives the loop step.
        if (i % 3 == 0) tbs::SetSelectTethraMediaSource({});
        else
            tbs::SetSelectTethraMediaSource([i](UTF16String&, Guid&) {
                return i % 2 ? tbs::kTethraError_Success : tbs::kTethraError_UserCancelled;
            });
    }
    // Has to come before the joins, since the askers loop until they see it.
    stop = true;
    for (auto& t : askers) t.join();
    EXPECT_EQ(bad, 0);
}

TEST(LinkedMediaTest, TheMemoryBalancerIsTheMediaManagers) {
    auto balancer = tbs::GetMemoryBalancer();
    ASSERT_TRUE(balancer);
    // The same object is expected, not a copy or a wrapper around it.
    EXPECT_EQ(balancer.get(), MF::testing::GetMemoryBalancerObject());
    MF::testing::SetMediaManagerMissing(true);
    EXPECT_FALSE(tbs::GetMemoryBalancer());
}

TEST(AbortTest, OnceRequestedTheTokenStaysAborted) {
    // Checked at compile time: callers get a counted reference to the interface, not to the class
    // that implements it.
    static_assert(std::is_same_v<decltype(tbs::Abort::Create()), qelcore::classref::InterfaceRef<tbs::Abort>>);
    auto token = tbs::Abort::Create();
    // Requests go in through tbs::Abort, but the flag is read through MF::IAbort, so the token has
    // to answer for both.
    auto abort = qelcore::classref::Query<MF::IAbort>(token);
    ASSERT_TRUE(abort);
    EXPECT_FALSE(abort->GetAbort());
    token->RequestAbort();
    // A second request raises the count to 2 and leaves the flag set; it does not toggle it.
    token->RequestAbort();
    EXPECT_TRUE(abort->GetAbort());
    EXPECT_EQ(token->GetAbortCount(), 2u);

    // It answers its own interface only, and references reach the same object.
    EXPECT_EQ(token->QueryMap(MF::IAbort::kIID), static_cast<void*>(static_cast<MF::IAbort*>(token.Get())));
    EXPECT_EQ(token->QueryMap(qelcore::utility::GuidLiteral("{51351F60-243D-4288-8B8E-3A3893D931A4}")), nullptr);
    // Takes the long way round, from a base reference that shares the token's ownership back to
    // MF::IAbort by query. It has to end at the same address as the direct query above.
    auto again = qelcore::classref::InterfaceRef<MF::IAbort>::QueryFrom(
        qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>(token.Get(), token->GetSharedFromThis()));
    EXPECT_EQ(again.Get(), abort.Get());
}

TEST(AbortTest, RequestsFromManyThreadsAreAllCounted) {
    auto token = tbs::Abort::Create();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) token->RequestAbort();
        });
    while (!token->GetAbort()) std::this_thread::yield();  // polled as the framework does
    // The count is read after the joins, when 4 threads have made 1000 requests each. A counter
    // without atomic increments could lose some and end below 4000.
    for (auto& t : threads) t.join();
    EXPECT_EQ(token->GetAbortCount(), 4000u);
}

}  // namespace
