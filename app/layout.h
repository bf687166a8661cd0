// The main dialog's controls: kind, parent, place in pixels at 96 dpi,
// font, colour and tab order, as one table that each toolkit's window is
// built from.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/contacts.h"
#include "app/texts.h"
#include "app/toolkit.h"

namespace mc {

enum class Kind { kPanel, kLabel, kEdit, kButton, kCheckBox };
enum class Font { kForm, kLabel, kCode };  // 宋体 14 px; 宋体 14 px black; 仿宋 16 px
enum class Colour { kDefault, kBlack, kRed, kCream };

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
    {Control::Panel1, Kind::kPanel, Control::Panel1, 0, 0, 515, 140, Font::kForm, Colour::kDefault,
     1, false},
    {Control::Panel2, Kind::kPanel, Control::Panel2, 1, 143, 514, 140, Font::kForm,
     Colour::kDefault, 0, false},
    {Control::edit_name, Kind::kEdit, Control::Panel1, 48, 76, 212, 22, Font::kForm,
     Colour::kDefault, 0, false},
    {Control::btn_ok, Kind::kButton, Control::Panel1, 286, 70, 70, 29, Font::kForm,
     Colour::kDefault, 1, false},
    {Control::chk_CM, Kind::kCheckBox, Control::Panel1, 401, 75, 79, 17, Font::kForm,
     Colour::kDefault, 2, false},
    {Control::Label1, Kind::kLabel, Control::Panel1, 20, 13, 476, 42, Font::kForm, Colour::kDefault,
     -1, false},
    {Control::Edit1, Kind::kEdit, Control::Panel2, 196, 18, 140, 13, Font::kLabel, Colour::kBlack,
     0, true},
    {Control::edt, Kind::kEdit, Control::Panel2, 24, 64, 471, 24, Font::kCode, Colour::kCream, 1,
     true},
    {Control::Button1, Kind::kButton, Control::Panel2, 365, 22, 96, 31, Font::kForm,
     Colour::kDefault, 2, true},
    {Control::Label2, Kind::kLabel, Control::Panel2, 26, 18, 154, 14, Font::kLabel, Colour::kBlack,
     -1, false},
    {Control::Label4, Kind::kLabel, Control::Panel2, 26, 39, 84, 14, Font::kLabel, Colour::kBlack,
     -1, true},
    {Control::Label5, Kind::kLabel, Control::Panel2, 190, 38, 133, 14, Font::kLabel, Colour::kBlack,
     -1, true},
    {Control::Label3, Kind::kLabel, Control::Panel2, 26, 100, 364, 28, Font::kLabel, Colour::kRed,
     -1, false},
}};

inline constexpr int kDialogClientWidth = 515, kDialogClientHeight = 283;

constexpr const ControlLayout& LayoutOf(Control control) {
  for (const ControlLayout& layout : kControls) {
    if (layout.control == control) return layout;
  }
  return kControls[0];
}

// Auto-size: the client area takes the extent of the panels showing, moved
// up together by `shift` so that the top one meets the top edge.
struct PanelArrangement {
  int shift = 0;
  int clientWidth = 0, clientHeight = 0;
};
constexpr PanelArrangement ArrangePanels(bool panel1Showing, bool panel2Showing) {
  PanelArrangement arrangement;
  int top = kDialogClientHeight, right = 0, bottom = 0;
  bool any = false;
  for (const Control panel : {Control::Panel1, Control::Panel2}) {
    if (!(panel == Control::Panel1 ? panel1Showing : panel2Showing)) continue;
    const ControlLayout& layout = LayoutOf(panel);
    top = layout.top < top ? layout.top : top;
    right = layout.left + layout.width > right ? layout.left + layout.width : right;
    bottom = layout.top + layout.height > bottom ? layout.top + layout.height : bottom;
    any = true;
  }
  if (any) arrangement = {top, right, bottom - top};
  return arrangement;
}

// The designer name of a control, which the windows give it too.
constexpr std::string_view ControlName(Control control) {
  switch (control) {
    case Control::Panel1: return "Panel1";
    case Control::Label1: return "Label1";
    case Control::edit_name: return "edit_name";
    case Control::btn_ok: return "btn_ok";
    case Control::chk_CM: return "chk_CM";
    case Control::Panel2: return "Panel2";
    case Control::Label2: return "Label2";
    case Control::Edit1: return "Edit1";
    case Control::Label4: return "Label4";
    case Control::Label5: return "Label5";
    case Control::edt: return "edt";
    case Control::Button1: return "Button1";
    case Control::Label3: return "Label3";
  }
  return {};
}

// The caption or text a control has when the window is made (UTF-8).
inline std::string CaptionOf(Control control) {
  switch (control) {
    case Control::Label1: return std::string(texts::kLabel1);
    case Control::btn_ok: return std::string(texts::kBtnOk);
    case Control::chk_CM: return std::string(texts::kChkCM);
    case Control::Label2: return std::string(texts::kLabel2);
    case Control::Edit1: return std::string(ContactEmailAddress);
    case Control::Label4: return texts::Label4Caption();
    case Control::Label5: return texts::Label5Caption();
    case Control::Button1: return std::string(texts::kButton1);
    case Control::Label3: return std::string(texts::kLabel3);
    default: return {};
  }
}

// The hint a control shows, or empty for none.
inline std::string_view HintOf(const ControlLayout& layout) {
  if (!layout.hint) return {};
  return layout.control == Control::Button1 ? texts::kButton1Hint : texts::kCopyHint;
}

}  // namespace mc
