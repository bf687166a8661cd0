// The dialog's fonts on Linux: the face the window names (宋体, 仿宋,
// Tahoma) where it is installed, else the font fontconfig picks for
// Chinese text, at the pixel size the window names.
#pragma once

#include <QFont>
#include <initializer_list>
#include <string_view>

namespace mc::qt {

// `face` and its other names (e.g. "宋体" and "SimSun"), tried in turn;
// `chinese`: the fallback must hold simplified Chinese.
QFont ChooseFont(std::initializer_list<std::string_view> faces, int pixelSize, bool chinese);

// 宋体 14 px: the form's and the labels' font.
QFont FormFont();
// 仿宋 16 px: edt's.
QFont CodeFont();
// Tahoma 11 px: the QR code window's.
QFont QRCodeWindowFont();

}  // namespace mc::qt
