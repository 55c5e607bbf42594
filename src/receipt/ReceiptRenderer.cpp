#include "receipt/ReceiptRenderer.h"

#include "receipt/ReceiptImages.h"
#include "receipt/ReceiptRendering.h"

#include <array>

namespace {

using namespace ReceiptRendering;

// A command that declares more than this is passed over as it comes, not collected.
constexpr qsizetype MaxCollected = 4 << 20;

} // namespace

ReceiptRenderer::ReceiptRenderer(PaperFormat format)
    : m_format(format)
    , m_text(format)
    , m_codes(format.widthDots)
{
    m_text.setNote([this](const QByteArray &key, const std::function<QString()> &text) {
        traceOnce(key, text);
    });
}

void ReceiptRenderer::feed(const QByteArray &bytes)
{
    QByteArrayView rest(bytes);
    if (m_skip > 0) {
        const qsizetype k = qMin(m_skip, rest.size());
        m_skip -= k;
        rest = rest.sliced(k);
    }
    if (rest.isEmpty())
        return;
    if (!m_partial.isEmpty()) {
        m_partial += rest;
        if (m_partial.size() < m_needed)
            return;
        const QByteArray data = std::exchange(m_partial, {});
        run(data.constData(), data.size());
        return;
    }
    run(rest.data(), rest.size());
}

void ReceiptRenderer::run(const char *p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const quint8 b = quint8(p[i]);
        if (m_text.skipsSecondByte(b)) {
            ++i;
            continue;
        }
        if (isPrintable(b)) {
            i += text(p + i, n - i);
            continue;
        }
        if (b == ESC || b == GS || b == FS || b == DLE) {
            const qsizetype length = ReceiptCommands::length(p + i, n - i);
            if (length < 0) {
                if (-length > MaxCollected) {
                    traceOnce(QByteArray(p + i, qMin<qsizetype>(n - i, 3)), [&] {
                        return QStringLiteral("skipped %1: %2 bytes, too long to print")
                            .arg(ReceiptCommands::name(QByteArray(p + i, 2)))
                            .arg(-length);
                    });
                    m_skip = -length - (n - i);
                    return;
                }
                m_partial = QByteArray(p + i, n - i);
                m_needed = -length;
                return;
            }
            execute(p + i, length);
            i += length;
            continue;
        }
        if (b == '\n')
            lineFeed();
        else if (b == '\t')
            m_text.line().tab();
        // Other control bytes (CR among them) move nothing on a receipt printer.
        ++i;
    }
}

void ReceiptRenderer::execute(const char *p, qsizetype length)
{
    if (quint8(p[0]) == DLE && length == 1)
        return; // a lone DLE is a control byte like any other
    const ReceiptCommands::Command *command = ReceiptCommands::find(p, length);
    if (command && apply(*command, p, length))
        return;
    const QByteArray head = ReceiptCommands::head(p, length);
    traceOnce(head, [&] {
        if (!command) {
            return QStringLiteral("skipped %1 (%2 bytes): not printed")
                .arg(ReceiptCommands::name(head))
                .arg(length);
        }
        return QStringLiteral("skipped %1 (%2 bytes): %3, %4")
            .arg(ReceiptCommands::name(head))
            .arg(length)
            .arg(QLatin1String(command->what), command->op == Op::Answered
                                                   ? QStringLiteral("answered by the printer")
                                                   : QStringLiteral("not printed"));
    });
}

// Does what the command does to the receipt; false when it is not drawn.
bool ReceiptRenderer::apply(const ReceiptCommands::Command &command, const char *p,
                            qsizetype length)
{
    using Handler = bool (ReceiptRenderer::*)(Op, const char *, qsizetype);
    // Each operation the receipt shows and the handler of its group; commands answered by the
    // printer, and those not drawn, have none.
    static constexpr std::pair<Op, Handler> Routes[] = {
        {Op::Initialise, &ReceiptRenderer::initialise},
        {Op::PrintMode, &ReceiptRenderer::textCommand},
        {Op::Underline, &ReceiptRenderer::textCommand},
        {Op::CharacterSize, &ReceiptRenderer::textCommand},
        {Op::Reverse, &ReceiptRenderer::textCommand},
        {Op::Bold, &ReceiptRenderer::textCommand},
        {Op::DoubleStrike, &ReceiptRenderer::textCommand},
        {Op::Italic, &ReceiptRenderer::textCommand},
        {Op::Font, &ReceiptRenderer::textCommand},
        {Op::UpsideDown, &ReceiptRenderer::textCommand},
        {Op::Rotate, &ReceiptRenderer::textCommand},
        {Op::RightSpacing, &ReceiptRenderer::textCommand},
        {Op::AbsolutePosition, &ReceiptRenderer::textCommand},
        {Op::RelativePosition, &ReceiptRenderer::textCommand},
        {Op::LeftMargin, &ReceiptRenderer::textCommand},
        {Op::AreaWidth, &ReceiptRenderer::textCommand},
        {Op::TabStops, &ReceiptRenderer::textCommand},
        {Op::CodePage, &ReceiptRenderer::textCommand},
        {Op::CharacterSet, &ReceiptRenderer::textCommand},
        {Op::TwoByteOn, &ReceiptRenderer::textCommand},
        {Op::TwoByteOff, &ReceiptRenderer::textCommand},
        {Op::Align, &ReceiptRenderer::feedCommand},
        {Op::DefaultSpacing, &ReceiptRenderer::feedCommand},
        {Op::Spacing, &ReceiptRenderer::feedCommand},
        {Op::FeedLines, &ReceiptRenderer::feedCommand},
        {Op::FeedDots, &ReceiptRenderer::feedCommand},
        {Op::Cut, &ReceiptRenderer::cutCommand},
        {Op::CutHere, &ReceiptRenderer::cutCommand},
        {Op::BarcodeHeight, &ReceiptRenderer::barcodeCommand},
        {Op::ModuleWidth, &ReceiptRenderer::barcodeCommand},
        {Op::ReadablePosition, &ReceiptRenderer::barcodeCommand},
        {Op::ReadableFont, &ReceiptRenderer::barcodeCommand},
        {Op::Barcode, &ReceiptRenderer::barcodeCommand},
        {Op::TwoDimensional, &ReceiptRenderer::pictureCommand},
        {Op::ColumnImage, &ReceiptRenderer::pictureCommand},
        {Op::RasterImage, &ReceiptRenderer::pictureCommand},
        {Op::Graphics, &ReceiptRenderer::pictureCommand},
    };
    static const auto handlers = [] {
        std::array<Handler, size_t(Op::PrintDefinedImage) + 1> byOp{};
        for (const auto &[op, handler] : Routes)
            byOp[size_t(op)] = handler;
        return byOp;
    }();
    const Handler handler = handlers[size_t(command.op)];
    return handler && (this->*handler)(command.op, p, length);
}

// Initialising drops the line not yet printed and every setting, as a printer does.
bool ReceiptRenderer::initialise(Op, const char *, qsizetype)
{
    m_bitImages.clear();
    m_text.initialise();
    m_align = 0;
    m_spacing = DefaultSpacing;
    m_codes.initialise();
    m_graphics.clearBuffer();
    return true;
}

// The characters, their look and where on the line they go.
bool ReceiptRenderer::textCommand(Op op, const char *p, qsizetype length)
{
    return m_text.handle(op, p, length);
}

// Where lines go and how far the paper moves.
bool ReceiptRenderer::feedCommand(Op op, const char *p, qsizetype length)
{
    const int n = length > 2 ? u(p, 2) : 0;
    switch (op) {
    case Op::Align:
        if (digitArgument(n) <= 2)
            m_align = digitArgument(n);
        return true;
    case Op::DefaultSpacing:
        m_spacing = DefaultSpacing;
        return true;
    case Op::Spacing:
        m_spacing = n;
        return true;
    case Op::FeedLines:
        if (n == 0) {
            finishLine();
        } else {
            // Room for the lines at once, growing as appending would: a long feed makes
            // hundreds of them.
            if (m_lines.capacity() < m_lines.size() + n)
                m_lines.reserve(qMax(m_lines.size() + n, 2 * m_lines.capacity()));
            for (int i = 0; i < n; ++i)
                lineFeed();
        }
        return true;
    case Op::FeedDots:
        // The line is printed and the paper fed n dots in all, not a line's spacing and n
        // more: bands of a bit image printed this way join up.
        if (m_text.line().isEmpty() && m_bitImages.isEmpty()) {
            m_text.line().take(m_align);
            blank(n);
        } else {
            const int spacing = std::exchange(m_spacing, n);
            finishLine();
            m_spacing = spacing;
        }
        return true;
    default:
        return false;
    }
}

// GS V (with its feed when given), ESC i and ESC m.
bool ReceiptRenderer::cutCommand(Op op, const char *p, qsizetype length)
{
    if (op == Op::CutHere) {
        cut(p[1] == 'm');
        return true;
    }
    const int n = u(p, 2);
    const bool partial = n == 1 || n == '1' || n == 66 || n == 98 || n == 104;
    if (length == 4)
        blank(u(p, 3));
    cut(partial);
    return true;
}

// The barcode settings and the barcode itself.
bool ReceiptRenderer::barcodeCommand(Op op, const char *p, qsizetype length)
{
    return place(m_codes.barcodeCommand(op, p, length));
}

// Pictures: bit images, raster images, graphics and 2-D codes.
bool ReceiptRenderer::pictureCommand(Op op, const char *p, qsizetype length)
{
    switch (op) {
    case Op::ColumnImage:
        bitImage(p, length);
        return true;
    case Op::RasterImage:
        rasterImage(p, length);
        return true;
    case Op::Graphics:
        // GS ( L pL pH or GS 8 L p1 p2 p3 p4, then m fn and the function's parameters.
        return place(m_graphics.command(p[1] == '(' ? QByteArrayView(p + 5, length - 5)
                                                    : QByteArrayView(p + 7, length - 7)));
    case Op::TwoDimensional:
        return place(m_codes.twoDimensional(p, length));
    default:
        return false;
    }
}

void ReceiptRenderer::blank(int dots)
{
    if (dots <= 0)
        return;
    ReceiptLine line;
    line.height = dots;
    m_lines.append(std::move(line));
}

qsizetype ReceiptRenderer::text(const char *p, qsizetype n)
{
    QString characters;
    const qsizetype taken = m_text.readCharacters(p, n, characters);
    addText(characters);
    return taken;
}

void ReceiptRenderer::addText(const QString &text)
{
    ReceiptTextLine &line = m_text.line();
    const TextRun style = m_text.look();
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const qsizetype placed = line.place(rest, style);
        if (placed > 0) {
            rest = rest.sliced(placed);
        } else if (line.atLineStart()) {
            traceOnce(QByteArrayLiteral("wide"), [] {
                return QStringLiteral("skipped characters wider than the paper: not printed");
            });
            return;
        } else {
            // The printer starts a new line when the next character would not fit.
            finishLine();
        }
    }
}

void ReceiptRenderer::finishLine()
{
    ReceiptTextLine &composed = m_text.line();
    if (composed.isEmpty() && m_bitImages.isEmpty()) {
        composed.take(m_align);
        return;
    }
    ReceiptLine line;
    int tallest = m_bitImages.isEmpty() ? 0 : takeBitImages(line, composed.shift(m_align));
    line.runs = composed.take(m_align);
    for (const TextRun &run : std::as_const(line.runs))
        tallest = qMax(tallest, run.charHeight());
    line.height = qMax(tallest, m_spacing);
    line.upsideDown = m_text.upsideDown();
    m_lines.append(std::move(line));
}

void ReceiptRenderer::lineFeed()
{
    if (m_text.line().isEmpty() && m_bitImages.isEmpty()) {
        m_text.line().take(m_align);
        blank(m_spacing);
    } else {
        finishLine();
    }
}

void ReceiptRenderer::cut(bool partial)
{
    finishLine();
    ReceiptLine line;
    line.kind = ReceiptLine::Kind::Cut;
    line.height = CutHeight;
    line.partialCut = partial;
    m_lines.append(std::move(line));
}

// Prints the picture a command made (graphics, a barcode or a 2-D code) with its caption,
// or traces its refusal; true unless the command is not drawn.
bool ReceiptRenderer::place(const PictureOutcome &outcome)
{
    using Kind = PictureOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        return true;
    case Kind::NotDrawn:
        return false;
    case Kind::Refused:
        traceRefusal(outcome.error);
        return true;
    case Kind::Print:
        break;
    }
    finishLine();
    const int width = qMin(outcome.image.width * outcome.scaleX, m_format.widthDots);
    const int left = alignedX(width);
    if (outcome.captionAbove)
        addCentredText(outcome.caption, left, width, outcome.captionFontB);
    addPicture(outcome.image, outcome.scaleX, outcome.scaleY);
    if (outcome.captionBelow)
        addCentredText(outcome.caption, left, width, outcome.captionFontB);
    return true;
}

// ESC * m nL nH data: a band of columns in the line being composed, printed with it.
void ReceiptRenderer::bitImage(const char *p, qsizetype length)
{
    const ReceiptImages::BitImageMode mode = ReceiptImages::bitImageMode(u(p, 2));
    if (mode.dots == 0) {
        traceRefusal(QStringLiteral("bit image refused: mode %1 (0, 1, 32 or 33)").arg(u(p, 2)));
        return;
    }
    const RasterImage image =
        ReceiptImages::bitImage(mode, u(p, 3) + 256 * u(p, 4), QByteArrayView(p + 5, length - 5));
    // Columns past the print area are not printed.
    const auto [x, shown] = m_text.line().placePicture(image.width);
    if (shown == image.width) {
        m_bitImages.append({x, image});
    } else if (shown > 0) {
        RasterImage kept = ReceiptImages::rows(shown, image.height, {});
        ReceiptImages::overlay(kept, image);
        m_bitImages.append({x, kept});
    }
}

// The bit images of the line being printed as one picture, moved by shift as its text is;
// returns the picture's height.
int ReceiptRenderer::takeBitImages(ReceiptLine &line, int shift)
{
    int width = 0;
    int height = 0;
    for (const auto &[x, image] : std::as_const(m_bitImages)) {
        width = qMax(width, x + image.width);
        height = qMax(height, image.height);
    }
    line.kind = ReceiptLine::Kind::Image;
    line.image = ReceiptImages::rows(width, height, {});
    for (const auto &[x, image] : std::as_const(m_bitImages))
        ReceiptImages::overlay(line.image, image, x);
    line.x = shift;
    m_bitImages.clear();
    return height;
}

void ReceiptRenderer::rasterImage(const char *p, qsizetype length)
{
    // GS v 0 m xL xH yL yH data: x bytes across, y rows; m doubles the width and/or height.
    const int m = digitArgument(u(p, 3)) & 0x03;
    RasterImage image;
    image.width = (u(p, 4) + 256 * u(p, 5)) * 8;
    image.height = u(p, 6) + 256 * u(p, 7);
    image.bits = QByteArray(p + 8, length - 8);
    if (image.width == 0 || image.height == 0)
        return;
    finishLine();
    addPicture(image, m & 1 ? 2 : 1, m & 2 ? 2 : 1);
}

void ReceiptRenderer::addPicture(const RasterImage &image, int scaleX, int scaleY)
{
    ReceiptLine line;
    line.kind = ReceiptLine::Kind::Image;
    line.image = image;
    line.scaleX = scaleX;
    line.scaleY = scaleY;
    line.x = alignedX(qMin(image.width * scaleX, m_format.widthDots));
    line.height = image.height * scaleY;
    m_lines.append(std::move(line));
}

void ReceiptRenderer::addCentredText(const QByteArray &text, int left, int width, bool fontB)
{
    TextRun run;
    run.fontB = fontB;
    run.text = QString::fromLatin1(text.left(m_format.columns));
    run.x = qMax(0, left + (width - run.width(m_format)) / 2);
    ReceiptLine line;
    if (!run.text.isEmpty())
        line.runs.append(run);
    line.height = DefaultSpacing;
    m_lines.append(std::move(line));
}

// Pictures, like text, go in the print area the left margin and print area width set.
int ReceiptRenderer::alignedX(int width) const
{
    const ReceiptTextLine &area = m_text.line();
    const int room = qMax(0, area.areaWidth() - width);
    const int x = area.leftMargin() + (m_align == 1 ? room / 2 : m_align == 2 ? room : 0);
    return qMax(0, qMin(x, m_format.widthDots - width));
}

void ReceiptRenderer::traceRefusal(const QString &text)
{
    if (m_trace)
        m_trace(text);
}
