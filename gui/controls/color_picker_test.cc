/*
 * Drives ColorPicker with real mouse and key events in a shown window. PickerWindow makes three
 * pickers whose handlers count their runs in runs[i]. OpenPalette clicks a picker and returns its
 * palette, and ConfirmWithKey confirms with a key, then checks that the palette closed.
 * AnswerColourDialog queues its answer before the click that opens the modal dialog, so the answer
 * runs inside that dialog's own event loop.
 */
#include "controls/color_picker.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "controls/colour_palette.h"
#include "controls/colour_value.h"
#include "controls/route_events.h"

namespace quillon {
namespace {

// A shown window with pickers whose handlers count their runs.
struct PickerWindow {
  // The pickers are children of window and are deleted with it.
  QWidget window;
  ColorPicker* pickers[3];
  int runs[3] = {0, 0, 0};

  PickerWindow() {
    for (int i = 0; i < 3; ++i) {
      pickers[i] = new ColorPicker(&window);
      pickers[i]->setGeometry(10, 10 + 30 * i, 104, 24);
      // Each handler counts into runs of this PickerWindow, at the picker's own index i.
      pickers[i]->SetChangeHandler([this, i] { ++runs[i]; });
    }
    window.resize(200, 120);
    window.show();
  }
};

// The click is pressed and released inside the picker, so it opens the palette; the result is
// nullptr if none opened.
ColourPalette* OpenPalette(ColorPicker& picker) {
  QTest::mouseClick(&picker, Qt::LeftButton);
  return picker.OpenPalette();
}

void ConfirmWithKey(ColorPicker& picker, Qt::Key key = Qt::Key_Return) {
  ColourPalette* palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::keyClick(palette, key);
  ASSERT_FALSE(palette->isVisible());
}

// Answers the colour dialog that the next event loop shows.
void AnswerColourDialog(std::function<void(QColorDialog*)> answer) {
  // A zero-delay timer fires only once an event loop runs, here the dialog's exec loop, when
  // activeModalWidget is the dialog.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(dialog);
  });
}

// In 0x00BBGGRR the low byte is red.
const int kRed = 0x0000FF;  // 0x00BBGGRR

TEST(ColorPickerTest, SettingFromCodeRaisesNothing) {
  PickerWindow w;
  ColorPicker& picker = *w.pickers[0];
  QSignalSpy confirmed(&picker, &ColorPicker::ColourConfirmed);
  picker.SetColour(0x123456);
  EXPECT_EQ(picker.Colour(), 0x123456);
  // 0x123456 has BB=12, GG=34, RR=56, so its name reads back as "#563412".
  EXPECT_EQ(picker.accessibleDescription(), "#563412");
  picker.SetColour(0x7FFFFFFF);  // only 24 bits are a colour
  EXPECT_EQ(picker.Colour(), 0xFFFFFF);
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_EQ(w.runs[0], 0);
}

TEST(ColorPickerTest, EveryPaletteConfirmationRaisesOnceAlsoForTheSameColour) {
  PickerWindow w;
  ColorPicker& picker = *w.pickers[0];
  QSignalSpy confirmed(&picker, &ColorPicker::ColourConfirmed);
  const auto& presets = ColourPalette::Presets();

  picker.SetColour(presets[3]);
  // The palette's current cell starts at presets[3] because the picker holds that colour, so
  // Return and Space re-confirm the same colour and still raise.
  ConfirmWithKey(picker, Qt::Key_Return);  // the palette starts at the colour held
  EXPECT_EQ(picker.Colour(), presets[3]);
  EXPECT_EQ(confirmed.count(), 1);
  EXPECT_EQ(w.runs[0], 1);

  ConfirmWithKey(picker, Qt::Key_Space);
  EXPECT_EQ(picker.Colour(), presets[3]);
  EXPECT_EQ(w.runs[0], 2);

  ColourPalette* palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::keyClick(palette, Qt::Key_Right);
  QTest::keyClick(palette, Qt::Key_Down);
  QTest::keyClick(palette, Qt::Key_Enter);
  // Right then Down from cell 3 moves to column 4, row 1, which is cell 12.
  EXPECT_EQ(picker.Colour(), presets[3 + 1 + ColourPalette::kColumns]);
  EXPECT_EQ(w.runs[0], 3);

  palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  // Releasing over a cell picks that cell whatever the keyboard's current cell is.
  QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(17).center());
  EXPECT_EQ(picker.Colour(), presets[17]);
  EXPECT_EQ(picker.accessibleDescription(), BgrToHexName(presets[17]));
  EXPECT_EQ(confirmed.count(), 4);
  EXPECT_EQ(w.runs[0], 4);
}

TEST(ColorPickerTest, EscapeAndClickOutsideConfirmNothing) {
  PickerWindow w;
  ColorPicker& picker = *w.pickers[0];
  picker.SetColour(kRed);
  QSignalSpy confirmed(&picker, &ColorPicker::ColourConfirmed);

  ColourPalette* palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::keyClick(palette, Qt::Key_Right);
  QTest::keyClick(palette, Qt::Key_Escape);
  EXPECT_FALSE(palette->isVisible());

  palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  // A press outside a Qt::Popup closes it without reaching the palette's release handler, so
  // nothing is picked.
  QTest::mousePress(palette, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_FALSE(palette->isVisible());

  EXPECT_EQ(picker.Colour(), kRed);
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_EQ(w.runs[0], 0);
}

TEST(ColorPickerTest, ColourDialogStartsAtTheColourAndOkConfirms) {
  PickerWindow w;
  ColorPicker& picker = *w.pickers[0];
  // In 0x00BBGGRR, 0x00FFFF is red 255, green 255 and blue 0, which the dialog shows as
  // QColor(255, 255, 0).
  picker.SetColour(0x00FFFF);  // yellow
  QColor shown;
  bool offers_alpha = true;
  AnswerColourDialog([&](QColorDialog* dialog) {
    shown = dialog->currentColor();
    offers_alpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
    dialog->setCurrentColor(QColor(1, 2, 3));
    dialog->accept();
  });
  ColourPalette* palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::mouseClick(palette->OtherButton(), Qt::LeftButton);
  EXPECT_EQ(shown, QColor(255, 255, 0));
  EXPECT_FALSE(offers_alpha);
  // QColor(1, 2, 3) packs to 0x030201: red in the low byte, blue in the high one.
  EXPECT_EQ(picker.Colour(), 0x030201);
  EXPECT_EQ(w.runs[0], 1);

  // OK on the colour already held still confirms.
  AnswerColourDialog([](QColorDialog* dialog) { dialog->accept(); });
  palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::mouseClick(palette->OtherButton(), Qt::LeftButton);
  EXPECT_EQ(picker.Colour(), 0x030201);
  EXPECT_EQ(w.runs[0], 2);
}

TEST(ColorPickerTest, ColourDialogCancelConfirmsNothing) {
  PickerWindow w;
  ColorPicker& picker = *w.pickers[0];
  picker.SetColour(kRed);
  QSignalSpy confirmed(&picker, &ColorPicker::ColourConfirmed);
  AnswerColourDialog([](QColorDialog* dialog) {
    dialog->setCurrentColor(QColor(9, 9, 9));
    dialog->reject();
  });
  ColourPalette* palette = OpenPalette(picker);
  ASSERT_NE(palette, nullptr);
  QTest::mouseClick(palette->OtherButton(), Qt::LeftButton);
  EXPECT_EQ(picker.Colour(), kRed);
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_EQ(w.runs[0], 0);
}

// Pickers 1 and 2 are routed to 0, so confirming 1 runs 0's handler, not its own.
TEST(RouteEventsTest, RoutedPickerRunsTheTargetsCurrentHandlerOncePerConfirmation) {
  PickerWindow w;
  RouteEvents(w.pickers[1], w.pickers[0]);
  RouteEvents(w.pickers[2], w.pickers[0]);

  ConfirmWithKey(*w.pickers[1]);
  EXPECT_EQ(w.runs[0], 1);
  EXPECT_EQ(w.runs[1], 0);

  // The target's handler is looked up at each event, not copied at routing time.
  int replaced_runs = 0;
  // The new handler must run for all three later confirmations, which shows it is looked up at
  // each event.
  w.pickers[0]->SetChangeHandler([&] { ++replaced_runs; });
  ConfirmWithKey(*w.pickers[2]);
  ConfirmWithKey(*w.pickers[1]);
  ConfirmWithKey(*w.pickers[0]);
  EXPECT_EQ(replaced_runs, 3);
  EXPECT_EQ(w.runs[0], 1);
  EXPECT_EQ(w.runs[1], 0);
  EXPECT_EQ(w.runs[2], 0);
}

// These expectations hold only if each of these routes is refused: to a picker in another window,
// to or from a button, to the picker itself, and 1 to 0 once 0 leads to 1. The one accepted route,
// 0 to 1, sends 0's confirmation to 1.
TEST(RouteEventsTest, OtherKindsOtherWindowsAndCyclesAreLeftAlone) {
  PickerWindow w;
  PickerWindow other;
  QPushButton button(&w.window);

  RouteEvents(other.pickers[0], w.pickers[0]);  // another window
  RouteEvents(w.pickers[1], &button);           // another kind
  RouteEvents(&button, w.pickers[1]);
  RouteEvents(w.pickers[2], w.pickers[2]);  // itself
  RouteEvents(w.pickers[0], w.pickers[1]);
  RouteEvents(w.pickers[1], w.pickers[0]);  // would come back to 1

  ConfirmWithKey(*other.pickers[0]);
  EXPECT_EQ(other.runs[0], 1);
  ConfirmWithKey(*w.pickers[1]);
  EXPECT_EQ(w.runs[1], 1);  // still its own handler
  ConfirmWithKey(*w.pickers[2]);
  EXPECT_EQ(w.runs[2], 1);
  ConfirmWithKey(*w.pickers[0]);  // routed to 1
  EXPECT_EQ(w.runs[1], 2);
  EXPECT_EQ(w.runs[0], 0);
}

}  // namespace
}  // namespace quillon
