#pragma once
// Records every notice (text, caption) while it lives, then restores the previous handler.
#include <string>
#include <utility>
#include <vector>

#include "platform/Tnotice.h"

struct NoticeRecorder {
    std::vector<std::pair<std::string, std::string>> notices;
    TNoticeHandler previous;
    NoticeRecorder() {
        previous = SetNoticeHandler([this](const std::string& t, const std::string& c) {
            notices.emplace_back(t, c);
        });
    }
    ~NoticeRecorder() { SetNoticeHandler(std::move(previous)); }
};
