#pragma once

class QFont;
class QWidget;

// Windows are laid out in fixed design positions for a narrow system font; the platform's
// own font is often wider. fitLayout keeps the platform's font at its own size (the menus'
// size, never smaller) and grows the layout instead: every position and size is the design's times
// one factor, the smallest at which every caption fits its control and no two controls touch.
namespace FitFont {

// The platform's default font, at its own size.
QFont platformFont();

// Lays out again, at one scale, every control of container placed with Twips::place, and
// returns the scale (1 or more). The container's own size is left to the caller.
double fitLayout(QWidget *container);

// Whether the caption of a label, button or frame is shown whole at the control's current
// font and size (a frame's controls also clear its caption and border); true for other
// widgets and for empty captions.
bool captionFits(const QWidget *control);

// The width a top-level window needs for its title and the title bar's buttons.
int titleWidth(const QWidget *window);
// Whether the window is wide enough for its title.
bool titleFits(const QWidget *window);

} // namespace FitFont
