// Markers between the session's XMP packet and sequences. The input is a session packet (first
// byte even) or raw marker records (odd) that a first sequence holds and reads into the
// session. Then three passes, each making the session's markers on a new sequence and reading
// that sequence back into the session, at 48 kHz. Every packet the read side hands the session
// parses again, no exception leaves a step, and the second and third passes make the same
// markers (cart records make none).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <tbs/project/MarkerTranslation.h>

#include "FuzzSupport.h"
#include "be/Action.h"
#include "be/Project.h"
#include "be/model/ProjectModel.h"
#include "be/model/SequenceModel.h"
#include "qelcore/Messaging.h"
#include "qelcore/Threads.h"
#include "tbses/MemorySession.h"
#include "translation/BackendAccess.h"
#include "translation/Markers.h"

namespace {

using namespace tbs::project;
using qelmediatypes::TickTime;

constexpr uint32_t kRate = 48000;
constexpr int64_t kTicksPerSample = TickTime::kTicksPerSecond / kRate;
constexpr size_t kMaxRecords = 64;

// Length-prefixed fields: one byte of length, then that many bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool More() const { return at_ < bytes_.size(); }
    std::string_view Field() {
        if (!More()) return {};
        const size_t wanted = uint8_t(bytes_[at_]);
        ++at_;
        const size_t length = std::min(wanted, bytes_.size() - at_);
        const std::string_view field = bytes_.substr(at_, length);
        at_ += length;
        return field;
    }
    // Raw UTF-16 units, so that NUL and lone surrogates get through.
    std::u16string Units() {
        const std::string_view field = Field();
        std::u16string units(field.size() / 2, u'\0');
        if (!units.empty()) std::memcpy(units.data(), field.data(), units.size() * 2);
        return units;
    }
    int64_t Number() {
        const std::string_view field = Field();
        uint64_t n = 0;
        for (size_t i = 0; i < field.size() && i < 8; ++i) n |= uint64_t(uint8_t(field[i])) << (8 * i);
        return static_cast<int64_t>(n);
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

using Marker = std::tuple<std::u16string, std::u16string, std::u16string, int64_t, int64_t>;

std::vector<Marker> MarkersOf(const std::shared_ptr<BE::model::SequenceImpl>& sequence) {
    std::vector<Marker> out;
    for (const auto& m : sequence->markers)
        out.emplace_back(m->type, m->name, m->comment, m->start.GetTicks(), m->duration.GetTicks());
    return out;
}

// Sequences of no project: a project would keep every sequence, and the back end names a
// message station for each new project, which it never forgets.
class Road {
public:
    Road() { session_.SetSampleRate(kRate); }

    std::shared_ptr<BE::model::SequenceImpl> NewSequence() {
        return BE::model::CreateSequence(nullptr, u"S" + std::u16string(1, char16_t(u'A' + made_++)));
    }

    void AddMarker(const std::shared_ptr<BE::model::SequenceImpl>& sequence, const std::u16string& type,
                   const std::u16string& name, const std::u16string& comment, int64_t start, int64_t duration) {
        auto marker = qelcore::classref::MakeObject<BE::model::MarkerImpl>();
        marker->type = type;
        marker->name = name;
        marker->comment = comment;
        marker->start = TickTime(start);
        marker->duration = TickTime(duration);
        sequence->markers.push_back(marker);
    }

    void SetPacket(const std::u16string& packet) { session_.Edit()->SetMetadata(packet.c_str()); }

    std::u16string Packet() {
        return ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(session_.Query()->GetMetadata()));
    }

    // The sequence's markers into the session; what the session then holds parses.
    void Read(const std::shared_ptr<BE::model::SequenceImpl>& sequence) {
        ReadTranslationContextPtr context(new ReadTranslationContext);
        context->ticksPerFrame = kTicksPerSample;
        context->sessionMetadata = Packet();
        auto edit = session_.Edit();
        const int answer =
            ReadSequenceMarkers(BE::model::Ref<BE::IMarkerOwner>(sequence), context, edit);
        FUZZ_CHECK(answer == 0 || answer == 1);
        FUZZ_CHECK(context->sessionMetadata == Packet());
        if (answer == 0 && !sequence->markers.empty()) {
            SXMPMeta meta;
            FUZZ_CHECK(ParseXMPPacket(meta, Packet()));
        }
    }

    // The session's markers onto a new sequence.
    std::shared_ptr<BE::model::SequenceImpl> Write() {
        auto sequence = NewSequence();
        WriteTranslationContextPtr context(new WriteTranslationContext);
        const int answer =
            CreateMarkersFromSessionXMP(session_.Query(), context, BE::model::Ref<BE::ISequence>(sequence));
        FUZZ_CHECK(answer == 0);
        return sequence;
    }

private:
    tbses::MemorySession session_;
    int made_ = 0;
};

// What an input leaves in the stand-ins' records goes before the input ends: libFuzzer looks
// for leaks (slowly) after every input that frees less than it allocates.
void Forget() {
    fuzzsupport::ForgetLogs();
    BE::testing::ResetExecutorControls();  // with the record of the back end's edits
    qelcore::messaging::testing::Reset();  // and of its broadcasts
    xmp::testing::ResetXMP();
}

void Run(const uint8_t* data, size_t size) {
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        Road road;
        if (data[0] & 1) {
            auto first = road.NewSequence();
            Reader reader(rest);
            for (size_t i = 0; reader.More() && i < kMaxRecords; ++i) {
                const std::string_view type = reader.Field();
                const std::u16string name = reader.Units(), comment = reader.Units();
                const int64_t start = reader.Number(), duration = reader.Number();
                road.AddMarker(first, qelcore::string::UTF8to16(std::string(type)), name, comment, start, duration);
            }
            road.Read(first);
        } else {
            road.SetPacket(qelcore::string::UTF8to16(std::string(rest)));
        }
        std::vector<std::vector<Marker>> passes;
        for (int pass = 0; pass < 3; ++pass) {
            auto sequence = road.Write();
            passes.push_back(MarkersOf(sequence));
            road.Read(sequence);
        }
        FUZZ_CHECK(passes[1] == passes[2]);
    } catch (const XMP_Error& e) {
        std::fprintf(stderr, "XMP_Error %d: %s\n", e.GetID(), e.GetErrMsg() ? e.GetErrMsg() : "");
        FUZZ_CHECK(!"XMP_Error left a marker step");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qelcore::threads::RegisterMainThread();  // back-end actions run here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Forget();
    Run(data, size);
    Forget();
    return 0;
}
