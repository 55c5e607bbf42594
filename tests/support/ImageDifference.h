#pragma once

#include <QImage>

// How many pixels of two images of one size differ by more than a little in any channel:
// font rendering may shift the odd edge pixel between machines.
qsizetype differingPixels(const QImage &a, const QImage &b);
