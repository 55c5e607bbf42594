#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

// Window geometry is designed in twips: 15 to a logical pixel at 96 dpi.
namespace Twips {

constexpr int perPixel = 15;

inline int toPixels(double twips)
{
    return qRound(twips / perPixel);
}

inline double fromPixels(int pixels)
{
    return double(pixels) * perPixel;
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// The design rect is kept on the control, so that a window can lay itself out again at a
// larger scale (FitFont::fitLayout).
inline const char *designProperty = "twipsRect";

// A design rect in twips at a scale: every edge is the design's times the scale.
inline QRect scaledRect(const QRect &twips, double scale)
{
    const int left = toPixels(twips.x() * scale);
    const int top = toPixels(twips.y() * scale);
    const int right = toPixels((twips.x() + twips.width()) * scale);
    const int bottom = toPixels((twips.y() + twips.height()) * scale);
    return QRect(left, top, right - left, bottom - top);
}

// Places a control at a design position given as left, top, width, height in twips.
inline void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setProperty(designProperty, QRect(left, top, width, height));
    widget->setGeometry(rect(left, top, width, height));
}

// The platform's default sans-serif font at a point size.
inline QFont sansFont(double pointSize)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace Twips
