/*
 * Forwards text to a client's output function and answers all bits set when it throws.
 */
#include "translation/XMPClient.h"

namespace xmpclient {

uint32_t TextOutputWrapper(XMP_TextOutputProc proc, void* refCon, const char* buffer, uint32_t length) {
    try {
        return proc(refCon, buffer, length);
    } catch (...) {
        return 0xFFFFFFFFu;
    }
}

}  // namespace xmpclient
