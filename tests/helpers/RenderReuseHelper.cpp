// A run of its own for the tests that a later process finds the files an earlier one
// rendered: collects the media of a ToneProject with rendering on and prints each rendered
// path, one a line in item order, then "mixes N" with the mixes it made.
//   render_reuse_helper <render folder> <low tone> <high tone>
#include <cstdio>

#include <tbs/project/ClipMediaInfo.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "ml/CompilerMixer.h"
#include "qelcore/StringConversion.h"
#include "qelcore/Threads.h"
#include "support/DescribedProgress.h"
#include "support/ToneProject.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    qelcore::threads::RegisterMainThread();
    using qelcore::string::UTF8to16;
    tbs::testsupport::ToneProject project(UTF8to16(argv[2]), UTF8to16(argv[3]));
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = qelmediatypes::TickTime::kTicksPerSecond / 48000;
    context->sequence = project.Sequence();
    context->renderTrackItems = true;
    context->renderDirectory = UTF8to16(argv[1]);
    context->progress = qelcore::classref::RefTo<BE::IProgress>(
        qelcore::classref::MakeObject<tbs::testsupport::DescribedProgress>());
    const int result =
        tbs::project::CollectClipMediaInfo(context->sequence->GetTrackGroup(BE::kMediaType_Audio), context);
    if (result != 0 || !context->warnings.empty()) return 1;
    for (auto [track, item] : {std::pair<size_t, size_t>{0, 0}, {0, 1}, {1, 0}})
        std::printf(
            "%s\n",
            qelcore::string::UTF16to8(context->renderedFiles.at(project.main.ItemRef(track, item))).c_str());
    std::printf("mixes %zu\n", ML::testing::GetMixerCount());
    return 0;
}
