#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ml/MediaBackend.h"
#include "qelcore/StringConversion.h"
#include "support/TempDir.h"

namespace tbs::testsupport {

/// A folder of media files for one test, removed afterwards.
class MediaFiles {
public:
    /// An empty file (the synthetic source describes it; the reader wants it to exist).
    qelcore::UTF16String Touch(const std::string& name) const {
        std::ofstream(dir_ / name).put('\0');
        return Path(name);
    }
    /// A synthetic file at `name` with the descriptor.
    qelcore::UTF16String Synthetic(const std::string& name, ML::testing::SyntheticMediaDescriptor descriptor) const {
        auto path = Touch(name);
        ML::testing::SetSyntheticMedia(path, std::move(descriptor));
        return path;
    }
    /// A sine tone made by sox: `args` are sox's output options (rate, channels, bits).
    qelcore::UTF16String Sox(const std::string& name, const std::string& args, double seconds,
                             int frequency = 440) const {
        const auto path = dir_ / name;
        const std::string command = "sox -q -n " + args + " '" + path.string() + "' synth " +
                                    std::to_string(seconds) + " sine " + std::to_string(frequency) +
                                    " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Path(name);
    }
    qelcore::UTF16String Path(const std::string& name) const { return dir_.WidePath(name); }

private:
    TempDir dir_;
};

/// An audio and video synthetic file: 25 frames per second, 10 seconds, stereo at 48000 Hz.
inline ML::testing::SyntheticMediaDescriptor AudioVideoDescriptor() {
    ML::testing::SyntheticMediaDescriptor d;
    d.media.videoStreams = 1;
    d.media.audioStreams = {qelmediatypes::CreateStereoChannelLayout()};
    return d;
}

}  // namespace tbs::testsupport
