// demo_shell: how every program starts.
//
// shellStartup trims the program's memory, takes over the text cursor, makes
// sure the K_VIS driver is resident, switches it on in standard VGA and
// paints the screen; on a failure it reports on the text screen and ends the
// program with exit code 0. chooseVideoMode then lets the user pick the video
// mode that the demo runs in, and clears the screen in it. The demo gets
// the driver in the chosen mode, the screen in colour 0, the pointer hidden,
// and screenWidth and screenHeight.
#pragma once

#include <cstdint>

#include "shell/console.h"
#include "shell/shell_shared.h"

namespace shell {

extern std::int16_t screenWidth;
extern std::int16_t screenHeight;
extern std::int16_t modeCode;

// The memory reserves, in paragraphs, of the five programs.
inline constexpr std::uint16_t kReserveFilepick = SHELL_RESERVE_FILEPICK;
inline constexpr std::uint16_t kReserveIconshow = SHELL_RESERVE_ICONSHOW;
inline constexpr std::uint16_t kReserveBmpshow = SHELL_RESERVE_BMPSHOW;
inline constexpr std::uint16_t kReserveTextdemo = SHELL_RESERVE_TEXTDEMO;
inline constexpr std::uint16_t kReserveDrawdemo = SHELL_RESERVE_DRAWDEMO;

// 1 when a handler is installed on interrupt 0x64 (its vector is not
// 0000:0000), else 0.
std::int16_t driverInstalled();
void shellStartup(std::uint16_t reserve);
void chooseVideoMode();

// The chooser's list text: ten mode texts of 23 characters, each followed by a comma.
const char* videoModeListText();

}  // namespace shell
