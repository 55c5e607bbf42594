#include "receipt/ReceiptGraphics.h"

#include "printer/ReceiptCommands.h"
#include "receipt/ReceiptImages.h"

namespace {

using Outcome = ReceiptGraphics::Outcome;
constexpr auto refused = &PictureOutcome::refused;
constexpr auto notDrawn = &PictureOutcome::notDrawn;

using ReceiptBytes::u;

// A scale argument: 1 or 2, either as a number or as a digit.
int scaleArgument(int n)
{
    return n == 2 || n == '2' ? 2 : n == 1 || n == '1' ? 1 : 0;
}

RasterImage decode(bool columnFormat, int width, int height, QByteArrayView data)
{
    return columnFormat ? ReceiptImages::columns(width, height, data)
                        : ReceiptImages::rows(width, height, data);
}

qsizetype planeSize(bool columnFormat, int width, int height)
{
    return columnFormat ? qsizetype(width) * ((height + 7) / 8)
                        : qsizetype((width + 7) / 8) * height;
}

} // namespace

Outcome ReceiptGraphics::command(QByteArrayView body)
{
    if (body.size() < 2 || u(body, 0) != 48)
        return notDrawn();
    const QByteArrayView params = body.sliced(2);
    switch (u(body, 1)) {
    case 2:
    case 50: {
        // Printing empties the buffer, as the printer does.
        const Stored printed = std::exchange(m_buffer, {});
        if (printed.image.width == 0)
            return refused(QStringLiteral("graphics print refused: nothing stored"));
        return PictureOutcome::print(printed.image, printed.scaleX, printed.scaleY);
    }
    case 1:
    case 49: // reference dot density: drawings are in printer dots either way
        return {};
    case 65:
        m_nv.clear();
        return {};
    case 66:
        if (params.size() >= 2)
            m_nv.remove(params.first(2).toByteArray());
        return {};
    case 67:
    case 68:
        return define(params, u(body, 1) == 68, m_nv);
    case 69:
        return printKeyed(params, m_nv);
    case 81:
        m_download.clear();
        return {};
    case 82:
        if (params.size() >= 2)
            m_download.remove(params.first(2).toByteArray());
        return {};
    case 83:
    case 84:
        return define(params, u(body, 1) == 84, m_download);
    case 85:
        return printKeyed(params, m_download);
    case 112:
    case 113:
        return store(params, u(body, 1) == 113);
    default:
        // Capacities and key code lists are answers the printer sends, not drawings.
        return notDrawn();
    }
}

// a bx by c xL xH yL yH d...: tone a, scale bx by, colour c, x by y dots.
Outcome ReceiptGraphics::store(QByteArrayView params, bool columnFormat)
{
    if (params.size() < 8)
        return refused(QStringLiteral("graphics refused: parameters missing"));
    const int scaleX = scaleArgument(u(params, 1));
    const int scaleY = scaleArgument(u(params, 2));
    const int width = u(params, 4) + 256 * u(params, 5);
    const int height = u(params, 6) + 256 * u(params, 7);
    if (scaleX == 0 || scaleY == 0 || width == 0 || height == 0)
        return refused(QStringLiteral("graphics refused: scale %1x%2, size %3x%4")
                           .arg(u(params, 1))
                           .arg(u(params, 2))
                           .arg(width)
                           .arg(height));
    if (params.size() - 8 < planeSize(columnFormat, width, height))
        return refused(QStringLiteral("graphics refused: %1x%2 dots need %3 bytes of data, %4 came")
                           .arg(width)
                           .arg(height)
                           .arg(planeSize(columnFormat, width, height))
                           .arg(params.size() - 8));
    const RasterImage plane = decode(columnFormat, width, height, params.sliced(8));
    // Each colour of a multi-tone picture comes in a command of its own; on paper of one
    // colour every coloured dot is black.
    if (m_buffer.image.width == width && m_buffer.image.height == height &&
        m_buffer.scaleX == scaleX && m_buffer.scaleY == scaleY) {
        ReceiptImages::overlay(m_buffer.image, plane);
    } else {
        m_buffer = {plane, scaleX, scaleY};
    }
    return {};
}

// a kc1 kc2 b xL xH yL yH, then b colours each as c d...: the same layout for NV and download.
Outcome ReceiptGraphics::define(QByteArrayView params, bool columnFormat,
                                QHash<QByteArray, RasterImage> &into)
{
    if (params.size() < 8)
        return refused(QStringLiteral("graphics refused: parameters missing"));
    const int colours = u(params, 3);
    const int width = u(params, 4) + 256 * u(params, 5);
    const int height = u(params, 6) + 256 * u(params, 7);
    if (width == 0 || height == 0 || colours < 1)
        return refused(QStringLiteral("graphics refused: size %1x%2, %3 colours")
                           .arg(width)
                           .arg(height)
                           .arg(colours));
    const qsizetype size = planeSize(columnFormat, width, height);
    if (params.size() - 8 < colours * (1 + size))
        return refused(QStringLiteral("graphics refused: %1 colours of %2x%3 dots need %4 bytes")
                           .arg(colours)
                           .arg(width)
                           .arg(height)
                           .arg(colours * (1 + size)));
    RasterImage image = decode(columnFormat, width, height, {});
    qsizetype at = 8;
    for (int c = 0; c < colours; ++c, at += 1 + size)
        ReceiptImages::overlay(image, decode(columnFormat, width, height, params.sliced(at + 1)));
    into.insert(params.sliced(1, 2).toByteArray(), image);
    return {};
}

// kc1 kc2 x y: the key and the scale.
Outcome ReceiptGraphics::printKeyed(QByteArrayView params,
                                    const QHash<QByteArray, RasterImage> &from)
{
    if (params.size() < 4)
        return refused(QStringLiteral("graphics refused: parameters missing"));
    const auto found = from.constFind(params.first(2).toByteArray());
    if (found == from.constEnd())
        return refused(QStringLiteral("graphics print refused: no graphics under key %1")
                           .arg(QString::fromLatin1(params.first(2).toByteArray())));
    const int scaleX = scaleArgument(u(params, 2));
    const int scaleY = scaleArgument(u(params, 3));
    if (scaleX == 0 || scaleY == 0)
        return refused(QStringLiteral("graphics print refused: scale %1x%2")
                           .arg(u(params, 2))
                           .arg(u(params, 3)));
    return PictureOutcome::print(*found, scaleX, scaleY);
}
