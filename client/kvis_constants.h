// Named values of the K_VIS client library, for programs that would rather
// write kvis::kModeSvga800x600x256 than 3. Every name stands for the number
// the driver takes or answers; the procedures of kvis_client.h take and give
// plain numbers, so a program may use these or not, and mix both.
#pragma once

#include <cstdint>

namespace kvis {

// ---- kvSetMode: the mode argument
inline constexpr std::int16_t kModeVga640x480x16 = 0;
inline constexpr std::int16_t kModeSvga640x480x256 = 2;
inline constexpr std::int16_t kModeSvga800x600x256 = 3;
inline constexpr std::int16_t kModeSvga1024x768x256 = 4;
inline constexpr std::int16_t kModeSvga640x480x16M = 7;
inline constexpr std::int16_t kModeSvga800x600x16M = 8;
inline constexpr std::int16_t kModeSvga1024x768x16M = 9;
inline constexpr std::int16_t kModeSvga640x480x64K = 12;
inline constexpr std::int16_t kModeSvga800x600x64K = 13;
inline constexpr std::int16_t kModeSvga1024x768x64K = 14;
inline constexpr std::int16_t kModeText = -1;  // 255 does the same

// ---- kvSetMode: the status in kvStatus (look at its low byte)
inline constexpr std::int16_t kStatusSet = 0;
inline constexpr std::int16_t kStatusModeNotSet = 1;     // unknown mode, or more than KVIS_VRAM
inline constexpr std::int16_t kStatusNoMouse = 2;        // first switch only
inline constexpr std::int16_t kStatusNoPointerFile = 3;  // first switch only: Cursor.f16

// ---- colours 0 to 15: the standard VGA colours in every mode. In kvText,
// 8 to 15 draw colours 0 to 7 in the bold face.
inline constexpr std::int16_t kBlack = 0;
inline constexpr std::int16_t kBlue = 1;
inline constexpr std::int16_t kGreen = 2;
inline constexpr std::int16_t kCyan = 3;
inline constexpr std::int16_t kRed = 4;
inline constexpr std::int16_t kMagenta = 5;
inline constexpr std::int16_t kBrown = 6;
inline constexpr std::int16_t kLightGrey = 7;
inline constexpr std::int16_t kDarkGrey = 8;
inline constexpr std::int16_t kLightBlue = 9;
inline constexpr std::int16_t kLightGreen = 10;
inline constexpr std::int16_t kLightCyan = 11;
inline constexpr std::int16_t kLightRed = 12;
inline constexpr std::int16_t kLightMagenta = 13;
inline constexpr std::int16_t kYellow = 14;
inline constexpr std::int16_t kWhite = 15;
inline constexpr std::int16_t kBoldOffset = 8;  // kvText: kRed + kBoldOffset is bold red

// ---- kvBox: the style argument, and the value of `extra`
inline constexpr std::int16_t kBoxOutline = 0;
inline constexpr std::int16_t kBoxFilled = 1;
inline constexpr std::int16_t kBoxRaised = 2;
inline constexpr std::int16_t kBoxSunken = 3;
inline constexpr std::int16_t kBoxShadowed = 4;
inline constexpr std::int16_t kBoxFilledOutlined = 5;
inline constexpr std::int16_t kBoxExtra = -1;  // reserved: pass -1

// ---- flags and selectors: a flag counts only when it is exactly 1
inline constexpr std::int16_t kOff = 0;
inline constexpr std::int16_t kOn = 1;
inline constexpr std::int16_t kListBoxWait = 1;    // kvListBox's wait: return with the user's choice
inline constexpr std::int16_t kListBoxNoWait = 0;  // choices come through kvWaitEvent
inline constexpr std::int16_t kNewSlider = 0;      // kvSlider's last argument: make a new slider

// ---- kvWaitEvent: kvResult1 for a slider
inline constexpr std::int16_t kSliderPageBack = 3;
inline constexpr std::int16_t kSliderPageForward = 4;

// ---- kvDrawIcon, kvDrawBitmap, kvBackground: the value returned
inline constexpr std::int16_t kPictureDrawn = 0;
inline constexpr std::int16_t kPictureNoGraphicsScreen = 1;  // text mode, or the driver not on yet
inline constexpr std::int16_t kPictureUnreadable = 2;        // missing, a directory, too large
inline constexpr std::int16_t kPictureNotAPicture = 3;       // broken, truncated, unsupported

// ---- control handles: a create that makes nothing answers 0
inline constexpr std::int16_t kNoControl = 0;

}  // namespace kvis
