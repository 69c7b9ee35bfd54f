// Dialog templates: the controls of a dialog as data, read both by the dialog model (ui/dialog.h)
// and by the renderer that draws it.
//
// A template lists every control once: its id, kind, captions in both languages, initial style
// and where it sits. Positions are cells of a grid: each group box holds a grid of its own, and
// controls whose `cell.parent` is 0 sit in the dialog's top-level grid. To move a control, change
// its cell; nothing else refers to positions.
#pragma once

#include <cstdint>
#include <span>

namespace velmora::ui {

enum class ControlKind : uint8_t {
  Static,     // a label or a text the program writes
  Edit,       // a text box (see the Edit* styles)
  CheckBox,   // toggles itself when clicked
  Radio,      // checks itself and unchecks the other radios of its run when clicked
  PushCheck,  // a push button with a checked state that only the program changes
  DropDown,   // a drop-down list of items with one selection
  Button,     // a push button
  Group,      // a titled frame holding a grid of its own
  Spin,       // up/down arrows stepping the number in its buddy edit within a range
  Picture,    // a picture named by its image
  Progress,   // a bar showing a value 0..100 (the program sets it)
};

// Initial style bits of a control.
enum Style : uint32_t {
  kStyleNone = 0,
  kHidden = 1u << 0,         // not shown (the program may show it later)
  kDisabled = 1u << 1,       // shown greyed out
  kPassword = 1u << 2,       // edit: characters are masked
  kReadOnly = 1u << 3,       // edit: the operator cannot type
  kMultiLine = 1u << 4,      // edit: several lines
  kCentred = 1u << 5,        // edit or static: text centred
  kDefaultButton = 1u << 6,  // button: pressed by Enter
};

// Where a control sits: row and column of the grid of its parent group (0 = the dialog itself).
struct Cell {
  int parent = 0;
  int row = 0;
  int column = 0;
  int rowSpan = 1;
  int columnSpan = 1;
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  const char* chinese = "";       // caption shown when the interface is Chinese (UTF-8)
  const char* english = nullptr;  // caption otherwise; nullptr = the same as `chinese`
  uint32_t style = kStyleNone;
  Cell cell;
  const char* image = nullptr;           // Button/PushCheck/Picture: image name (resources/images)
  const char* accessibleName = nullptr;  // for a control without a caption (image buttons, edits)
  int buddy = 0;                         // Spin: the edit whose number it steps
  int widthChars = 0;                    // Edit/DropDown: minimum width in characters (0 = natural)

  // Builders, so that a template reads as one line per control:
  //   Control(1238, ControlKind::CheckBox, "份数:", "Copys").In(1231).At(0, 0)
  constexpr ControlTemplate At(int row, int column, int rowSpan = 1, int columnSpan = 1) const {
    ControlTemplate c = *this;
    c.cell.row = row;
    c.cell.column = column;
    c.cell.rowSpan = rowSpan;
    c.cell.columnSpan = columnSpan;
    return c;
  }
  constexpr ControlTemplate In(int group) const {
    ControlTemplate c = *this;
    c.cell.parent = group;
    return c;
  }
  constexpr ControlTemplate Styled(uint32_t bits) const {
    ControlTemplate c = *this;
    c.style |= bits;
    return c;
  }
  constexpr ControlTemplate WithImage(const char* name) const {
    ControlTemplate c = *this;
    c.image = name;
    return c;
  }
  constexpr ControlTemplate Named(const char* name) const {
    ControlTemplate c = *this;
    c.accessibleName = name;
    return c;
  }
  constexpr ControlTemplate Buddy(int edit) const {
    ControlTemplate c = *this;
    c.buddy = edit;
    return c;
  }
  constexpr ControlTemplate Width(int chars) const {
    ControlTemplate c = *this;
    c.widthChars = chars;
    return c;
  }
};

constexpr ControlTemplate Control(int id, ControlKind kind, const char* chinese = "",
                                  const char* english = nullptr) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.chinese = chinese;
  c.english = english;
  return c;
}

// A dialog: DialogTemplate{129, "Velmora Tool", nullptr, kMainControls}.
struct DialogTemplate {
  int id = 0;
  const char* titleChinese = "";
  const char* titleEnglish = nullptr;  // nullptr = the same as `titleChinese`
  std::span<const ControlTemplate> controls;
};

// The caption of `control` in the chosen language. Any thread.
inline const char* CaptionOf(const ControlTemplate& control, bool chinese) {
  return chinese || control.english == nullptr ? control.chinese : control.english;
}

inline const char* TitleOf(const DialogTemplate& dialog, bool chinese) {
  return chinese || dialog.titleEnglish == nullptr ? dialog.titleChinese : dialog.titleEnglish;
}

}  // namespace velmora::ui
