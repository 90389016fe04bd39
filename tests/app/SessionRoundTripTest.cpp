#include <gtest/gtest.h>

#include "tbses/MemorySession.h"

namespace {

using tbsdk::InterfacePtr;
using namespace tbses;

template <typename T>
InterfacePtr<T> Take(T* object) {
    return InterfacePtr<T>(object);
}

std::u16string Text(IQueryString* adopted) {
    InterfacePtr<IQueryString> s(adopted);
    return s && s->GetData() ? std::u16string(s->GetData(), s->GetLength()) : std::u16string();
}

TEST(SessionRoundTrip, WhatTheEditSideWritesTheQuerySideReadsBackAndUsesReturnToBaseline) {
    MemorySession session;
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    {
        auto edit = session.Edit();
        edit->SetMasterChannels(6);
        edit->SetXMPPacket(u"<x:xmpmeta/>");
        EXPECT_EQ(edit->GetTrack(0), nullptr) << "indices start at 1";
        auto second = Take(edit->GetTrack(2));
        auto first = Take(edit->GetTrack(1));
        EXPECT_EQ(Take(edit->GetTrack(2)).Get(), second.Get()) << "found again, not made twice";
        first->SetType(2);
        first->SetTargeted(true);
        first->SetName(u"Dialog");
        first->SetHeight(120);
        first->SetChannelCount(2);
        first->SetState(0, true);
        first->SetOutput(3);
        first->SetMode(4);
        Take(first->NewClip(7))->SetFlag(true);
        {
            auto volume = Take(first->GetVolumeLane());
            volume->SetCurve(true);
            volume->AddKey(0.5f, 30, false, true);
            volume->AddKey(0.25f, 10, true, false);  // kept in call order, not sorted
        }
        auto panner = Take(first->GetPanner());
        panner->SetEffectId(u"pan");
        panner->SetParameter(1, -0.5f);
        Take(panner->GetParameterLane(1))->AddKey(0.75f, 5, false, false);
        second->SetName(nullptr);
    }
    auto query = session.Query();
    EXPECT_EQ(session.GetMasterChannels(), 6u);
    EXPECT_EQ(Text(query->GetXMPPacket()), u"<x:xmpmeta/>");
    ASSERT_EQ(query->GetTrackCount(), 2u);
    EXPECT_EQ(query->GetTrack(2), nullptr);
    auto track = Take(query->GetTrack(0));
    EXPECT_EQ(track->GetId(), 1u) << "query order is session index order";
    EXPECT_EQ(std::make_tuple(track->GetKind(), track->IsTargeted(), track->GetHeight(), track->GetChannelCount(),
                              track->GetState(), track->GetOutputTargetId(), track->GetMode()),
              std::make_tuple(2u, true, 120, 2u, true, 3u, 4u));
    EXPECT_EQ(Text(track->GetName()), u"Dialog");
    EXPECT_EQ(Text(Take(query->GetTrack(1))->GetName()), u"") << "a null name is empty";
    ASSERT_EQ(track->GetClipCount(), 1u);
    EXPECT_EQ(Take(track->GetClip(0))->GetIndex(), 7u);
    EXPECT_EQ(track->GetClip(1), nullptr);
    EXPECT_EQ(track->GetOnOffLane(), nullptr) << "never made on the edit side";

    auto volume = Take(track->GetVolumeLane());
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->GetCurve());
    ASSERT_EQ(volume->GetKeyCount(), 2u);
    float value = 0;
    int64_t frame = 0;
    bool hold = false, second = false;
    ASSERT_TRUE(volume->GetKey(1, value, frame, hold, second));
    EXPECT_EQ(std::make_tuple(value, frame, hold, second), std::make_tuple(0.25f, int64_t{10}, true, false));
    ASSERT_TRUE(volume->GetKey(0, value, frame, hold, second));
    EXPECT_EQ(std::make_tuple(value, frame, hold, second), std::make_tuple(0.5f, int64_t{30}, false, true));
    EXPECT_FALSE(volume->GetKey(2, value, frame, hold, second));
    EXPECT_EQ(value, 0.5f) << "untouched past the end";

    auto panner = Take(track->GetPanner());
    EXPECT_EQ(Text(panner->GetEffectId()), u"pan");
    EXPECT_TRUE(panner->GetParameter(1, value));
    EXPECT_EQ(value, -0.5f);
    EXPECT_FALSE(panner->GetParameter(0, value));
    EXPECT_EQ(panner->GetParameterLane(0), nullptr);
    EXPECT_EQ(Take(panner->GetParameterLane(1))->GetKeyCount(), 1u);

    track.Reset(), volume.Reset(), panner.Reset(), query.Reset();
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
}

TEST(SessionRoundTrip, EffectsSendsFilesAndVideoAreStored) {
    MemorySession session;
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    {
        auto edit = session.Edit();
        auto track = Take(edit->GetTrack(1));
        auto rack = Take(track->GetEffectRack());
        Take(rack->GetComponent(3))->SetEffectId(u"reverb");
        Take(rack->GetComponent(3))->SetParameter(0, 0.1f);
        auto send = Take(Take(track->GetSends())->NewSend());
        send->SetPosition(1);
        send->SetTarget(4);
        send->SetPreFader(true);
        send->SetEnabled(true);
        auto parameters = Take(send->GetParameters());
        parameters->SetParameter(2, 0.9f);
        parameters->SetFlag(true);
        Take(send->GetPanTarget())->SetParameter(0, 0.3f);
        auto file = Take(edit->GetFileEntry(5));
        file->SetPath(u"/media/a.wav");
        file->SetTypeId(u"WAV");
        file->SetPrivateData(u"{}");
        EXPECT_EQ(edit->GetVideoTrack(1), nullptr);
        auto video = Take(edit->GetVideoTrack(0));
        Take(video->GetClip(1))->SetFileIndex(5);
        Take(video->GetClip(1))->SetSwitch(true);
    }
    MemoryTrack* track = session.FindTrack(1);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->effects.Slot(3), nullptr);
    EXPECT_EQ(track->effects.Slot(0), nullptr);
    EXPECT_EQ(track->effects.Slot(3)->Parameters().at(0), 0.1f);
    EXPECT_EQ(Text(track->effects.Slot(3)->GetEffectId()), u"reverb");
    ASSERT_EQ(track->sends.Sends().size(), 1u);
    const MemorySend& send = *track->sends.Sends()[0];
    EXPECT_EQ(std::make_tuple(send.position, send.target, send.preFader, send.enabled, send.parameters.values.at(2),
                              send.parameters.flag, send.panTarget.Parameters().at(0)),
              std::make_tuple(1u, 4u, true, true, 0.9f, true, 0.3f));
    ASSERT_NE(session.FindFileEntry(5), nullptr);
    EXPECT_EQ(session.FindFileEntry(5)->path, u"/media/a.wav");
    EXPECT_EQ(session.FindFileEntry(5)->typeId, u"WAV");
    EXPECT_EQ(session.FindFileEntry(5)->privateData, u"{}");
    EXPECT_EQ(session.FindFileEntry(4), nullptr);

    auto video = Take(session.Query()->GetVideoTrack(0));
    ASSERT_EQ(video->GetClipCount(), 2u) << "clips up to the index used";
    auto clip = Take(video->GetClip(1));
    EXPECT_EQ(clip->GetFileIndex(), 5u);
    EXPECT_TRUE(clip->GetSwitch());
    EXPECT_FALSE(Take(video->GetClip(0))->GetSwitch());
    clip.Reset(), video.Reset();
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
}

TEST(SessionRoundTrip, ClipsAndRoutingTheApplicationHoldsReachTheQuerySide) {
    MemorySession session;
    session.SetFramesPerSecond(25);
    MemoryTrack& track = session.Track(1);
    MemoryClip& clip = track.AddClip();
    clip.fileId = 9, clip.sourceOffset = 12, clip.length = 100, clip.start = 50, clip.stackingOrder = 2;
    clip.fadeIn[1] = 10, clip.previous = 0;
    track.routing.outputs[1] = 0;
    auto query = session.Query();
    EXPECT_EQ(query->GetFramesPerSecond(), 25u);
    auto sessionTrack = Take(query->GetTrack(0));
    auto sessionClip = Take(sessionTrack->GetClip(0));
    int64_t start = -1, end = -1;
    sessionClip->GetFadeIn(start, end);
    EXPECT_EQ(std::make_tuple(sessionClip->GetFileId(), sessionClip->GetSourceOffset(), sessionClip->GetLength(),
                              sessionClip->GetStart(), sessionClip->GetStackingOrder(), start, end,
                              sessionClip->GetPreviousIndex(), sessionClip->GetNextIndex()),
              std::make_tuple(9u, int64_t{12}, int64_t{100}, int64_t{50}, 2, int64_t{0}, int64_t{10}, 0, -1));
    auto routing = Take(sessionTrack->GetChannelRouting());
    EXPECT_EQ(routing->GetOutputChannel(1), 0);
    EXPECT_EQ(routing->GetOutputChannel(0), -1);
}

}  // namespace
