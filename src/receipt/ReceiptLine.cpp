#include "receipt/ReceiptLine.h"

PaperFormat PaperFormat::forModel(const QString &model)
{
    if (model == QLatin1String("R615DX"))
        return {384, 32};
    return {576, 48};
}

int TextRun::glyphWidth(const PaperFormat &format) const
{
    // Font B is three quarters the width of font A, as on the printers' 12- and 9-dot fonts.
    return (fontB ? format.cellWidth() * 3 / 4 : format.cellWidth()) * widthMultiple;
}

int TextRun::charWidth(const PaperFormat &format) const
{
    return glyphWidth(format) + rightSpacing * widthMultiple;
}

QString ReceiptLine::text(const PaperFormat &format) const
{
    QString line;
    int end = -1;
    for (const TextRun &run : runs) {
        if (end >= 0 && run.x > end)
            line += QString((run.x - end) / format.cellWidth(), QLatin1Char(' '));
        line += run.text;
        end = run.x + run.width(format);
    }
    return line;
}
