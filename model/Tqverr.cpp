/*
 * Builds TQvErr objects; without an explicit message, the kind's default text is joined to the
 * location.
 */
#include "model/Tqverr.h"

#include <utility>

std::string TQvErr::DefaultText(int kind) {
    switch (kind) {
    case 0: return "エラーなし";
    case 1: return "引数値が正しくありません";
    case 2: return "入力値が正しくありません";
    default: return "未知のエラー";
    }
}

// message_ reads the member location_, already filled because members initialize in declaration
// order.
TQvErr::TQvErr(std::string location, int kind)
    : kind_(kind), location_(std::move(location)), message_(DefaultText(kind) + " in " + location_) {}

TQvErr::TQvErr(std::string location, int kind, std::string message)
    : kind_(kind), location_(std::move(location)), message_(std::move(message)) {}
