// The texts of the separation-distance dialog (dialog 64) and of its two
// messages, kept together as the program's resources.
#pragma once

#include "core/distance_check.h"

namespace dialog64 {

constexpr const char* kCaption = "Zuvavo";
constexpr const char* kLabel1 = "Please type in a ''Sprite Seperation Distance'' of your sprites";
constexpr const char* kLabel2 = "(It must be a Hexadecimal value, maximum of 8 digits)";
constexpr const char* kFieldPrefix = "0x";
constexpr const char* kInitialText = "1";
constexpr const char* kOkButton = "OK";

constexpr const char* kErrorCaption = "Error";
constexpr const char* kEmptyEntry = "Please type in a sprite seperation distance";
constexpr const char* kNotHex = "The value you typed is not a hexadecimal value (use only digits from 0 to F)";

// The text of the message an entry calls for; "" for an entry taken.
inline const char* MessageText(DistanceMessage message) {
    switch (message) {
        case DistanceMessage::None: return "";
        case DistanceMessage::EmptyEntry: return kEmptyEntry;
        case DistanceMessage::NotHex: return kNotHex;
    }
    return kNotHex;
}

}  // namespace dialog64
