/*
 * Wraps the sequence that a cut list provider prepares in a source that reports its frame duration
 * and the one-frame span of a render.
 */
#include "ml/RenderableSource.h"

namespace ML {
namespace {

class CutlistSource : public IRenderableSource {
public:
    CutlistSource(qelcore::classref::InterfaceRef<BE::ISequence> sequence, qelmediatypes::FrameRate rate)
        : sequence_(std::move(sequence)), rate_(rate) {}
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IRenderableSource>(this, iid);
    }
    qelmediatypes::FrameRate GetFrameRate() const override { return rate_; }
    qelcore::classref::InterfaceRef<BE::ISequence> GetSequence() const override { return sequence_; }
    void GetRenderTimeRange(qelmediatypes::TickTime time, const CutlistRenderParams&,
                            std::pair<qelmediatypes::TickTime, qelmediatypes::TickTime>& range) const override {
        // The rate is a duration in ticks, so adding it gives the start of the next frame: at
        // 10160640000 ticks, time 0 covers 0 to 10160640000.
        range = {time, time + rate_};
    }

private:
    qelcore::classref::InterfaceRef<BE::ISequence> sequence_;
    qelmediatypes::FrameRate rate_;
};

}  // namespace

qelcore::classref::InterfaceRef<IRenderableSource> CreateRenderableCutlistSource(
    const qelcore::classref::InterfaceRef<MF::IRenderableCutlistProvider>& provider, qelmediatypes::FrameRate rate,
    const qelcore::utility::ImmutableString& name) {
    // Refusing a zero or negative duration here keeps every range from GetRenderTimeRange running
    // forwards.
    if (!provider || rate.IsUnset() || rate.GetTicks() <= 0) return {};
    // The result is empty if the prepared cut list does not answer BE::ISequence, and then no
    // source is made.
    auto sequence = qelcore::classref::InterfaceRef<BE::ISequence>::QueryFrom(provider->PrepareCutlist(name, true));
    if (!sequence) return {};
    return qelcore::classref::RefTo<IRenderableSource>(
        qelcore::classref::MakeObject<CutlistSource>(std::move(sequence), rate));
}

}  // namespace ML
