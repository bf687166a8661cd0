// A dialog toolkit that holds the controls' state in memory, answers the
// confirmation as told, and records every box and clipboard write in order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/toolkit.h"

namespace mc::test_support {

// Setters change the fields that getters and tests read, while boxes and clipboard writes go to
// one shared event list, so their relative order can be checked. Nothing here blocks or waits for
// a user.
class RecordingToolkit final : public DialogToolkit {
 public:
  bool answerYes = true;
  std::map<Control, std::string> texts;
  // Only Panel1 starts out visible; Show and Hide then add to and take from this set.
  std::set<Control> visible = {Control::Panel1};
  std::set<Control> checked;
  Control focus = Control::edit_name;
  Control selected = Control::Panel1;  // none yet
  std::string clipboard;
  bool clipboardWorks = true;  // false: as if another program held the clipboard
  int hintHidePause = 0;
  int qrCodeWindows = 0;
  std::vector<std::string>
      events;  // "confirm:..", "refusal:..", "info:..", "clipboard:..", "clipboard failed:.."
  int nameReads = 0;

  std::string GetText(Control control) override {
    // Counts reads of the name field alone, so a test can tell how often the dialog fetched it.
    if (control == Control::edit_name) ++nameReads;
    // A control whose text was never set reads as empty.
    return texts[control];
  }
  void SetText(Control control, std::string_view text) override {
    texts[control] = std::string(text);
  }
  void Show(Control control) override { visible.insert(control); }
  void Hide(Control control) override { visible.erase(control); }
  void SetFocus(Control control) override { focus = control; }
  void SelectAll(Control control) override { selected = control; }
  bool IsChecked(Control control) override { return checked.count(control) != 0; }
  bool ConfirmYesNo(std::string_view caption, std::string_view text) override {
    // Recorded whatever the answer, so a declined confirmation still leaves its event.
    events.push_back("confirm:" + std::string(caption) + ":" + std::string(text));
    return answerYes;
  }
  void ShowRefusal(std::string_view caption, std::string_view text) override {
    events.push_back("refusal:" + std::string(caption) + ":" + std::string(text));
  }
  void ShowInformation(std::string_view text) override {
    events.push_back("info:" + std::string(text));
  }
  bool SetClipboardText(std::string_view text) override {
    // A failed write keeps the previous clipboard text and is logged under its own prefix, so it
    // cannot be mistaken for a success.
    if (!clipboardWorks) {
      events.push_back("clipboard failed:" + std::string(text));
      return false;
    }
    clipboard = std::string(text);
    events.push_back("clipboard:" + clipboard);
    return true;
  }
  void SetHintHidePause(int milliseconds) override { hintHidePause = milliseconds; }
  void ShowQRCodeWindow() override { ++qrCodeWindows; }
};

}  // namespace mc::test_support
