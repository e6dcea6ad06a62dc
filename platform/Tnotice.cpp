/*
 * Routes notices to one process-wide handler held in a function-local static. SetNoticeHandler
 * swaps in a new one and returns the old one so callers can restore it; an empty handler prints
 * "[caption] text" to stderr.
 */
#include "platform/Tnotice.h"

#include <cstdio>
#include <utility>

namespace {
TNoticeHandler& handlerSlot() {
    static TNoticeHandler handler;
    return handler;
}
}  // namespace

void ShowNotice(const std::string& text, const std::string& caption) {
    const TNoticeHandler& h = handlerSlot();
    if (h) {
        h(text, caption);
    } else {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    }
}

TNoticeHandler SetNoticeHandler(TNoticeHandler handler) {
    std::swap(handlerSlot(), handler);
    return handler;
}
