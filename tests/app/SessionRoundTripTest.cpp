/*
 * Runs a table of small write-and-read pairs against the in-memory session. Each row changes a new
 * session through the edit interfaces, reads the result back through the query interfaces as a
 * JSON value, and is compared with the JSON it expects. Short helpers fetch the objects that most
 * rows need and turn strings, lanes and parameters into JSON, with null standing for something
 * that is not there. The single test at the end walks the table and checks after each row that no
 * use is left over.
 */
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qelcore/StringConversion.h"
#include "tbses/MemorySession.h"

namespace {

using Json = nlohmann::json;
using tbsdk::InterfacePtr;
using namespace tbses;

using tbsdk::Hold;

// Takes the raw pointer straight from a getter and holds it for the length of the call. A missing
// string object and a string without data both become JSON null, which keeps "not set" distinct
// from an empty text.
Json Text(IQueryString* text) {
    auto held = Hold(text);
    if (!held || !held->GetData()) return nullptr;
    // The length is passed along, so the conversion does not depend on a terminating zero. The
    // expected texts in the rows are therefore UTF-8.
    return qelcore::string::UTF16to8(std::u16string(held->GetData(), held->GetLength()));
}

// Turns a lane into an object with its curve flag and its keys in stored order, or into null if
// there is no lane. A key becomes an array of value, frame and two flags, for example [0.25, 30,
// false, true].
Json Lane(IQueryLane* lane) {
    auto held = Hold(lane);
    if (!held) return nullptr;
    // Started as an explicit array so that a lane without keys gives [] and not null.
    Json keys = Json::array();
    for (uint32_t i = 0; i < held->GetKeyCount(); ++i) {
        float value = 0;
        int64_t frame = 0;
        bool hold = false, second = false;
        held->GetKey(i, value, frame, hold, second);
        keys.push_back({value, frame, hold, second});
    }
    // Both inner lists are pairs that begin with a string, so the JSON library builds an object
    // from them and not an array of arrays.
    return {{"curve", held->GetCurve()}, {"keys", keys}};
}

// Answers null when there is no component or when GetParameter reports no value at the index. It
// does not hold the component, so the caller's holder has to last through the call. The float is
// widened to double in the JSON; the rows use values such as 0.5 or -0.75 that are exact in both,
// whereas 0.1f would not equal an expected 0.1.
Json Parameter(IQueryAudioComponent* component, uint32_t index) {
    float value = 0;
    return component && component->GetParameter(index, value) ? Json(value) : Json(nullptr);
}

// Keeps the two numbers out of the result when the getter reported nothing set, so whatever they
// then hold cannot affect the comparison.
Json Selection(bool set, int32_t position, int32_t parameter) {
    return set ? Json{position, parameter} : Json(nullptr);
}

// The edit side's objects that the rows write, and the query side's that they read back.
InterfacePtr<IEditAudioTrack> Track(IEditSession& e) { return Hold(e.GetAudioTrack(1)); }
// Index 5 is the clip's own number, not its place: as the first clip made, it is read back at
// position 0.
InterfacePtr<IEditAudioClip> Clip(IEditSession& e) { return Hold(Track(e)->NewClip(5)); }
// Finds the same panner on repeated calls within a row, so several writes through this helper
// reach one component.
InterfacePtr<IEditAudioComponent> Panner(IEditSession& e) { return Hold(Track(e)->GetPanner()); }
// Adds a further effect on each call, unlike the helpers for the track and the panner. A row that
// writes more than one thing to an effect has to keep the returned holder.
InterfacePtr<IEditRackEffect> Effect(IEditSession& e) {
    return Hold(Hold(Track(e)->GetEffectsRack())->AddRackEffect());
}
// Goes through NewSend, so rows with several writes keep the holder here as well.
InterfacePtr<IEditSend> Send(IEditSession& e) { return Hold(Hold(Track(e)->GetSends())->NewSend()); }
InterfacePtr<IEditVideoTrack> Video(IEditSession& e) { return Hold(e.GetVideoTrack(0)); }
// Clip 0 is found again once made, so this helper can be called repeatedly in a row.
InterfacePtr<IEditVideoClip> VideoClip(IEditSession& e) { return Hold(Video(e)->GetClip(0)); }

// The query helpers share the names of the edit helpers and are picked by the type of session
// passed. They look up by position: the track made as index 1 is at position 0.
InterfacePtr<IQueryAudioTrack> Track(IQuerySession& q) { return Hold(q.GetAudioTrack(0)); }
// Dereferences the track without a check, so the row's edit step must have made the track, and the
// clip too if the result is to be used. The helpers below rely on the edit step in the same way.
InterfacePtr<IQueryAudioClip> Clip(IQuerySession& q) { return Hold(Track(q)->GetClip(0)); }
InterfacePtr<IQueryAudioComponent> Panner(IQuerySession& q) { return Hold(Track(q)->GetPanner()); }
InterfacePtr<IQueryRackEffect> Effect(IQuerySession& q) {
    return Hold(Hold(Track(q)->GetEffectsRack())->GetEffect(0));
}
InterfacePtr<IQuerySend> Send(IQuerySession& q) { return Hold(Track(q)->GetSend(0)); }
InterfacePtr<IQueryVideoTrack> Video(IQuerySession& q) { return Hold(q.GetVideoTrack(0)); }
InterfacePtr<IQueryVideoClip> VideoClip(IQuerySession& q) { return Hold(Video(q)->GetClip(0)); }

// One case of the table. The edit step and the read step share no variables, so what the read step
// sees must have passed through the session.
struct Row {
    const char* operation;
    std::function<void(IEditSession&)> edit;
    std::function<Json(IQuerySession&)> read;
    // Braced values in the rows become JSON arrays, so {100, 50} matches a read step that returns
    // Json{start, length}. A bare value such as 24 matches a read step that returns a single
    // value.
    Json expected;
};

// Built once, on the first call. The lambdas take their session as auto&, and the std::function
// types in Row settle which interface that is, and with it which overload of the helpers is
// called.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // The session.
        {"SetSampleRate: one value for samples and frames per second",
         [](auto& e) { e.SetSampleRate(48000); },
         [](auto& q) {
             // A single SetSampleRate call has to show up in both getters.
             return Json{q.GetSampleRate(), q.GetFramesPerSecond()};
         },
         {48000, 48000}},
        {"SetSampleRate beyond 32 bits is none", [](auto& e) { e.SetSampleRate(int64_t{1} << 40); },
         [](auto& q) { return Json(q.GetSampleRate()); }, 0},
        {"SetDuration", [](auto& e) { e.SetDuration(1440000); },
         [](auto& q) { return Json(q.GetDuration()); }, 1440000},
        {"SetBitDepth", [](auto& e) { e.SetBitDepth(24); }, [](auto& q) { return Json(q.GetBitDepth()); },
         24},
        {"SetSelection",
         [](auto& e) { e.SetSelection(100, 50); },
         [](auto& q) {
             int64_t start = 0, length = 0;
             q.GetSelection(start, length);
             return Json{start, length};
         },
         {100, 50}},
        {"SetCurrentTime", [](auto& e) { e.SetCurrentTime(77); },
         [](auto& q) {
             int64_t frame = 0;
             q.GetCurrentTime(frame);
             return Json(frame);
         },
         77},
        {"SetTimeDisplayFormat",
         [](auto& e) { e.SetTimeDisplayFormat(4, 30, true, false, 0); },
         [](auto& q) {
             int32_t format = 0;
             uint32_t fps = 0;
             // Both flags start out as the opposite of what the row expects, so a getter that left
             // them untouched would fail. The fifth argument of the setter is not read back here.
             bool a = false, b = true;
             q.GetTimeDisplayFormat(format, fps, a, b);
             return Json{format, fps, a, b};
         },
         {4, 30, true, false}},
        {"SetPanLaw",
         [](auto& e) { e.SetPanLaw(true, -3.0); },
         [](auto& q) {
             // Starts as false while the row expects true, so the getter has to write it.
             bool on = false;
             double level = 0;
             q.GetPanLaw(on, level);
             return Json{on, level};
         },
         {true, -3.0}},
        {"SetZeroPoint", [](auto& e) { e.SetZeroPoint(-12); },
         [](auto& q) {
             int64_t frame = 0;
             q.GetZeroPoint(frame);
             return Json(frame);
         },
         -12},
        {"SetMetadata", [](auto& e) { e.SetMetadata(u"<x:xmpmeta ä/>"); },
         [](auto& q) { return Text(q.GetMetadata()); }, "<x:xmpmeta ä/>"},
        {"SetMetadata null takes the packet away",
         [](auto& e) {
             // A packet is set first, so the null that is read back shows that it was removed and
             // not merely that none was ever set.
             e.SetMetadata(u"<x/>");
             e.SetMetadata(nullptr);
         },
         [](auto& q) { return Text(q.GetMetadata()); }, nullptr},
        {"SetMasterChannels: the channel layout follows",
         [](auto& e) { e.SetMasterChannels(2); },
         [](auto& q) {
             // Two channels give the codes 100 and 101 at positions 0 and 1. Position 2 is past
             // the end and answers 0 instead of failing.
             auto list = Hold(q.GetChannelLayout());
             return Json{q.GetMasterChannels(), list->GetCode(0), list->GetCode(1), list->GetCode(2)};
         },
         {2, 100, 101, 0}},
        {"SetMasterChannels beyond any layout", [](auto& e) { e.SetMasterChannels(0xFFFFFFFFu); },
         [](auto& q) { return Json(q.GetMasterChannels()); }, 0},
        {"GetFile: id, path, type id, private data",
         [](auto& e) {
             // The 3 is the file's id. The query side finds the file at position 0 and reports the
             // 3 through GetId.
             auto file = Hold(e.GetFile(3));
             file->SetPath(u"/media/a.wav");
             file->SetTypeId(u"WAV");
             file->SetPrivateData(u"{}");
             EXPECT_EQ(Hold(e.GetFile(3)), file) << "found again";
         },
         [](auto& q) {
             auto file = Hold(q.GetFile(0));
             // The count of 1 shows that the second GetFile(3) in the edit step made no further
             // file. Position 1 is past the end and answers null.
             return Json{q.GetFileCount(),
                         file->GetId(),
                         Text(file->GetPath()),
                         Text(file->GetTypeId()),
                         Text(file->GetPrivateData()),
                         q.GetFile(1) == nullptr};
         },
         {1, 3, "/media/a.wav", "WAV", "{}", true}},
        {"GetAudioTrack: made or found by 1-based index, read in index order",
         [](auto& e) {
             // Audio track indices start at 1 on the edit side, so 0 answers null and makes
             // nothing.
             EXPECT_EQ(e.GetAudioTrack(0), nullptr);
             // Track 4 is made before track 2, and the read step still expects track 2 first. The
             // third call finds track 4 again and sets its height on it.
             Hold(e.GetAudioTrack(4))->SetName(u"B");
             Hold(e.GetAudioTrack(2))->SetName(u"A");
             Hold(e.GetAudioTrack(4))->SetHeight(9);
         },
         [](auto& q) {
             // Position 0 has id 2 and name "A", position 1 has the height 9 of track 4, and the
             // count of 2 shows that asking for 4 twice made one track.
             return Json{q.GetAudioTrackCount(), Hold(q.GetAudioTrack(0))->GetId(),
                         Text(Hold(q.GetAudioTrack(0))->GetName()), Hold(q.GetAudioTrack(1))->GetHeight(),
                         q.GetAudioTrack(2) == nullptr};
         },
         {2, 2, "A", 9, true}},
        {"GetVideoTrack: only index 0",
         [](auto& e) { EXPECT_EQ(e.GetVideoTrack(1), nullptr); },
         [](auto& q) {
             // The edit step makes nothing, as its one request is refused, yet a count of 1 is
             // expected: the video track is there from the start.
             return Json{q.GetVideoTrackCount(), q.GetVideoTrack(0) != nullptr,
                         q.GetVideoTrack(1) == nullptr};
         },
         {1, true, true}},

        // Audio tracks.
        {"track SetIndex", [](auto& e) { Track(e)->SetIndex(9); },
         [](auto& q) { return Json(Track(q)->GetId()); }, 9},
        {"track SetType", [](auto& e) { Track(e)->SetType(1000); },
         [](auto& q) { return Json(Track(q)->GetKind()); }, 1000},
        {"track SetTargeted", [](auto& e) { Track(e)->SetTargeted(true); },
         [](auto& q) { return Json(Track(q)->IsTargeted()); }, true},
        {"track SetSplit", [](auto& e) { Track(e)->SetSplit(true); },
         [](auto& q) { return Json(Track(q)->IsSplit()); }, true},
        {"track SetName", [](auto& e) { Track(e)->SetName(u"Dialog"); },
         [](auto& q) { return Text(Track(q)->GetName()); }, "Dialog"},
        {"track SetHeight", [](auto& e) { Track(e)->SetHeight(184); },
         [](auto& q) { return Json(Track(q)->GetHeight()); }, 184},
        {"track SetChannelCount", [](auto& e) { Track(e)->SetChannelCount(6); },
         [](auto& q) { return Json(Track(q)->GetChannelCount()); }, 6},
        {"track SetState: two states, others ignored",
         [](auto& e) {
             // State 1 is kept and state 2 is outside the two that exist, so the second call has
             // no effect and reads back as false.
             Track(e)->SetState(1, true);
             Track(e)->SetState(2, true);
         },
         [](auto& q) {
             return Json{Track(q)->GetState(0), Track(q)->GetState(1), Track(q)->GetState(2)};
         },
         {false, true, false}},
        {"track SetOutput", [](auto& e) { Track(e)->SetOutput(3); },
         [](auto& q) { return Json(Track(q)->GetOutputTargetId()); }, 3},
        {"track SetMode", [](auto& e) { Track(e)->SetMode(4); },
         [](auto& q) { return Json(Track(q)->GetMode()); }, 4},
        {"track SetKeyframesShown", [](auto& e) { Track(e)->SetKeyframesShown(true); },
         [](auto& q) { return Json(Track(q)->GetKeyframesShown()); }, true},
        {"track SetCollapsed", [](auto& e) { Track(e)->SetCollapsed(true); },
         [](auto& q) { return Json(Track(q)->IsCollapsed()); }, true},
        {"track SetActiveAutomation",
         [](auto& e) { Track(e)->SetActiveAutomation(-16, 2); },
         [](auto& q) {
             int32_t position = 0, parameter = 0;
             // The return value tells whether an automation was set at all; Selection turns false
             // into null.
             const bool set = Track(q)->GetActiveAutomation(position, parameter);
             return Selection(set, position, parameter);
         },
         {-16, 2}},
        {"track NewClip: in the order made, sparse indices kept",
         [](auto& e) {
             // Clips keep the order in which they were made, so index 7 comes before index 2.
             // Audio tracks, by contrast, are read in index order.
             Hold(Track(e)->NewClip(7))->SetStart(1);
             Hold(Track(e)->NewClip(2))->SetStart(2);
         },
         [](auto& q) {
             auto track = Track(q);
             return Json{track->GetClipCount(), Hold(track->GetClip(0))->GetIndex(),
                         Hold(track->GetClip(1))->GetIndex(), track->GetClip(2) == nullptr};
         },
         {2, 7, 2, true}},
        {"track GetVolume: parameter 0 and its lane",
         [](auto& e) {
             // The static value and the lane are separate: parameter 0 keeps 0.5 while its lane
             // holds keys with other values.
             auto volume = Hold(Track(e)->GetVolume());
             volume->SetParameter(0, 0.5f);
             auto lane = Hold(volume->GetParameterLane(0));
             lane->SetCurve(true);
             lane->AddKey(0.25f, 30, false, true);
             lane->AddKey(0.75f, 10, true, false);  // call order, not time order
         },
         [](auto& q) {
             // The keys are expected as added, frame 30 before frame 10, so neither side may sort
             // them by time.
             auto volume = Hold(Track(q)->GetVolume());
             return Json{Parameter(volume.Get(), 0), Lane(volume->GetParameterLane(0))};
         },
         {0.5, {{"curve", true}, {"keys", {{0.25, 30, false, true}, {0.75, 10, true, false}}}}}},
        {"track GetOnOff: parameter 1 and its lane",
         [](auto& e) {
             // This component uses parameter 1 for both its value and its lane, where the volume
             // row uses 0.
             auto onOff = Hold(Track(e)->GetOnOff());
             onOff->SetParameter(1, 1.0f);
             Hold(onOff->GetParameterLane(1))->AddKey(0.0f, 4, true, false);
         },
         [](auto& q) {
             // SetCurve was not called on this lane, so its curve flag reads false.
             auto onOff = Hold(Track(q)->GetOnOff());
             return Json{Parameter(onOff.Get(), 1), Lane(onOff->GetParameterLane(1))};
         },
         {1.0, {{"curve", false}, {"keys", {{0.0, 4, true, false}}}}}},
        {"track GetExtraEffect", [](auto& e) { Hold(Track(e)->GetExtraEffect())->SetActive(true); },
         [](auto& q) { return Json(Hold(Track(q)->GetExtraEffect())->IsActive()); }, true},
        {"track GetChannelRouting",
         [](auto& e) { Hold(Track(e)->GetChannelRouting())->SetOutputChannel(1, 0); },
         [](auto& q) {
             // Output channel 1 was routed to 0, and channel 0, which was not set, answers -1. The
             // -1 keeps "no routing" apart from a routing to 0.
             auto routing = Hold(Track(q)->GetChannelRouting());
             return Json{routing->GetOutputChannel(1), routing->GetOutputChannel(0)};
         },
         {0, -1}},
        {"an untouched track answers no parts",
         [](auto& e) { Track(e); },
         [](auto& q) {
             // The edit step just makes the track. Its optional parts are made when the edit side
             // first asks for them, so here each pointer is null, the send count is 0 and the name
             // has no data.
             auto t = Track(q);
             int32_t position = 7, parameter = 7;
             return Json{t->GetVolume() == nullptr,
                         t->GetOnOff() == nullptr,
                         t->GetPanner() == nullptr,
                         t->GetEffectsRack() == nullptr,
                         t->GetExtraEffect() == nullptr,
                         t->GetChannelRouting() == nullptr,
                         t->GetSendCount(),
                         t->GetActiveAutomation(position, parameter),
                         Text(t->GetName())};
         },
         {true, true, true, true, true, true, 0, false, nullptr}},

        // Components (the track's panner stands for every component).
        {"component SetEffectId", [](auto& e) { Panner(e)->SetEffectId(u"pan.stereo"); },
         [](auto& q) { return Text(Panner(q)->GetEffectId()); }, "pan.stereo"},
        {"component SetDisplayName", [](auto& e) { Panner(e)->SetDisplayName(u"Panner"); },
         [](auto& q) { return Text(Panner(q)->GetDisplayName()); }, "Panner"},
        {"component SetParameter: static values per index",
         [](auto& e) {
             // The second write to index 3 replaces the first, so 0.25 is read back.
             Panner(e)->SetParameter(3, -0.75f);
             Panner(e)->SetParameter(3, 0.25f);
         },
         [](auto& q) {
             // Index 0 was not written and gives null, which differs from a stored 0. Each panner
             // holder lasts to the end of the full expression, long enough for Parameter to use
             // the raw pointer.
             return Json{Parameter(Panner(q).Get(), 3), Parameter(Panner(q).Get(), 0)};
         },
         {0.25, nullptr}},
        {"component GetParameterLane: made on first use, null on the query side before",
         [](auto& e) {
             // Asking twice for lane 2 has to give the same object, or keys added through one
             // holder would be missing from the other. The key at frame -5 shows that negative
             // frames are kept.
             auto first = Hold(Panner(e)->GetParameterLane(2));
             first->AddKey(1.0f, -5, false, false);
             EXPECT_EQ(Hold(Panner(e)->GetParameterLane(2)), first);
         },
         [](auto& q) {
             // The query side makes no lane when asked: lane 1 was not touched by the edit step
             // and stays null.
             return Json{Lane(Panner(q)->GetParameterLane(2)), Lane(Panner(q)->GetParameterLane(1))};
         },
         {{{"curve", false}, {"keys", {{1.0, -5, false, false}}}}, nullptr}},
        {"component SetFilterState",
         [](auto& e) {
             // The array is gone when the edit step returns, and the bytes are read after that, so
             // the session has to keep a copy of its own.
             const uint8_t bytes[] = {1, 2, 3};
             Panner(e)->SetFilterState(bytes, 3);
         },
         [](auto& q) {
             // The 2-byte buffer is too small for the 3 bytes of state and makes CopyState answer
             // false. The 4-byte buffer takes 1, 2, 3 and keeps its last 9, which shows that
             // nothing is written past the state's size.
             uint8_t small[2] = {}, copy[4] = {9, 9, 9, 9};
             auto panner = Panner(q);
             return Json{panner->GetStateSize(), panner->CopyState(small, 2), panner->CopyState(copy, 4),
                         Json::array({copy[0], copy[1], copy[2], copy[3]})};
         },
         {3, false, true, {1, 2, 3, 9}}},
        {"component SetInstanceId", [](auto& e) { Panner(e)->SetInstanceId(u"{1-2}"); },
         [](auto& q) { return Text(Panner(q)->GetInstanceId()); }, "{1-2}"},
        {"component SetActive", [](auto& e) { Panner(e)->SetActive(true); },
         [](auto& q) { return Json(Panner(q)->IsActive()); }, true},

        // Effects racks.
        {"rack SetPreFader", [](auto& e) { Hold(Track(e)->GetEffectsRack())->SetPreFader(true); },
         [](auto& q) { return Json(Hold(Track(q)->GetEffectsRack())->IsPreFader()); }, true},
        {"rack AddRackEffect: in order, at most 16",
         [](auto& e) {
             auto rack = Hold(Track(e)->GetEffectsRack());
             // Fills positions 0 to 15 in order, so the effect at place 15 must report 15.
             for (int i = 0; i < 16; ++i) Hold(rack->AddRackEffect())->SetPosition(static_cast<uint32_t>(i));
             // The 17th effect is refused with null, so callers have to check the answer before
             // they use it.
             EXPECT_EQ(rack->AddRackEffect(), nullptr);
         },
         [](auto& q) {
             auto rack = Hold(Track(q)->GetEffectsRack());
             // The count stays at 16 after the refused call, and place 16 is past the end.
             return Json{rack->GetEffectCount(), Hold(rack->GetEffect(15))->GetPosition(),
                         rack->GetEffect(16) == nullptr};
         },
         {16, 15, true}},
        {"rack effect SetPosition", [](auto& e) { Effect(e)->SetPosition(4); },
         [](auto& q) { return Json(Effect(q)->GetPosition()); }, 4},
        {"rack effect SetBypass", [](auto& e) { Effect(e)->SetBypass(true); },
         [](auto& q) { return Json(Effect(q)->IsBypassed()); }, true},
        {"rack effect GetComponent", [](auto& e) { Hold(Effect(e)->GetComponent())->SetEffectId(u"reverb"); },
         [](auto& q) { return Text(Hold(Effect(q)->GetComponent())->GetEffectId()); }, "reverb"},
        {"rack effect SetInputChannel and SetOutputChannel",
         [](auto& e) {
             // The holder is kept because Effect adds a new effect on each call: two calls would
             // spread the two writes over two effects, and the query side reads the first.
             auto effect = Effect(e);
             effect->SetInputChannel(0, 1);
             effect->SetOutputChannel(1, 0);
         },
         [](auto& q) {
             auto effect = Effect(q);
             // The two channels that were not set answer -1, as with the track's routing.
             return Json{effect->GetInputChannel(0), effect->GetInputChannel(1), effect->GetOutputChannel(1),
                         effect->GetOutputChannel(0)};
         },
         {1, -1, 0, -1}},
        {"rack effect SetFilterText", [](auto& e) { Effect(e)->SetFilterText(u"L R"); },
         [](auto& q) { return Text(Effect(q)->GetFilterText()); }, "L R"},

        // Sends.
        {"send SetPosition, SetTarget, SetPreFader, SetEnabled",
         [](auto& e) {
             // One holder takes the four writes, and the send count of 1 in the read step confirms
             // that a single send was made.
             auto send = Send(e);
             send->SetPosition(1);
             send->SetTarget(4);
             send->SetPreFader(true);
             send->SetEnabled(true);
         },
         [](auto& q) {
             auto send = Send(q);
             return Json{Track(q)->GetSendCount(), send->GetPosition(), send->GetTarget(), send->IsPreFader(),
                         send->IsEnabled()};
         },
         {1, 1, 4, true, true}},
        {"send GetParameters: a component with its switch",
         [](auto& e) {
             // A send's parameters are used like any component, with static values and lanes, and
             // carry one extra flag. The value is set at index 1 and the lane at index 0, so the
             // two must not depend on each other.
             auto parameters = Hold(Send(e)->GetParameters());
             parameters->SetParameter(1, 0.5f);
             Hold(parameters->GetParameterLane(0))->AddKey(1.0f, 8, true, false);
             parameters->SetFlag(true);
         },
         [](auto& q) {
             // Held in a variable because three reads follow, and Parameter works on the raw
             // pointer.
             auto parameters = Hold(Send(q)->GetParameters());
             return Json{Parameter(parameters.Get(), 1), Lane(parameters->GetParameterLane(0)),
                         parameters->GetFlag()};
         },
         {0.5, {{"curve", false}, {"keys", {{1.0, 8, true, false}}}}, true}},
        {"send GetPanTarget", [](auto& e) { Hold(Send(e)->GetPanTarget())->SetParameter(0, -0.5f); },
         [](auto& q) { return Parameter(Hold(Send(q)->GetPanTarget()).Get(), 0); }, -0.5},

        // Clips: the part audio and video clips share.
        {"clip SetFileIndex", [](auto& e) { Clip(e)->SetFileIndex(3); },
         [](auto& q) { return Json(Clip(q)->GetFileIndex()); }, 3},
        {"clip SetSourceOffset", [](auto& e) { Clip(e)->SetSourceOffset(400); },
         [](auto& q) { return Json(Clip(q)->GetSourceOffset()); }, 400},
        {"clip SetDuration", [](auto& e) { Clip(e)->SetDuration(1100); },
         [](auto& q) { return Json(Clip(q)->GetDuration()); }, 1100},
        {"clip SetStart", [](auto& e) { Clip(e)->SetStart(900); },
         [](auto& q) { return Json(Clip(q)->GetStart()); }, 900},
        {"clip SetColorHue", [](auto& e) { Clip(e)->SetColorHue(0.375); },
         [](auto& q) { return Json(Clip(q)->GetColorHue()); }, 0.375},
        {"clip SetOption", [](auto& e) { Clip(e)->SetOption(3); },
         [](auto& q) { return Json(Clip(q)->GetOption()); }, 3},
        {"clip SetName",
         [](auto& e) { Clip(e)->SetName(u"Take 2"); },
         [](auto& q) { return Json{Text(Clip(q)->GetName())}; },
         {"Take 2"}},
        {"clip without a name has no name data", [](auto& e) { Clip(e); },
         [](auto& q) { return Text(Clip(q)->GetName()); }, nullptr},
        {"clip SetIndex", [](auto& e) { Clip(e)->SetIndex(11); },
         [](auto& q) { return Json(Clip(q)->GetIndex()); }, 11},
        {"clip SetFlag", [](auto& e) { Clip(e)->SetFlag(true); },
         [](auto& q) { return Json(Clip(q)->GetFlag()); }, true},
        {"clip SetStackingOrder", [](auto& e) { Clip(e)->SetStackingOrder(-2); },
         [](auto& q) { return Json(Clip(q)->GetStackingOrder()); }, -2},

        // Audio clips.
        {"clip SetChannelSource",
         [](auto& e) { Clip(e)->SetChannelSource(1, 3); },
         [](auto& q) {
             auto clip = Clip(q);
             // Setting channel 1 alone raises the channel count to 2. Channel 0 comes into being
             // with it and answers -1, as it has no source yet.
             return Json{clip->GetChannelCount(), clip->GetSourceChannel(1), clip->GetSourceChannel(0)};
         },
         {2, 3, -1}},
        {"clip GetStretch",
         [](auto& e) {
             auto stretch = Hold(Clip(e)->GetStretch());
             stretch->SetMode(1);
             stretch->SetRatio(0.5);
         },
         [](auto& q) {
             auto stretch = Hold(Clip(q)->GetStretch());
             return Json{stretch->GetMode(), stretch->GetRatio()};
         },
         {1, 0.5}},
        {"clip GetEffectsRack",
         [](auto& e) { Hold(Hold(Clip(e)->GetEffectsRack())->AddRackEffect())->SetBypass(true); },
         [](auto& q) { return Json(Hold(Hold(Clip(q)->GetEffectsRack())->GetEffect(0))->IsBypassed()); },
         true},
        {"clip GetVolume", [](auto& e) { Hold(Clip(e)->GetVolume())->SetParameter(1, 2.0f); },
         [](auto& q) { return Parameter(Hold(Clip(q)->GetVolume()).Get(), 1); }, 2.0},
        {"clip GetState", [](auto& e) { Hold(Clip(e)->GetState())->SetParameter(1, 1.0f); },
         [](auto& q) { return Parameter(Hold(Clip(q)->GetState()).Get(), 1); }, 1.0},
        {"clip GetPanner", [](auto& e) { Hold(Clip(e)->GetPanner())->SetEffectId(u"pan.mono"); },
         [](auto& q) { return Text(Hold(Clip(q)->GetPanner())->GetEffectId()); }, "pan.mono"},
        {"clip GetAdjustments", [](auto& e) { Hold(Clip(e)->GetAdjustments())->SetText(u"{\"gain\":1}"); },
         [](auto& q) { return Text(Clip(q)->GetAdjustments()); }, "{\"gain\":1}"},
        {"clip GetFadeIn",
         [](auto& e) {
             auto fade = Hold(Clip(e)->GetFadeIn());
             fade->SetStart(0);
             fade->SetEnd(200);
             fade->SetConstantPower(true);
             fade->SetCurveType(2);
             fade->SetCurveOption(1);
         },
         [](auto& q) {
             // The last value checks that asking for the fade-in did not make a fade-out as well.
             // The next row checks the reverse.
             auto fade = Hold(Clip(q)->GetFadeIn());
             return Json{fade->GetStart(),     fade->GetEnd(),         fade->IsConstantPower(),
                         fade->GetCurveType(), fade->GetCurveOption(), Clip(q)->GetFadeOut() == nullptr};
         },
         {0, 200, true, 2, 1, true}},
        {"clip GetFadeOut",
         [](auto& e) {
             auto fade = Hold(Clip(e)->GetFadeOut());
             fade->SetStart(900);
             fade->SetEnd(1100);
         },
         [](auto& q) {
             auto fade = Hold(Clip(q)->GetFadeOut());
             return Json{fade->GetStart(), fade->GetEnd(), Clip(q)->GetFadeIn() == nullptr};
         },
         {900, 1100, true}},
        {"clip SetFadeInPartner and SetFadeOutPartner",
         [](auto& e) {
             auto clip = Clip(e);
             clip->SetFadeInPartner(2);
             // The largest 32-bit value reads back as -1, the same answer that a clip gives when
             // no partner was set.
             clip->SetFadeOutPartner(0xFFFFFFFFu);
         },
         [](auto& q) {
             return Json{Clip(q)->GetFadeInPartner(), Clip(q)->GetFadeOutPartner()};
         },
         {2, -1}},
        {"clip SetActiveAutomation",
         [](auto& e) { Clip(e)->SetActiveAutomation(1, 0); },
         [](auto& q) {
             int32_t position = 0, parameter = 0;
             const bool set = Clip(q)->GetActiveAutomation(position, parameter);
             return Selection(set, position, parameter);
         },
         {1, 0}},
        {"an untouched clip answers no parts",
         [](auto& e) { Clip(e); },
         [](auto& q) {
             // The counterpart of the untouched track for a clip: no parts, no adjustment text,
             // partner -1, channel count 0 and no automation.
             auto c = Clip(q);
             int32_t position = 0, parameter = 0;
             return Json{c->GetVolume() == nullptr,
                         c->GetState() == nullptr,
                         c->GetPanner() == nullptr,
                         c->GetEffectsRack() == nullptr,
                         c->GetStretch() == nullptr,
                         Text(c->GetAdjustments()),
                         c->GetFadeInPartner(),
                         c->GetChannelCount(),
                         c->GetActiveAutomation(position, parameter)};
         },
         {true, true, true, true, true, nullptr, -1, 0, false}},

        // Video.
        {"video track SetName, SetTargeted, SetHeight, SetCollapsed",
         [](auto& e) {
             // Looks up the video track once, though repeated calls of Video would reach the same
             // one.
             auto video = Video(e);
             video->SetName(u"Picture");
             video->SetTargeted(true);
             video->SetHeight(60);
             video->SetCollapsed(true);
         },
         [](auto& q) {
             auto video = Video(q);
             return Json{Text(video->GetName()), video->IsTargeted(), video->GetHeight(),
                         video->IsCollapsed()};
         },
         {"Picture", true, 60, true}},
        {"video track GetClip: made with the ones before it",
         [](auto& e) {
             // Clip 1 is asked for on an empty track, so clip 0 is made along with it. The read
             // step expects 2 clips, with start 5 on the second and start 0 on the first.
             Hold(Video(e)->GetClip(1))->SetStart(5);
             EXPECT_EQ(Video(e)->GetClip(0xFFFFFFFFu), nullptr) << "no index the session cannot hold";
         },
         [](auto& q) {
             auto video = Video(q);
             return Json{video->GetClipCount(), Hold(video->GetClip(1))->GetStart(),
                         Hold(video->GetClip(0))->GetStart()};
         },
         {2, 5, 0}},
        {"video clip shares the clip part",
         [](auto& e) {
             // The same setters as on audio clips, repeated here through the video clip's own
             // interface to check that the shared part works from there too.
             auto clip = VideoClip(e);
             clip->SetFileIndex(2);
             clip->SetDuration(250);
             clip->SetName(u"Shot");
         },
         [](auto& q) {
             auto clip = VideoClip(q);
             return Json{clip->GetFileIndex(), clip->GetDuration(), Text(clip->GetName())};
         },
         {2, 250, "Shot"}},
        {"video clip SetWholeSequence and SetSwitch",
         [](auto& e) {
             // Two separate lookups must reach one clip; if the second made another, one of the
             // two flags would read back as false.
             VideoClip(e)->SetWholeSequence(true);
             VideoClip(e)->SetSwitch(true);
         },
         [](auto& q) {
             return Json{VideoClip(q)->IsWholeSequence(), VideoClip(q)->GetSwitch()};
         },
         {true, true}},
        {"video clip GetVideoSettings is its video format",
         [](auto& e) {
             // What the edit side calls video settings is what the query side answers from
             // GetVideoFormat. Until the settings have been asked for, that answer is null, as the
             // last row shows.
             auto settings = Hold(VideoClip(e)->GetVideoSettings());
             settings->SetFrameRate(30000, 1001);
             settings->SetFrameSize(1920, 1080);
             settings->SetFieldOrder(2);
             settings->SetPixelAspect(10, 11);
         },
         [](auto& q) {
             auto format = Hold(VideoClip(q)->GetVideoFormat());
             // Rate and pixel aspect come back as the written pairs, 30000 over 1001 and 10 over
             // 11, neither reduced nor turned into a decimal.
             return Json{format->GetRateNumerator(),
                         format->GetRateDenominator(),
                         format->GetWidth(),
                         format->GetHeight(),
                         format->GetPixelAspectNumerator(),
                         format->GetPixelAspectDenominator(),
                         format->GetFieldOrder()};
         },
         {30000, 1001, 1920, 1080, 10, 11, 2}},
        {"video clip without settings has no format", [](auto& e) { VideoClip(e); },
         [](auto& q) { return Json(VideoClip(q)->GetVideoFormat() == nullptr); }, true},
    };
    return rows;
}

// Runs each row on a session of its own, so rows do not depend on their order. The expectations do
// not stop the test, so one run reports all failing rows, and SCOPED_TRACE adds the row's text to
// each failure.
TEST(SessionRoundTrip, WhatTheEditSideWritesTheQuerySideReadsBack) {
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.operation);
        MemorySession session;
        // The holder that Edit() answers ends with this statement, so the edit side is released
        // before the query side is read.
        row.edit(*session.Edit());
        // JSON numbers are compared by value, so an unsigned 48000 from a getter equals the signed
        // 48000 in the row.
        EXPECT_EQ(row.read(*session.Query()), row.expected);
        // Checked while the session still lives, so a use that a row forgot to release is reported
        // under that row's name.
        EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline) << "every use taken is released";
    }
}

}  // namespace
