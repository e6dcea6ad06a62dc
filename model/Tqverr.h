#pragma once
// The model's error object: a kind, the failing operation and a message.
#include <stdexcept>
#include <string>

class TQvErr : public std::exception {
public:
    // Without a message, the message is the kind's default text + " in " + location.
    TQvErr(std::string location, int kind);
    TQvErr(std::string location, int kind, std::string message);

    int Kind() const { return kind_; }
    const std::string& Location() const { return location_; }
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // "エラーなし", "引数値が正しくありません", "入力値が正しくありません" or "未知のエラー".
    static std::string DefaultText(int kind);

private:
    int kind_;
    std::string location_;
    std::string message_;
};
