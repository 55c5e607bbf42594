#pragma once

#include "receipt/ReceiptLine.h"

#include <QByteArray>
#include <QString>

// What a command that can print a picture (graphics, a barcode, a 2-D code) did: changed
// only settings or stored data, has a picture to print, is not drawn, or was refused.
struct PictureOutcome
{
    enum class Kind { Done, Print, NotDrawn, Refused };
    Kind kind = Kind::Done;
    RasterImage image; // to print, each dot scaleX by scaleY printer dots
    int scaleX = 1;
    int scaleY = 1;
    // Text printed centred on the picture's width above and/or below it: a barcode's
    // human-readable line.
    QByteArray caption;
    bool captionAbove = false;
    bool captionBelow = false;
    bool captionFontB = false;
    QString error; // why it was refused

    static PictureOutcome print(const RasterImage &image, int scaleX, int scaleY)
    {
        PictureOutcome o;
        o.kind = Kind::Print;
        o.image = image;
        o.scaleX = scaleX;
        o.scaleY = scaleY;
        return o;
    }
    static PictureOutcome notDrawn()
    {
        PictureOutcome o;
        o.kind = Kind::NotDrawn;
        return o;
    }
    static PictureOutcome refused(const QString &error)
    {
        PictureOutcome o;
        o.kind = Kind::Refused;
        o.error = error;
        return o;
    }
};
