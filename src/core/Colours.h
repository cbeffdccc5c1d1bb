#pragma once

#include <cstdint>

namespace qv::Colour {

// Colours as the windows take them: 0x00BBGGRR, or 0x800000nn for a system
// colour that the window resolves from the desktop palette.
constexpr std::uint32_t WindowBackground = 0x80000005;
constexpr std::uint32_t WindowText = 0x80000008;
constexpr std::uint32_t Highlight = 0x8000000D;
constexpr std::uint32_t HighlightText = 0x8000000E;
constexpr std::uint32_t ButtonFace = 0x8000000F;
constexpr std::uint32_t ButtonShadow = 0x80000010;
constexpr std::uint32_t GreyText = 0x80000011;
constexpr std::uint32_t ButtonText = 0x80000012;

constexpr std::uint32_t Red = 0x000000FF;
constexpr std::uint32_t Green = 0x0000C000;
constexpr std::uint32_t LightRed = 0x008080FF;
constexpr std::uint32_t Magenta = 0x00FF00FF;
constexpr std::uint32_t LightYellow = 0x0080FFFF;
constexpr std::uint32_t LightCyan = 0x00FFFF80;
constexpr std::uint32_t PaleYellow = 0x00C0FFFF;

} // namespace qv::Colour
