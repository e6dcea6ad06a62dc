/*
 * Turns a packed time signature into text and finds its table id.
 */
#include "model/Globalvalue.h"

std::string timesText(uint16_t times) {
    return std::to_string(timesNumerator(times)) + "/" + std::to_string(timesDenominator(times));
}

int timesIDOf(uint16_t times) {
    for (size_t i = 0; i < kTimesTable.size(); ++i) {
        // For example 0x0806, 6/8, gives id 5.
        if (kTimesTable[i] == times) return static_cast<int>(i);
    }
    return -1;
}
