/*
 * Converts colour names and HTML colour attributes to TColor values, resolves those to display
 * colours, and picks a text colour that stays readable on a given background. A TColor holds red
 * in its low byte. System colours are marked by a 0xFF high byte and are resolved only in
 * ColorToRGB. ReadableOn compares colours by relative luminance and falls back in stages until the
 * contrast is enough.
 */
#include "htmllist/htmlcolors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include <QColor>

#include "base/hexdigit.h"
#include "gdi/syscolors.h"

namespace kolvarin {

namespace {

using NamedColor = std::pair<std::string_view, TColor>;

// Values are in blue-green-red order, so clred is 0x0000FF with red in the low byte.
constexpr NamedColor PlainColors[] = {
    {"clred", 0x0000FF},  {"clblack", 0x000000},  {"clblue", 0xFF0000},    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00}, {"clyellow", 0x00FFFF}, {"clfuchsia", 0xFF00FF}, {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00}, {"clsilver", 0xC0C0C0}, {"clgray", 0x808080},    {"clolive", 0x008080},
    {"clnavy", 0x800000}, {"clpurple", 0x800080}, {"clteal", 0x808000},    {"clmaroon", 0x000080},
};

// A 0xFF high byte marks a system colour, and the low byte is the index passed to GetSysColor.
constexpr NamedColor SystemColors[] = {
    {"clbackground", 0xFF000001},
    {"clactivecaption", 0xFF000002},
    {"clinactivecaption", 0xFF000003},
    {"clmenu", 0xFF000004},
    {"clwindow", 0xFF000005},
    {"clwindowframe", 0xFF000006},
    {"clmenutext", 0xFF000007},
    {"clwindowtext", 0xFF000008},
    {"clcaptiontext", 0xFF000009},
    {"clactiveborder", 0xFF00000A},
    {"clinactiveborder", 0xFF00000B},
    {"clappworkspace", 0xFF00000C},
    {"clhighlight", 0xFF00000D},
    {"clhighlighttext", 0xFF00000E},
    {"clbtnface", 0xFF00000F},
    {"clbtnshadow", 0xFF000010},
    {"clgraytext", 0xFF000011},
    {"clbtntext", 0xFF000012},
    {"clinactivecaptiontext", 0xFF000013},
    {"clbtnhighlight", 0xFF000014},
    {"cl3ddkshadow", 0xFF000015},
    {"cl3dlight", 0xFF000016},
    {"clinfotext", 0xFF000017},
    {"clinfobk", 0xFF000018},
};

// Needs an exact match on an already lowercased name, and returns 0 on a miss.
TColor lookUp(std::span<const NamedColor> table, std::string_view name)
{
    for (const auto& [text, value] : table)
        if (text == name)
            return value;
    return 0;
}

} // namespace

gdi::Color ColorToRGB(TColor color)
{
    // clNone resolves to 0. A flagged value such as 0xFF00000F asks the system for colour index
    // 15.
    if (color == clNone)
        return 0;
    if ((color & 0xFF000000) == 0xFF000000)
        return gdi::GetSysColor(int(color & 0xFF));
    return gdi::ColorRGB(color);
}

TColor ColorFromName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    // A result of 0 counts as a miss, so clblack also falls through to the system table. It
    // returns 0 there too, which gives the same black, and unknown names also come out as 0.
    const TColor plain = lookUp(PlainColors, lower);
    return plain != 0 ? plain : lookUp(SystemColors, lower);
}

TColor ColorFromAttribute(std::string_view value)
{
    if (value.empty())
        return clNone;
    if (value[0] != '#')
        return ColorFromName(value);
    // A value starting with # needs at least seven characters, and anything after the seventh is
    // ignored. Short values and bad hex digits give black. For example, "#FF8000" yields the
    // channels FF, 80 and 00, which become 0x0080FF.
    if (value.size() < 7)
        return clBlack;
    TColor channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigitValue(value[1 + 2 * i]);
        const int low = HexDigitValue(value[2 + 2 * i]);
        if (high < 0 || low < 0)
            return clBlack;
        channels[i] = TColor(high * 16 + low);
    }
    return channels[0] | channels[1] << 8 | channels[2] << 16;
}

namespace {

// Relative luminance of a colour (sRGB), 0 black to 1 white.
double Luminance(gdi::Color c)
{
    // Converts each 0 to 255 channel to linear light: below 0.04045 it is a straight division,
    // above it a power curve.
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(gdi::GetRValue(c)) + 0.7152 * linear(gdi::GetGValue(c)) + 0.0722 * linear(gdi::GetBValue(c));
}

// Gives the same ratio in either order: 1 for equal luminance, up to 21 for black against white.
double Contrast(gdi::Color a, gdi::Color b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Returns the text colour when its contrast reaches 3. Otherwise it mirrors the HSL lightness,
// keeping hue and saturation, so a lightness of 40 becomes 215. If that is still too weak, it
// returns white on backgrounds whose luminance is below 0.18 and black on any other.
gdi::Color ReadableOn(gdi::Color text, gdi::Color background)
{
    constexpr double kEnough = 3.0;
    if (Contrast(text, background) >= kEnough)
        return gdi::ColorRGB(text);
    QColor mirrored = QColor::fromRgb(gdi::GetRValue(text), gdi::GetGValue(text), gdi::GetBValue(text)).toHsl();
    mirrored.setHsl(mirrored.hslHue(), mirrored.hslSaturation(), 255 - mirrored.lightness());
    const gdi::Color flipped =
        gdi::RGB(static_cast<std::uint8_t>(mirrored.red()), static_cast<std::uint8_t>(mirrored.green()),
                 static_cast<std::uint8_t>(mirrored.blue()));
    if (Contrast(flipped, background) >= kEnough)
        return flipped;
    return Luminance(background) < 0.18 ? gdi::RGB(255, 255, 255) : gdi::RGB(0, 0, 0);
}

} // namespace kolvarin
