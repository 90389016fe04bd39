#include "translation/ClipRead.h"

#include "qelmediatypes/MediaTypes.h"
#include "translation/ClipLabelColors.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

template <typename Clip>
int TranslateClipInfoOf(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                        Clip& clip) {
    if (item.IsEmpty() || !clip || !context) return 1;
    clip->SetName(GetClipName(item).c_str());
    clip->SetStart(GetTrackItemStartFrames(item, context));
    clip->SetDuration(GetTrackItemDurationFrames(item, context));
    clip->SetSourceOffset(GetClipInPointFrames(item, context));
    clip->SetOption(0);
    UTF16String path;
    GetTrackItemMediaPath(item, path);
    // A rendered item plays its wave file.
    if (auto rendered = context->renderedFiles.find(item); rendered != context->renderedFiles.end()) path = rendered->second;
    if (auto index = context->mediaFileIndices.find(path); index != context->mediaFileIndices.end())
        clip->SetFileIndex(index->second);
    if (auto clipItem = Query<BE::IClipTrackItem>(item); !clipItem.IsEmpty()) {
        double hue = 0;
        if (ReadClipLabelHue(context->project, clipItem->GetChildClip(), hue)) clip->SetColorHue(hue);
    }
    return 0;
}

/// The three picture writes: the rate when it is set, the size, the field order.
void WritePicture(qelmediatypes::FrameRate rate, const qelcore::geom::RectT<int>& rect, int32_t fieldType,
                  tbses::IEditVideoSettings& settings) {
    if (!rate.IsUnset()) {
        const auto [numerator, denominator] = qelmediatypes::FrameRateToRatio(rate);
        settings.SetFrameRate(numerator, denominator);
    }
    settings.SetFrameSize(rect.right, rect.bottom);
    settings.SetFieldOrder(fieldType >= 0 && fieldType <= 2 ? fieldType : 0);
}

}  // namespace

int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditClip>& clip) {
    return TranslateClipInfoOf(item, context, clip);
}
int TranslateClipInfo(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                      tbsdk::InterfacePtr<tbses::IEditAudioClip>& clip) {
    return TranslateClipInfoOf(item, context, clip);
}

int TranslateVideoClipTrackItem(const InterfaceRef<BE::ITrackItem>& item,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip) {
    if (item.IsEmpty() || !clip) return 1;
    const int result = TranslateClipInfoOf(item, context, clip);
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
    if (settings) TranslateVideoSegments(item, context, settings);
    return result;
}

int TranslateVideoSegments(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>&,
                           tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings) {
    auto segments = Query<BE::IVideoSegments>(item);
    if (segments.IsEmpty() || !settings) return 1;
    WritePicture(segments->GetFrameRate(), segments->GetFrameRect(), segments->GetFieldType(), *settings);
    return 0;
}

int TranslateVideoClipSettings(const InterfaceRef<BE::ISequence>& sequence,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               tbsdk::InterfacePtr<tbses::IEditVideoClip>& clip) {
    if (sequence.IsEmpty() || !clip || !context) return 1;
    clip->SetName(sequence->GetName().c_str());
    clip->SetStart(0);
    clip->SetSourceOffset(0);
    clip->SetDuration(sequence->GetDuration().ToFrame64(qelmediatypes::TickTime(context->ticksPerFrame)));
    clip->SetWholeSequence(true);
    clip->SetOption(0);
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(clip->GetVideoSettings());
    if (!settings) return 1;
    return TranslateSequenceVideoSettings(sequence, context, settings);
}

int TranslateSequenceVideoSettings(const InterfaceRef<BE::ISequence>& sequence,
                                   const boost::intrusive_ptr<ReadTranslationContext>&,
                                   tbsdk::InterfacePtr<tbses::IEditVideoSettings>& settings) {
    if (sequence.IsEmpty() || !settings) return 1;
    WritePicture(sequence->GetVideoFrameRate(), sequence->GetFrameRect(), sequence->GetFieldType(), *settings);
    return 0;
}

}  // namespace tbs::project
