/*
 * Builds the two-track project from two tone files, giving its clips one shared name so that names
 * cannot tell them apart.
 */
#include "support/ToneProject.h"

namespace tbs::testsupport {

ToneProject::ToneProject(const std::u16string& low, const std::u16string& high) {
    builder.OpenedMediaClip(u"Low", low);
    builder.OpenedMediaClip(u"High", high);
    main.Rates(qelmediatypes::TickTime::kTicksPerSecond / 25,
               qelmediatypes::TickTime::kTicksPerSecond / 48000);
    main.AudioTrack(u"A1", {{u"Low", 0, 1, 0}, {u"Low", 2, 3, 10}}).AudioTrack(u"A2", {{u"High", 0, 1, 0}});
    // Each pair is track, item: both clips of A1, then A2's.
    for (auto [track, item] : {std::pair<size_t, size_t>{0, 0}, {0, 1}, {1, 0}}) {
        main.Item(track, item)->childClip->name = u"A";
        main.ChannelSources(track, item, {0, 0});
    }
}

}  // namespace tbs::testsupport
