/*
 * Converts between bytes and padded base64, three bytes to four characters at a time. Both
 * directions build their result in a local and move it to the caller's argument only at the end,
 * so a false answer leaves that argument as it was. A process-wide atomic switch can make encoding
 * fail; decoding does not consult it.
 */
#include "qelcore/BinaryEncoding.h"

#include <atomic>

namespace qelcore::utility {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kMaxText = size_t(64) << 20;

std::atomic<bool>& EncodingFails() {
    static std::atomic<bool> fails{false};
    return fails;
}

// Answers the 6-bit value of a base64 character, or -1 for anything else, including '=', which the
// decoder handles before calling this.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool EncodeBinaryDataToUTF8String(const std::vector<uint8_t>& data, std::string& text) {
    if (EncodingFails().load()) return false;
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < data.size() ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < data.size() ? data[i + 2] : 0;
        // Missing bytes count as 0 and their characters become '='. The single byte 0x4D gives v =
        // 0x4D0000, whose top two 6-bit values are 19 and 16, so the text is "TQ==".
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kAlphabet[v & 63] : '=';
    }
    text = std::move(out);
    return true;
}

bool DecodeBinaryDataFromUTF8String(const std::string& text, std::vector<uint8_t>& data) {
    // An empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0 || text.size() > kMaxText) return false;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, and only in its last two places.
                if (!last || k < 2) return false;
                ++padding;
                v[k] = 0;
                continue;
            }
            // Once a '=' is seen only '=' may follow, so "TQ=A" is refused.
            if (padding > 0) return false;
            v[k] = Value(c);
            if (v[k] < 0) return false;
        }
        const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        // Each '=' drops one byte from the end: "TQ==" has padding 2 and yields only 0x4D.
        out.push_back(uint8_t(bits >> 16));
        if (padding < 2) out.push_back(uint8_t(bits >> 8));
        if (padding < 1) out.push_back(uint8_t(bits));
    }
    data = std::move(out);
    return true;
}

namespace testing {
void SetEncodingFails(bool fails) { EncodingFails().store(fails); }
}  // namespace testing

}  // namespace qelcore::utility
