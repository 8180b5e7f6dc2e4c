/*
 * Checks the dialog templates as plain data, with no window or widget created. Controls are found
 * by id through FindControl, or by text through Find for the labels that have no id, and their
 * positions become rectangles that Inside and Overlap compare. The order of the controls array
 * matters as much as the coordinates: Tab order, radio groups and several index checks all rest on
 * it. The main dialog is tested first on its own, then in the form extended with the strip and two
 * more buttons, and the About box last. The tests share no mutable state, so they can run in any
 * order.
 */
#include "res/dialog_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

namespace {

using style::HasStyle;

struct Rect {
  // The right and bottom edges are exclusive, one past the last unit covered: x 10 with width 20
  // gives left 10 and right 30.
  int left, top, right, bottom;
};

Rect RectOf(const ControlTemplate& control) {
  return {control.x, control.y, control.x + control.width, control.y + control.height};
}

bool Inside(const Rect& inner, const Rect& outer) {
  // Shared edges count as inside, so in a window 230 wide a control at x 0 may be 230 wide but not
  // 231.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const Rect& a, const Rect& b) {
  // The comparisons are strict, so controls that merely touch do not overlap: one that ends at 30
  // and one that starts at 30 pass, while a start at 29 fails if they also share some height.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsGroupBox(const ControlTemplate& control) {
  // The class is tested along with the type because the style field is read differently for each
  // class: StaticType reads the same field for statics.
  return control.controlClass == ControlClass::Button &&
         style::ButtonType(control.style) == style::kGroupBox;
}

bool IsPushButton(const ControlTemplate& control) {
  const uint32_t type = style::ButtonType(control.style);
  // Both the plain and the default kind count, so that a test can pick out every push button first
  // and then check which kind it is. Group boxes and radio buttons share the Button class and are
  // left out here.
  return control.controlClass == ControlClass::Button &&
         (type == style::kPushButton || type == style::kDefPushButton);
}

// A control named by its id, or by its text when nothing addresses it.
struct ControlName {
  // Any value but kNoControlId decides the lookup alone, and text is then ignored; the tables
  // below leave it empty with {}.
  int id;
  std::string_view text;
};

const ControlTemplate* Find(const DialogTemplate& dialog, ControlName name) {
  if (name.id != kNoControlId) return FindControl(dialog, name.id);
  for (const ControlTemplate& control : dialog.controls) {
    // Only controls without an id are matched by text, so a label can't be confused with an
    // addressed control that shows the same words. If two labels share a text, the first in the
    // template is returned.
    if (control.id == kNoControlId && name.text == control.text) return &control;
  }
  return nullptr;
}

size_t IndexOf(const DialogTemplate& dialog, int id) {
  // The pointer that FindControl returns points into dialog.controls, so subtracting the start of
  // the array gives the index. The id must exist in the dialog: a null result would make the
  // subtraction meaningless.
  return static_cast<size_t>(FindControl(dialog, id) - dialog.controls.data());
}

TEST(MainDialogTemplate, IsTheCentredModalWindowCaptionedTrimmox) {
  EXPECT_EQ(kMainDialog.id, IDD_MAIN);
  EXPECT_STREQ(kMainDialog.caption, "Trimmox");
  EXPECT_EQ(kMainDialog.width, 230);
  EXPECT_EQ(kMainDialog.height, 197);
  EXPECT_STREQ(kMainDialog.fontName, "MS Sans Serif");
  EXPECT_EQ(kMainDialog.pointSize, 8);
  EXPECT_TRUE(HasStyle(kMainDialog.style, style::kDialogCenter));
  EXPECT_TRUE(HasStyle(kMainDialog.style, style::kMinimizeBox | style::kMaximizeBox));
}

// Each id that the dialog logic addresses names one control, of the class it expects, with the
// text the window shows at first sight.
TEST(MainDialogTemplate, EveryAddressedControlHasItsClassAndFirstText) {
  struct Row {
    int id;
    ControlClass controlClass;
    std::string_view text;
  };
  // This list has to be complete: a control added to the template with an id of its own needs a
  // row here, or the count check below fails.
  constexpr Row kRows[] = {
      {IDC_INPUT_PATH, ControlClass::Edit, ""},
      {IDC_INPUT_FILE, ControlClass::Button, "Input File"},
      {IDC_OUTPUT_PATH, ControlClass::Edit, ""},
      {IDC_OUTPUT_FILE, ControlClass::Button, "Output File"},
      {IDC_MPEG_VERSION, ControlClass::Static, ""},
      {IDC_LAYER, ControlClass::Static, ""},
      {IDC_DURATION_HMS, ControlClass::Static, ""},
      {IDC_DURATION_SEC, ControlClass::Static, ""},
      {IDC_FRAMES, ControlClass::Static, ""},
      {IDC_BAD_FRAMES, ControlClass::Static, ""},
      {IDC_BITRATE, ControlClass::Static, ""},
      {IDC_SAMPLERATE, ControlClass::Static, ""},
      {IDC_ID3V1, ControlClass::Static, ""},
      {IDC_ID3V2, ControlClass::Static, ""},
      {IDC_WAVE, ControlClass::Static, ""},
      {IDC_VBR_TAG, ControlClass::Static, ""},
      {IDC_BY_FRAME, ControlClass::Button, "Frame"},
      {IDC_BY_TIME, ControlClass::Button, "Time"},
      {IDC_BEGIN, ControlClass::Edit, ""},
      {IDC_END, ControlClass::Edit, ""},
      {IDC_GO, ControlClass::Button, "Go !"},
      {IDC_EXIT, ControlClass::Button, "Exit"},
      {IDC_ABOUT, ControlClass::Button, "About"},
      {IDC_PERCENT, ControlClass::Static, ""},
      {IDC_PROGRESS, ControlClass::Progress, "Progress1"},
  };
  std::set<int> ids;
  for (const ControlTemplate& control : kMainDialog.controls) {
    // Controls without an id all carry the same kNoControlId, which would otherwise be reported as
    // a duplicate.
    if (control.id == kNoControlId) continue;
    EXPECT_TRUE(ids.insert(control.id).second) << "id " << control.id << " twice";
  }
  // With the ids unique and each row found below, equal counts mean that template and table name
  // the same controls: the 25 rows leave no room for a 26th id.
  EXPECT_EQ(ids.size(), std::size(kRows));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.id);
    const ControlTemplate* control = FindControl(kMainDialog, row.id);
    // Stops the test here, since the next checks dereference the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->controlClass, row.controlClass);
    EXPECT_EQ(std::string_view(control->text), row.text);
  }
  // The value that marks a control without an id must not work as an id itself, although many
  // controls carry it; Find therefore searches those by text.
  EXPECT_EQ(FindControl(kMainDialog, kNoControlId), nullptr);
}

TEST(MainDialogTemplate, TabWalksThePathsTheRangeAndTheButtonsInOrder) {
  std::vector<int> tabStops;
  for (const ControlTemplate& control : kMainDialog.controls) {
    if (!HasStyle(control.style, style::kTabStop)) continue;
    // Tab follows the order of the controls in the template, so collecting the stops in array
    // order gives the order the user walks. Moving an entry in the template changes it.
    tabStops.push_back(control.id);
    EXPECT_TRUE(HasStyle(control.style, style::kVisible)) << control.id;
    EXPECT_FALSE(HasStyle(control.style, style::kDisabled)) << control.id;
  }
  // Comparing whole vectors catches a stop that is missing, extra or out of place, and one on a
  // control without an id too.
  EXPECT_EQ(tabStops, (std::vector<int>{IDC_INPUT_PATH, IDC_INPUT_FILE, IDC_OUTPUT_PATH,
                                        IDC_OUTPUT_FILE, IDC_BEGIN, IDC_END, IDC_GO, IDC_EXIT,
                                        IDC_ABOUT}));
}

// The two radio buttons make one group of the dialog manager, and only they are its radio
// buttons, so checking one unchecks the other and nothing else; the first begins the group, so
// that the arrow keys move between the two and never onto the static before them.
TEST(MainDialogTemplate, TheRadioButtonsFormOneGroupWithoutTabStops) {
  const auto controls = kMainDialog.controls;
  const size_t byFrame = IndexOf(kMainDialog, IDC_BY_FRAME);
  const size_t byTime = IndexOf(kMainDialog, IDC_BY_TIME);
  // These three checks come first because the code below relies on them: the two buttons are
  // neighbours, something stands before them, and the index byTime + 1 is within the array.
  ASSERT_EQ(byTime, byFrame + 1);
  ASSERT_GT(byFrame, 0u);
  ASSERT_LT(byTime + 1, controls.size());

  std::vector<size_t> radios;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].controlClass == ControlClass::Button &&
        style::ButtonType(controls[i].style) == style::kAutoRadioButton) {
      radios.push_back(i);
      EXPECT_FALSE(HasStyle(controls[i].style, style::kTabStop)) << i;
    }
  }
  EXPECT_EQ(radios, (std::vector<size_t>{byFrame, byTime}));
  EXPECT_TRUE(HasStyle(controls[byFrame].style, style::kGroup));
  EXPECT_FALSE(HasStyle(controls[byTime].style, style::kGroup));
  // A group runs until the next control with kGroup, so the control after the second button must
  // begin a new one, or it would belong to the radio group.
  EXPECT_TRUE(HasStyle(controls[byTime + 1].style, style::kGroup));
  // GroupStart goes back to the control that opened the group. Were the buttons at 20 and 21, both
  // would give 20, and the control at 22 would give 22, itself.
  EXPECT_EQ(GroupStart(controls, byFrame), byFrame);
  EXPECT_EQ(GroupStart(controls, byTime), byFrame);
  EXPECT_EQ(GroupStart(controls, byTime + 1), byTime + 1);
}

TEST(MainDialogTemplate, EveryControlIsVisibleAndEnabled) {
  for (const ControlTemplate& control : kMainDialog.controls) {
    EXPECT_TRUE(HasStyle(control.style, style::kChild | style::kVisible)) << control.text;
    EXPECT_FALSE(HasStyle(control.style, style::kDisabled)) << control.text;
  }
  // The VBR header's value came last, after the label that once stood alone.
  EXPECT_EQ(kMainDialog.controls.back().id, IDC_VBR_TAG);
}

TEST(MainDialogTemplate, NoPushButtonIsTheDefault) {
  int pushButtons = 0;
  for (const ControlTemplate& control : kMainDialog.controls) {
    if (!IsPushButton(control)) continue;
    ++pushButtons;
    EXPECT_EQ(style::ButtonType(control.style), style::kPushButton) << control.text;
  }
  // The five are Input File, Output File, Go !, Exit and About. The count also keeps the loop from
  // passing because it met no push button at all.
  EXPECT_EQ(pushButtons, 5);
}

// The group boxes hold the controls that belong to them and no other; the buttons, the
// percentage and the progress bar stand outside every box; no two controls other than a box and
// its contents overlap, and everything lies within the window.
TEST(MainDialogTemplate, EachGroupBoxHoldsItsControls) {
  struct Box {
    std::string_view text;
    // The labels and values expected inside the box. A control listed in no box is expected to
    // stand outside all of them, so a new label inside a box needs an entry here.
    std::vector<ControlName> members;
  };
  const Box kBoxes[] = {
      {"Mp3 Files",
       {{IDC_INPUT_PATH, {}}, {IDC_INPUT_FILE, {}}, {IDC_OUTPUT_PATH, {}}, {IDC_OUTPUT_FILE, {}}}},
      {"Mp3 Info",
       {{kNoControlId, "Mpeg"}, {IDC_MPEG_VERSION, {}}, {kNoControlId, "Layer"}, {IDC_LAYER, {}},
        {kNoControlId, "Duration"}, {IDC_DURATION_HMS, {}}, {IDC_DURATION_SEC, {}},
        {kNoControlId, "Frames"}, {IDC_FRAMES, {}}, {kNoControlId, "Bad frames"},
        {IDC_BAD_FRAMES, {}}, {kNoControlId, "Kbit"}, {IDC_BITRATE, {}},
        {kNoControlId, "Hertz"}, {IDC_SAMPLERATE, {}}}},
      {"Adds",
       {{kNoControlId, "ID3 Tag"}, {IDC_ID3V1, {}}, {kNoControlId, "ID3v2"}, {IDC_ID3V2, {}},
        {kNoControlId, "Wave embedded"}, {IDC_WAVE, {}}, {kNoControlId, "VBR Tag"},
        {IDC_VBR_TAG, {}}}},
      {"Cut",
       {{IDC_BY_FRAME, {}}, {IDC_BY_TIME, {}}, {kNoControlId, "Begin"}, {IDC_BEGIN, {}},
        {kNoControlId, "End"}, {IDC_END, {}}}},
  };

  const Rect window{0, 0, kMainDialog.width, kMainDialog.height};
  std::vector<const ControlTemplate*> boxes;
  for (const ControlTemplate& control : kMainDialog.controls) {
    EXPECT_TRUE(Inside(RectOf(control), window)) << control.text;
    if (IsGroupBox(control)) boxes.push_back(&control);
  }
  // Only the number is compared here; the titles are checked below, when the text of the box
  // around each control is compared with the table.
  ASSERT_EQ(boxes.size(), std::size(kBoxes));

  for (const ControlTemplate& control : kMainDialog.controls) {
    if (IsGroupBox(control)) continue;
    std::string_view expected;
    for (const Box& box : kBoxes) {
      for (const ControlName& name : box.members) {
        // Compares addresses, so the match is with this very control and not with another that has
        // the same text.
        if (Find(kMainDialog, name) == &control) expected = box.text;
      }
    }
    // Collects every box around the control instead of stopping at the first, so that lying in two
    // boxes fails as well as lying in none.
    std::vector<std::string_view> holders;
    for (const ControlTemplate* box : boxes) {
      if (Inside(RectOf(control), RectOf(*box))) holders.push_back(box->text);
    }
    SCOPED_TRACE(testing::Message() << "control " << control.id << " \"" << control.text << "\"");
    if (expected.empty()) {
      EXPECT_TRUE(holders.empty());
    } else {
      EXPECT_EQ(holders, std::vector<std::string_view>{expected});
    }
    for (const ControlTemplate& other : kMainDialog.controls) {
      // Group boxes are skipped because they overlap their own contents by design; the loop after
      // this one compares them with each other. Each pair is met in both orders, so one overlap is
      // reported twice.
      if (&other == &control || IsGroupBox(other)) continue;
      EXPECT_FALSE(Overlap(RectOf(control), RectOf(other))) << "overlaps \"" << other.text << "\"";
    }
  }
  for (const ControlTemplate* box : boxes) {
    for (const ControlTemplate* other : boxes) {
      if (box == other) continue;
      EXPECT_FALSE(Overlap(RectOf(*box), RectOf(*other))) << box->text;
    }
  }
}

// Each label stands on the line of the value it names, to its left.
TEST(MainDialogTemplate, EachLabelStandsLeftOfItsValue) {
  struct Pair {
    std::string_view label;
    int value;
  };
  constexpr Pair kPairs[] = {
      {"Mpeg", IDC_MPEG_VERSION}, {"Layer", IDC_LAYER},        {"Duration", IDC_DURATION_HMS},
      {"Frames", IDC_FRAMES},     {"Bad frames", IDC_BAD_FRAMES}, {"Kbit", IDC_BITRATE},
      {"Hertz", IDC_SAMPLERATE},  {"ID3 Tag", IDC_ID3V1},      {"ID3v2", IDC_ID3V2},
      {"Wave embedded", IDC_WAVE}, {"VBR Tag", IDC_VBR_TAG},   {"Begin", IDC_BEGIN},
      {"End", IDC_END},
  };
  for (const Pair& pair : kPairs) {
    SCOPED_TRACE(pair.label);
    const ControlTemplate* label = Find(kMainDialog, {kNoControlId, pair.label});
    const ControlTemplate* value = FindControl(kMainDialog, pair.value);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(value, nullptr);
    const Rect l = RectOf(*label);
    const Rect v = RectOf(*value);
    // Touching is allowed: a label that ends at 40 may have its value start at 40.
    EXPECT_LE(l.right, v.left);
    // Sharing some height is enough; the tops need not be equal. A label from 10 to 18 is on the
    // line of a value from 9 to 20, but not of one from 18 to 28.
    EXPECT_TRUE(l.top < v.bottom && v.top < l.bottom) << "not on one line";
  }
  // The seconds follow the hours, minutes and seconds on the same line.
  EXPECT_LE(RectOf(*FindControl(kMainDialog, IDC_DURATION_HMS)).right,
            FindControl(kMainDialog, IDC_DURATION_SEC)->x);
}

TEST(MainDialogTemplate, ThePercentageStandsOverTheProgressBarAcrossTheWindow) {
  const Rect percent = RectOf(*FindControl(kMainDialog, IDC_PERCENT));
  const Rect bar = RectOf(*FindControl(kMainDialog, IDC_PROGRESS));
  EXPECT_EQ(style::StaticType(FindControl(kMainDialog, IDC_PERCENT)->style),
            style::kStaticCenter);
  EXPECT_LE(percent.bottom, bar.top);
  // In whole numbers, a window 230 wide asks for a bar of at least 207.
  EXPECT_GE(bar.right - bar.left, kMainDialog.width * 9 / 10);
  // Compares the middles of the two, with a tolerance of one unit. Dividing by 2.0 keeps the
  // halves: edges at 5 and 224 have their middle at 114.5.
  EXPECT_NEAR((percent.left + percent.right) / 2.0, (bar.left + bar.right) / 2.0, 1.0);
}

// The main window as the window layers make it: the template's controls as they are, then the
// overview strip under all of them, across the window, the tab stop after About, and under the
// strip the Play and Split buttons, side by side, last in Tab order.
TEST(MainDialogTemplate, TheStripPlayAndSplitComeUnderAndAfterTheControls) {
  const std::span<const ControlTemplate> controls = kMainDialogWithStrip.controls;
  // The three extra controls are the strip, Play and Split. This must stop the test on failure,
  // because std::equal below reads as many controls from the second range as the first has, and
  // the indexes after it count on the extra entries.
  ASSERT_EQ(controls.size(), kMainDialog.controls.size() + 3);
  EXPECT_TRUE(std::equal(kMainDialog.controls.begin(), kMainDialog.controls.end(), controls.begin(),
                         [](const ControlTemplate& a, const ControlTemplate& b) {
                           return a.id == b.id && a.x == b.x && a.y == b.y && a.style == b.style;
                         }));
  // The added controls follow the base ones directly, so the size of the base template is the
  // index of the strip, the next is Play, and Split is the last.
  const ControlTemplate& strip = controls[kMainDialog.controls.size()];
  const ControlTemplate& play = controls[kMainDialog.controls.size() + 1];
  EXPECT_EQ(strip.id, IDC_STRIP);
  EXPECT_TRUE(HasStyle(strip.style, style::kTabStop | style::kVisible));
  for (const ControlTemplate& control : kMainDialog.controls) {
    EXPECT_GE(strip.y, control.y + control.height) << control.text;
  }
  const ControlTemplate& bar = *FindControl(kMainDialog, IDC_PROGRESS);
  EXPECT_EQ(strip.x, bar.x);
  EXPECT_EQ(strip.width, bar.width);
  EXPECT_EQ(play.id, IDC_PLAY);
  EXPECT_STREQ(play.text, "Play");
  EXPECT_TRUE(HasStyle(play.style, style::kTabStop | style::kVisible));
  // Strictly greater, so at least one unit stays free between strip and button, whereas the strip
  // itself may touch the controls above it.
  EXPECT_GT(play.y, strip.y + strip.height);
  // The space under Play equals the strip's left margin: with the strip at x 7, the window must
  // end 7 units below the button. Changing the button's height or position means changing the
  // window's height too.
  EXPECT_EQ(kMainDialogWithStrip.height - (play.y + play.height), strip.x);
  const ControlTemplate& split = controls.back();
  EXPECT_EQ(split.id, IDC_SPLIT);
  EXPECT_STREQ(split.text, "Split...");
  EXPECT_EQ(style::ButtonType(split.style), style::kPushButton);
  EXPECT_TRUE(HasStyle(split.style, style::kTabStop | style::kVisible));
  EXPECT_EQ(split.y, play.y);
  EXPECT_GT(split.x, play.x + play.width);
  // The extended window grows only in height, so the base controls keep their places across it.
  EXPECT_EQ(kMainDialogWithStrip.width, kMainDialog.width);
}

TEST(AboutDialogTemplate, HasTheOkButtonTwoLinesAndTheIcon) {
  EXPECT_EQ(kAboutDialog.id, IDD_ABOUT);
  EXPECT_STREQ(kAboutDialog.caption, "About");
  EXPECT_EQ(kAboutDialog.width, 143);
  EXPECT_EQ(kAboutDialog.height, 87);
  EXPECT_STREQ(kAboutDialog.fontName, "MS Sans Serif");
  EXPECT_EQ(kAboutDialog.pointSize, 8);
  EXPECT_TRUE(HasStyle(kAboutDialog.style, style::kDialogCenter));
  EXPECT_FALSE(HasStyle(kAboutDialog.style, style::kMinimizeBox));

  // The controls are addressed by position from here on: OK first, then the two lines of text,
  // then the icon.
  const auto controls = kAboutDialog.controls;
  // Enter presses OK: it is the default button, with the system's id for OK.
  EXPECT_EQ(controls[0].id, IDC_OK);
  EXPECT_STREQ(controls[0].text, "OK");
  EXPECT_EQ(style::ButtonType(controls[0].style), style::kDefPushButton);
  EXPECT_TRUE(HasStyle(controls[0].style, style::kTabStop));
  // The version is spelled out, so this line has to change together with the text in the template.
  EXPECT_STREQ(controls[1].text, "Trimmox Version 0.12");
  EXPECT_GT(std::string_view(controls[2].text).size(), 0u);

  const ControlTemplate* icon = FindControl(kAboutDialog, IDC_ABOUT_ICON);
  // Comparing addresses proves both that the icon exists and that it is the fourth control.
  ASSERT_EQ(icon, &controls[3]);
  EXPECT_EQ(style::StaticType(icon->style), style::kStaticIcon);
  EXPECT_EQ(icon->icon, IDI_APP);

  const Rect window{0, 0, kAboutDialog.width, kAboutDialog.height};
  for (const ControlTemplate& control : controls) {
    EXPECT_TRUE(Inside(RectOf(control), window)) << control.text;
    EXPECT_TRUE(HasStyle(control.style, style::kChild | style::kVisible)) << control.text;
    if (&control != icon) {
      // Zero means no icon, and only the icon control may name one.
      EXPECT_EQ(control.icon, 0) << control.text;
    }
    for (const ControlTemplate& other : controls) {
      if (&other == &control) continue;
      // There are no exceptions for group boxes as in the main dialog: here no two controls may
      // overlap.
      EXPECT_FALSE(Overlap(RectOf(control), RectOf(other))) << control.text;
    }
  }
}

}  // namespace
