// The main dialog's controls: kind, parent, place in pixels at 96 dpi,
// font, colour and tab order, as one table the window is built from.
#pragma once

#include <array>
#include <string_view>

#include "app/toolkit.h"

namespace mc::win32 {

enum class Kind { Panel, Label, Edit, Button, CheckBox };
enum class Font { Form, Label, Code };  // 宋体 14 px; 宋体 14 px black; 仿宋 16 px
enum class Colour { Default, Black, Red, Cream };

struct ControlLayout {
  Control control;
  Kind kind;
  Control parent;  // Panel1 or Panel2; a panel's own parent is the window
  int left, top, width, height;
  Font font;
  Colour colour;
  int tabOrder;
  bool hint;  // "双击复制" or Button1's own hint
};

// Panels first, then each panel's controls in tab order.
inline constexpr std::array<ControlLayout, 13> kControls = {{
    {Control::Panel1, Kind::Panel, Control::Panel1, 0, 0, 515, 140, Font::Form, Colour::Default, 1, false},
    {Control::Panel2, Kind::Panel, Control::Panel2, 1, 143, 514, 140, Font::Form, Colour::Default, 0, false},
    {Control::edit_name, Kind::Edit, Control::Panel1, 48, 76, 212, 22, Font::Form, Colour::Default, 0, false},
    {Control::btn_ok, Kind::Button, Control::Panel1, 286, 70, 70, 29, Font::Form, Colour::Default, 1, false},
    {Control::chk_CM, Kind::CheckBox, Control::Panel1, 401, 75, 79, 17, Font::Form, Colour::Default, 2, false},
    {Control::Label1, Kind::Label, Control::Panel1, 20, 13, 476, 42, Font::Form, Colour::Default, -1, false},
    {Control::Edit1, Kind::Edit, Control::Panel2, 196, 18, 140, 13, Font::Label, Colour::Black, 0, true},
    {Control::edt, Kind::Edit, Control::Panel2, 24, 64, 471, 24, Font::Code, Colour::Cream, 1, true},
    {Control::Button1, Kind::Button, Control::Panel2, 365, 22, 96, 31, Font::Form, Colour::Default, 2, true},
    {Control::Label2, Kind::Label, Control::Panel2, 26, 18, 154, 14, Font::Label, Colour::Black, -1, false},
    {Control::Label4, Kind::Label, Control::Panel2, 26, 39, 84, 14, Font::Label, Colour::Black, -1, true},
    {Control::Label5, Kind::Label, Control::Panel2, 190, 38, 133, 14, Font::Label, Colour::Black, -1, true},
    {Control::Label3, Kind::Label, Control::Panel2, 26, 100, 364, 28, Font::Label, Colour::Red, -1, false},
}};

inline constexpr int kClientWidth = 515, kClientHeight = 283;

}  // namespace mc::win32
