/*
 * Checks the in-memory session itself: its use counting, getters told to answer null, the
 * per-object call log and the JSON dump. Objects are written through the session's edit side and
 * looked up again through its query side. Getters hand out raw pointers without adding a use, so
 * the tests wrap them in Hold, whose holder releases at the end of its scope. The use counter
 * covers the whole process, so tests that check it take a baseline first and compare with that
 * rather than with zero.
 */
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tbses/MemorySession.h"

namespace {

using tbsdk::InterfacePtr;
using namespace tbses;

using tbsdk::Hold;

// The round trip is compared exactly, so for 0.8 the query mapping has to undo the edit mapping to
// the last bit of the float. The second expectation rules out the trivial case in which both
// mappings pass the gain through unchanged.
TEST(MemorySession, GainMappingIsInvertible) {
    MemorySession session;
    EXPECT_EQ(session.QuerySide().MapGain(session.EditSide().MapGain(0.8f)), 0.8f);
    EXPECT_NE(session.EditSide().MapGain(0.8f), 0.8f);
}

// Index 1 on the edit side, session.Track(1) and position 0 on the query side all reach the same
// track, as it is the session's sole audio track. That is why a holder taken through the query
// side shows up in this track's peak count.
TEST(MemorySession, GettersHandOutWithoutAUseAndTheHolderTakesItsOwn) {
    MemorySession session;
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    IEditAudioTrack* raw = session.EditSide().GetAudioTrack(1);
    MemoryTrack& track = session.Track(1);
    EXPECT_EQ(track.GetUseCount(), 0) << "a getter adds no use";
    {
        InterfacePtr<IEditAudioTrack> held(raw);
        EXPECT_EQ(track.GetUseCount(), 1) << "the pointer takes its own";
        auto copy = held;
        EXPECT_EQ(track.GetUseCount(), 2);
        // The move leaves copy empty, so its destructor has nothing to release and the count stays
        // at 2 instead of rising to 3.
        InterfacePtr<IEditAudioTrack> moved(std::move(copy));
        EXPECT_EQ(track.GetUseCount(), 2) << "a move hands the use on";
        auto query = session.Query();
        // The holder around the query side's track is a temporary that lasts to the end of this
        // statement: the track's count goes from 2 to 3 and back to 2. The name string keeps a use
        // of its own.
        InterfacePtr<IQueryString> name(Hold(query->GetAudioTrack(0))->GetName());
        // The four uses are those of held, moved, query and name; the temporary track holder is
        // already gone.
        EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline + 4);
        EXPECT_EQ(tbses::testing::GetUsesHeld(session), 4) << "counted against their session too";
    }
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
    EXPECT_EQ(tbses::testing::GetUsesHeld(session), 0);
    EXPECT_EQ(track.GetPeakUseCount(), 3) << "two holders and the query side's brief one";
    // The failed release must also leave the process-wide count alone, which the next expectation
    // confirms.
    EXPECT_THROW(track.ReleaseUse(), std::logic_error) << "a release below zero fails at once";
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
}

// A use never given back stays counted when its object dies, so a leak shows whichever
// way a test checks: against the session while it lives, or over the process afterwards.
TEST(MemorySession, UsesHeldWhenAnObjectDiesStayCounted) {
    // Two uses stay outstanding for good when this test ends, so a later test in the same process
    // that expected a count of zero would fail.
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    {
        MemorySession session;
        {
            // The lane lives on the stack and is tied to the session through Controls(), so the
            // inner scope decides when it dies. Two uses added and one released leave 1 at that
            // moment.
            MemoryLane lane(&session.Controls());
            lane.AddUse();
            lane.AddUse();
            lane.ReleaseUse();
        }
        EXPECT_EQ(tbses::testing::GetUsesHeldAtDestruction(session), 1);
        EXPECT_EQ(tbses::testing::GetUsesHeld(session), 1) << "the use the lane died with";
        session.Track(1).name.AddUse();  // a string of the session's is counted against it too
        // The dead lane's 1 and the living string's 1 add up, so this total mixes objects that
        // still exist with objects that do not.
        EXPECT_EQ(tbses::testing::GetUsesHeld(session), 2);
    }
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline + 2) << "the session's end forgets none";
}

// Every getter, each called on a session where its object exists.
struct Getter {
    // Handed to AnswerNull as it stands, so it has to spell the interface and method the way the
    // session does. The interface part keeps getters of the same name on other interfaces working.
    const char* name;
    // The lambda's holders have released by the time the pointer arrives, so callers just compare
    // it with null. The object itself is kept by the session.
    std::function<const void*(IEditSession&, IQuerySession&)> call;
};

// Makes the parts that the query side answers with null until the edit side has asked for them.
// Audio track index 1 and clip index 0 become position 0 on the query side, which is where the
// query entries of Getters look.
void Populate(IEditSession& e) {
    auto track = Hold(e.GetAudioTrack(1));
    auto clip = Hold(track->NewClip(0));
    // The list collects seven raw pointers before the first of them is held. That works because a
    // getter adds no use and the session keeps the components. Asking for lane 0 makes the lane as
    // well as the component.
    for (auto* component : {clip->GetVolume(), clip->GetState(), clip->GetPanner(), track->GetVolume(),
                            track->GetOnOff(), track->GetPanner(), track->GetExtraEffect()})
        Hold(Hold(component)->GetParameterLane(0));
    Hold(clip->GetStretch());
    Hold(clip->GetAdjustments());
    Hold(clip->GetFadeIn());
    Hold(clip->GetFadeOut());
    Hold(Hold(clip->GetEffectsRack())->AddRackEffect());
    // An effect is added and nothing more is asked of it, yet the query entries expect its
    // component and filter text to be non-null, so both have to come with the effect.
    Hold(Hold(track->GetEffectsRack())->AddRackEffect());
    Hold(track->GetChannelRouting());
    // The same holds for a send: its parameters and pan target are expected on the query side
    // although just the send is made here.
    Hold(Hold(track->GetSends())->NewSend());
    Hold(e.GetFile(0));
    Hold(Hold(Hold(e.GetVideoTrack(0))->GetClip(0))->GetVideoSettings());
}

// Shortens the query entries, where up to four holders are nested. The deduced return type passes
// Hold's own holder on, so uses are released in the same way.
template <typename T>
auto Q(T* object) {
    return Hold(object);
}

// Built on the first call and shared afterwards. Each lambda gets both sessions and uses one. Its
// holders are temporaries that last to the end of the return statement, so each link of a chain is
// held while the next is called, and none is held once the pointer is out. A new getter needs an
// entry here, and its object made in Populate if the query side would otherwise answer null.
const std::vector<Getter>& Getters() {
    static const std::vector<Getter> getters = {
        {"IEditSession::GetAudioTrack", [](auto& e, auto&) { return Hold(e.GetAudioTrack(1)).Get(); }},
        {"IEditSession::GetVideoTrack", [](auto& e, auto&) { return Hold(e.GetVideoTrack(0)).Get(); }},
        {"IEditSession::GetFile", [](auto& e, auto&) { return Hold(e.GetFile(0)).Get(); }},
        {"IEditAudioTrack::NewClip",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->NewClip(1)).Get(); }},
        {"IEditAudioTrack::GetEffectsRack",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetEffectsRack()).Get(); }},
        {"IEditAudioTrack::GetVolume",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetVolume()).Get(); }},
        {"IEditAudioTrack::GetOnOff",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetOnOff()).Get(); }},
        {"IEditAudioTrack::GetPanner",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetPanner()).Get(); }},
        {"IEditAudioTrack::GetSends",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetSends()).Get(); }},
        {"IEditAudioTrack::GetExtraEffect",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetExtraEffect()).Get(); }},
        {"IEditAudioTrack::GetChannelRouting",
         [](auto& e, auto&) { return Hold(Hold(e.GetAudioTrack(1))->GetChannelRouting()).Get(); }},
        {"IEditSendContainer::NewSend",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->GetSends())->NewSend()).Get(); }},
        {"IEditSend::GetParameters",
         [](auto& e, auto&) {
             // Each link before the last must keep working while the named getter answers null,
             // because the chain dereferences it without a check.
             return Hold(Hold(Hold(Hold(e.GetAudioTrack(1))->GetSends())->NewSend())->GetParameters()).Get();
         }},
        {"IEditSend::GetPanTarget",
         [](auto& e, auto&) {
             return Hold(Hold(Hold(Hold(e.GetAudioTrack(1))->GetSends())->NewSend())->GetPanTarget()).Get();
         }},
        {"IEditEffectsRack::AddRackEffect",
         [](auto& e, auto&) {
             return Hold(Hold(Hold(e.GetAudioTrack(1))->GetEffectsRack())->AddRackEffect()).Get();
         }},
        {"IEditRackEffect::GetComponent",
         [](auto& e, auto&) {
             return Hold(Hold(Hold(Hold(e.GetAudioTrack(1))->GetEffectsRack())->AddRackEffect())
                             ->GetComponent())
                 .Get();
         }},
        {"IEditAudioComponent::GetParameterLane",
         [](auto& e, auto&) {
             // The panner stands in for the other components: the lane getter belongs to the
             // interface they share.
             return Hold(Hold(Hold(e.GetAudioTrack(1))->GetPanner())->GetParameterLane(0)).Get();
         }},
        {"IEditAudioClip::GetStretch",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetStretch()).Get(); }},
        {"IEditAudioClip::GetEffectsRack",
         [](auto& e, auto&) {
             // The track has a GetEffectsRack too, so the interface in the entry's name decides
             // which of the two is refused.
             return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetEffectsRack()).Get();
         }},
        {"IEditAudioClip::GetVolume",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetVolume()).Get(); }},
        {"IEditAudioClip::GetState",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetState()).Get(); }},
        {"IEditAudioClip::GetPanner",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetPanner()).Get(); }},
        {"IEditAudioClip::GetAdjustments",
         [](auto& e, auto&) {
             return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetAdjustments()).Get();
         }},
        {"IEditAudioClip::GetFadeIn",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetFadeIn()).Get(); }},
        {"IEditAudioClip::GetFadeOut",
         [](auto& e, auto&) { return Hold(Hold(Hold(e.GetAudioTrack(1))->NewClip(1))->GetFadeOut()).Get(); }},
        {"IEditVideoTrack::GetClip",
         [](auto& e, auto&) { return Hold(Hold(e.GetVideoTrack(0))->GetClip(0)).Get(); }},
        {"IEditVideoClip::GetVideoSettings",
         [](auto& e, auto&) {
             return Hold(Hold(Hold(e.GetVideoTrack(0))->GetClip(0))->GetVideoSettings()).Get();
         }},

        {"IQuerySession::GetName", [](auto&, auto& q) { return Q(q.GetName()).Get(); }},
        {"IQuerySession::GetVideoTrack", [](auto&, auto& q) { return Q(q.GetVideoTrack(0)).Get(); }},
        {"IQuerySession::GetAudioTrack", [](auto&, auto& q) { return Q(q.GetAudioTrack(0)).Get(); }},
        {"IQuerySession::GetMetadata", [](auto&, auto& q) { return Q(q.GetMetadata()).Get(); }},
        {"IQuerySession::GetChannelLayout", [](auto&, auto& q) { return Q(q.GetChannelLayout()).Get(); }},
        {"IQuerySession::GetFile", [](auto&, auto& q) { return Q(q.GetFile(0)).Get(); }},
        {"IQueryFile::GetPath", [](auto&, auto& q) { return Q(Q(q.GetFile(0))->GetPath()).Get(); }},
        {"IQueryFile::GetTypeId", [](auto&, auto& q) { return Q(Q(q.GetFile(0))->GetTypeId()).Get(); }},
        {"IQueryFile::GetPrivateData",
         [](auto&, auto& q) { return Q(Q(q.GetFile(0))->GetPrivateData()).Get(); }},
        {"IQueryAudioTrack::GetName",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetName()).Get(); }},
        {"IQueryAudioTrack::GetClip",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetClip(0)).Get(); }},
        {"IQueryAudioTrack::GetVolume",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetVolume()).Get(); }},
        {"IQueryAudioTrack::GetOnOff",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetOnOff()).Get(); }},
        {"IQueryAudioTrack::GetPanner",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetPanner()).Get(); }},
        {"IQueryAudioTrack::GetChannelRouting",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetChannelRouting()).Get(); }},
        {"IQueryAudioTrack::GetEffectsRack",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetEffectsRack()).Get(); }},
        {"IQueryAudioTrack::GetExtraEffect",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetExtraEffect()).Get(); }},
        {"IQueryAudioTrack::GetSend",
         [](auto&, auto& q) { return Q(Q(q.GetAudioTrack(0))->GetSend(0)).Get(); }},
        {"IQuerySend::GetParameters",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetSend(0))->GetParameters()).Get(); }},
        {"IQuerySend::GetPanTarget",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetSend(0))->GetPanTarget()).Get(); }},
        {"IQueryEffectsRack::GetEffect",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetEffectsRack())->GetEffect(0)).Get(); }},
        {"IQueryRackEffect::GetComponent",
         [](auto&, auto& q) {
             return Q(Q(Q(Q(q.GetAudioTrack(0))->GetEffectsRack())->GetEffect(0))->GetComponent()).Get();
         }},
        {"IQueryRackEffect::GetFilterText",
         [](auto&, auto& q) {
             // Populate writes no filter text, so this entry expects a string object even where
             // there is no text to hand out.
             return Q(Q(Q(Q(q.GetAudioTrack(0))->GetEffectsRack())->GetEffect(0))->GetFilterText()).Get();
         }},
        {"IQueryAudioComponent::GetEffectId",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetPanner())->GetEffectId()).Get(); }},
        {"IQueryAudioComponent::GetDisplayName",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetPanner())->GetDisplayName()).Get(); }},
        {"IQueryAudioComponent::GetInstanceId",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetPanner())->GetInstanceId()).Get(); }},
        {"IQueryAudioComponent::GetParameterLane",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetPanner())->GetParameterLane(0)).Get(); }},
        {"IQueryClip::GetName",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetName()).Get(); }},
        {"IQueryAudioClip::GetVolume",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetVolume()).Get(); }},
        {"IQueryAudioClip::GetState",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetState()).Get(); }},
        {"IQueryAudioClip::GetPanner",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetPanner()).Get(); }},
        {"IQueryAudioClip::GetEffectsRack",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetEffectsRack()).Get(); }},
        {"IQueryAudioClip::GetFadeIn",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetFadeIn()).Get(); }},
        {"IQueryAudioClip::GetFadeOut",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetFadeOut()).Get(); }},
        {"IQueryAudioClip::GetStretch",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetStretch()).Get(); }},
        {"IQueryAudioClip::GetAdjustments",
         [](auto&, auto& q) { return Q(Q(Q(q.GetAudioTrack(0))->GetClip(0))->GetAdjustments()).Get(); }},
        {"IQueryVideoTrack::GetName",
         [](auto&, auto& q) { return Q(Q(q.GetVideoTrack(0))->GetName()).Get(); }},
        {"IQueryVideoTrack::GetClip",
         [](auto&, auto& q) { return Q(Q(q.GetVideoTrack(0))->GetClip(0)).Get(); }},
        {"IQueryVideoClip::GetVideoFormat",
         [](auto&, auto& q) { return Q(Q(Q(q.GetVideoTrack(0))->GetClip(0))->GetVideoFormat()).Get(); }},
    };
    return getters;
}

// A getter has to work, answer null while it is named, and work again once cleared. Without the
// first check, a getter that answered null anyway would pass the second for the wrong reason.
TEST(MemorySession, ANamedGetterAnswersNullAndMakesNothing) {
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    for (const Getter& getter : Getters()) {
        SCOPED_TRACE(getter.name);
        // A fresh session for each entry keeps refused names and added objects apart. The
        // AddRackEffect entry, for instance, adds an effect with each successful call, and a rack
        // takes 16 at most.
        MemorySession session;
        // Edit() and Query() answer holders, used here as temporaries that end with their
        // statement, so they add nothing to the count checked at the end of the loop body.
        Populate(*session.Edit());
        ASSERT_NE(getter.call(*session.Edit(), *session.Query()), nullptr);
        tbses::testing::AnswerNull(session, getter.name);
        EXPECT_EQ(getter.call(*session.Edit(), *session.Query()), nullptr);
        tbses::testing::ClearNullAnswers(session);
        EXPECT_NE(getter.call(*session.Edit(), *session.Query()), nullptr);
        EXPECT_EQ(tbses::testing::GetUsesHeld(session), 0);
    }
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);

    MemorySession session;
    tbses::testing::AnswerNull(session, "GetPanner");  // every interface's getter of that name
    // These holders are declared after the session, so they release before it is destroyed.
    auto edit = session.Edit();
    auto track = Hold(edit->GetAudioTrack(1));
    EXPECT_EQ(Hold(track->NewClip(0))->GetPanner(), nullptr);
    EXPECT_EQ(track->GetPanner(), nullptr);
    EXPECT_NE(track->GetVolume(), nullptr);
    // Cleared before the query side is asked: with the name still refused, a null answer would not
    // tell whether a panner had been made.
    tbses::testing::ClearNullAnswers(session);
    auto query = session.Query();
    EXPECT_EQ(Hold(query->GetAudioTrack(0))->GetPanner(), nullptr) << "a refused getter made no panner";
    EXPECT_EQ(Hold(Hold(query->GetAudioTrack(0))->GetClip(0))->GetPanner(), nullptr);
}

// An entry goes to the object the call was made on, so GetFadeIn is logged by the clip and SetEnd
// by the fade it answered.
TEST(MemorySession, CallLogIsPerObjectAndOffUntilTurnedOn) {
    MemorySession session;
    auto edit = session.Edit();
    auto clip = Hold(Hold(edit->GetAudioTrack(1))->NewClip(0));
    clip->SetStart(5);
    EXPECT_TRUE(tbses::testing::GetCallLog(clip.Get()).empty());

    tbses::testing::SetCallLogging(session, true);
    clip->SetStart(900);
    clip->SetName(u"Take ä");
    auto fade = Hold(clip->GetFadeIn());
    fade->SetEnd(200);
    // SetParameter goes to the volume component's log, so the clip's list gains just the GetVolume
    // entry from this line.
    Hold(clip->GetVolume())->SetParameter(1, 0.5f);
    edit->SetPanLaw(true, -3.0);
    // The whole list is compared, so order counts and the SetStart(5) made before logging began
    // must be absent. Setters appear by bare name with their arguments, text quoted as UTF-8, and
    // getters with their interface in front.
    EXPECT_EQ(tbses::testing::GetCallLog(clip.Get()),
              (std::vector<std::string>{"SetStart(900)", "SetName(\"Take ä\")", "IEditAudioClip::GetFadeIn()",
                                        "IEditAudioClip::GetVolume()"}));
    EXPECT_EQ(tbses::testing::GetCallLog(fade.Get()), (std::vector<std::string>{"SetEnd(200)"}));
    EXPECT_EQ(tbses::testing::GetCallLog(edit.Get()), (std::vector<std::string>{"SetPanLaw(1, -3)"}));
    tbses::testing::SetCallLogging(session, false);
    clip->SetStart(1);
    // Turning logging off keeps what was recorded: the four entries remain and SetStart(1) adds
    // none.
    EXPECT_EQ(tbses::testing::GetCallLog(clip.Get()).size(), 4u);
}

TEST(MemorySession, DumpHoldsTheWholeSession) {
    MemorySession session;
    session.SetName(u"Mix");
    {
        // All holders end with this scope, so the dump is taken from objects that the session
        // alone keeps.
        auto edit = session.Edit();
        edit->SetSampleRate(48000);
        edit->SetMasterChannels(1);
        // The 2 here and the 3 of the audio track are numbers picked by the caller, not positions:
        // file 2 is dumped as files[0] and track 3 as audioTracks[0].
        Hold(edit->GetFile(2))->SetPath(u"/a.wav");
        auto track = Hold(edit->GetAudioTrack(3));
        track->SetName(u"Dialog");
        auto clip = Hold(track->NewClip(4));
        clip->SetStart(900);
        Hold(clip->GetFadeIn())->SetEnd(200);
        Hold(Hold(Hold(track->GetEffectsRack())->AddRackEffect())->GetComponent())->SetParameter(2, 0.25f);
        Hold(Hold(Hold(edit->GetVideoTrack(0))->GetClip(0))->GetVideoSettings())->SetFrameSize(720, 576);
    }
    const auto dump = nlohmann::json::parse(tbses::testing::DumpSession(session));
    EXPECT_EQ(dump["name"], "Mix");
    EXPECT_EQ(dump["sampleRate"], 48000);
    EXPECT_EQ(dump["channelLayout"], nlohmann::json::array({102}));
    // The dump is const, and a const operator[] neither adds a missing key nor answers null for
    // it, so an unset packet has to be written out as an explicit null.
    EXPECT_EQ(dump["metadata"], nullptr);
    EXPECT_EQ(dump["files"][0]["id"], 2);
    EXPECT_EQ(dump["files"][0]["path"], "/a.wav");
    const auto& track = dump["audioTracks"][0];
    EXPECT_EQ(track["index"], 3);
    EXPECT_EQ(track["name"], "Dialog");
    EXPECT_EQ(track["clips"][0]["index"], 4);
    EXPECT_EQ(track["clips"][0]["start"], 900);
    EXPECT_EQ(track["clips"][0]["fadeIn"]["end"], 200);
    // The fade-in was asked for and so exists; the fade-out was not, and is dumped as null.
    EXPECT_EQ(track["clips"][0]["fadeOut"], nullptr);
    // Parameters form an object keyed by the index as text, hence "2" and not 2. The value 0.25 is
    // exact as a float and as a double, so the comparison is not upset by widening.
    EXPECT_EQ(track["rack"]["effects"][0]["component"]["parameters"]["2"], 0.25);
    EXPECT_EQ(dump["videoTrack"]["clips"][0]["settings"]["size"], nlohmann::json::array({720, 576}));
    EXPECT_EQ(tbses::testing::DumpSession(session), tbses::testing::DumpSession(session)) << "stable";
}

}  // namespace
