/*
 * Byte streams are fed to ReceiptRenderer, and the lines it gives are checked through a short text
 * form from describe. These checks cover positions in dots, line heights, pictures, barcodes, code
 * pages and the trace of what was skipped or refused. Alongside the renderer, its parts are tested
 * on their own. ReceiptSymbols is checked module for module and against libzint. ReceiptCode128 is
 * checked for the code values it encodes and the code sets it chooses. ReceiptCommands::length is
 * checked for how long a command is, whole or cut short. Every renderer row goes through render,
 * which feeds each write in order and then takes all the lines.
 */
#include "printer/ReceiptCommands.h"
#include "receipt/ReceiptCode128.h"
#include "receipt/ReceiptRenderer.h"
#include "receipt/ReceiptSymbols.h"

#include <QTest>

#include <zint.h>

#include <memory>

namespace {

// A line as a short text: "T30 0'Hi'[b u2]" is a 30-dot line with bold, doubly underlined
// "Hi" at the left edge ("U30 ..." upside down); "I64 @193 190x1 *2x64" a picture; "cut",
// "partial cut".
QString describe(const ReceiptLine &line)
{
    // A cut line has no height or runs, so it is named alone. An image line gives its height, x
    // position, size in dots and scale both ways, for example "I84 @0 21x21 *4x4".
    switch (line.kind) {
    case ReceiptLine::Kind::Cut:
        return line.partialCut ? QStringLiteral("partial cut") : QStringLiteral("cut");
    case ReceiptLine::Kind::Image:
        return QStringLiteral("I%1 @%2 %3x%4 *%5x%6")
            .arg(line.height)
            .arg(line.x)
            .arg(line.image.width)
            .arg(line.image.height)
            .arg(line.scaleX)
            .arg(line.scaleY);
    case ReceiptLine::Kind::Text:
        break;
    }
    // A text line starts with U or T and its height. Each run then adds its x in dots, its quoted
    // text and, only when some attribute is set, the bracketed list of those attributes in a fixed
    // order.
    QString text =
        (line.upsideDown ? QLatin1Char('U') : QLatin1Char('T')) + QString::number(line.height);
    for (const TextRun &run : line.runs) {
        QStringList look;
        if (run.bold)
            look << QStringLiteral("b");
        if (run.underline)
            look << QStringLiteral("u%1").arg(run.underline);
        if (run.reverse)
            look << QStringLiteral("r");
        if (run.fontB)
            look << QStringLiteral("B");
        if (run.italic)
            look << QStringLiteral("i");
        if (run.rotated)
            look << QStringLiteral("v");
        if (run.rightSpacing)
            look << QStringLiteral("s%1").arg(run.rightSpacing);
        // Size is listed only when one of the two multiples is above 1. A run doubled both ways
        // shows as w2h2.
        if (run.widthMultiple > 1 || run.heightMultiple > 1)
            look << QStringLiteral("w%1h%2").arg(run.widthMultiple).arg(run.heightMultiple);
        text += QStringLiteral(" %1'%2'").arg(run.x).arg(run.text);
        if (!look.isEmpty())
            text += QLatin1Char('[') + look.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return text;
}

// The lines as describe gives them, together with every trace message in the order the renderer
// sent it.
struct Rendered
{
    QStringList lines;
    QStringList trace;
};

// Each entry of writes goes to a separate feed, so a row can cut one command across several
// writes. No finishLine is called, so the expected lines are those that the bytes themselves
// complete.
Rendered render(const QList<QByteArray> &writes, const PaperFormat &format = {})
{
    Rendered r;
    ReceiptRenderer renderer(format);
    renderer.setTrace([&r](const QString &t) { r.trace << t; });
    for (const QByteArray &w : writes)
        renderer.feed(w);
    for (const ReceiptLine &line : renderer.takeLines())
        r.lines << describe(line);
    return r;
}

// A literal with its NUL bytes.
template<qsizetype N> QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// Builds a GS ( k command. The two length bytes are low byte first and count the symbol byte and
// the function byte as well as the parameters. For example, 7 parameter bytes give a length of 9,
// sent as 0x09 0x00.
QByteArray gsk(char fn, const QByteArray &parameters, char symbol = '1')
{
    const qsizetype p = parameters.size() + 2;
    return QByteArray("\x1d(k") + char(p & 0xFF) + char(p >> 8) + symbol + fn + parameters;
}

// The same command with symbol byte '0' in place of the QR code's '1'.
QByteArray pdf417(char fn, const QByteArray &parameters)
{
    return gsk(fn, parameters, '0');
}

// GS ( L or, with wide lengths, GS 8 L: m 48, function fn.
QByteArray graphics(int fn, const QByteArray &parameters, bool wide = false)
{
    const qsizetype p = parameters.size() + 2;
    QByteArray length(1, char(p & 0xFF));
    length += char(p >> 8);
    if (wide)
        length += QByteArray(2, '\0');
    // The wide form appends two zero bytes, so its length takes four bytes. Its two low bytes are
    // computed exactly as in the short form.
    return QByteArray(wide ? "\x1d"
                             "8L"
                           : "\x1d(L") +
           length + '0' + char(fn) + parameters;
}

// A picture as rows of '#' (black) and '.', apart by '/'; blank rows at the bottom left off.
QString dots(const RasterImage &image)
{
    // Dropping the trailing blank rows keeps the expected strings short. It also means a picture
    // padded at the bottom compares equal to its inked part.
    QStringList rows;
    for (int y = 0; y < image.height; ++y) {
        QString row;
        for (int x = 0; x < image.width; ++x)
            row += image.pixel(x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    while (!rows.isEmpty() && !rows.constLast().contains(QLatin1Char('#')))
        rows.removeLast();
    return rows.join(QLatin1Char('/'));
}

} // namespace

// The receipt renderer: bytes that reach the paper become lines with their attributes.
class tst_ReceiptRenderer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersCommandsIntoLines_data();
    void rendersCommandsIntoLines();
    void aStreamSplitAnywhereRendersTheSame();
    void barcodeModulesComeFromTheEncoder();
    void picturesKeepTheirDots_data();
    void picturesKeepTheirDots();
    void code128KeepsTheHostsCodeSets_data();
    void code128KeepsTheHostsCodeSets();
    void code128ChoosesCodeSetsForPlainText_data();
    void code128ChoosesCodeSetsForPlainText();
    void codePagesGiveTheCharactersPrinted_data();
    void codePagesGiveTheCharactersPrinted();
    void textGoesToItsPositionInDots_data();
    void textGoesToItsPositionInDots();
    void commandLengthsFromTheirBytes_data();
    void commandLengthsFromTheirBytes();
};

// Text rows assume the default 80 mm format. The tests show 48 columns of 12 dots there, which
// makes 576 dots across.
void tst_ReceiptRenderer::rendersCommandsIntoLines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("trace");
    using L = QList<QByteArray>;
    using S = QStringList;

    // A tab with no stops set lands at column 8, which is 8 × 12 = 96 dots.
    QTest::newRow("text, CR ignored, blank line, tab")
        << L{"Hello\r\n\na\tb\n"} << S{"T30 0'Hello'", "T30", "T30 0'a' 96'b'"} << S{};
    // "Hi" is 2 × 12 = 24 dots wide. Centred it starts at (576 − 24) / 2 = 276; right-aligned it
    // starts at 576 − 24 = 552.
    QTest::newRow("alignment centre and right") << L{"\x1b"
                                                     "a\x01Hi\n\x1b"
                                                     "a2Hi\n"}
                                                << S{"T30 276'Hi'", "T30 552'Hi'"} << S{};
    QTest::newRow("bold, underline, reverse in one line")
        << L{bytes("\x1b"
                   "E\x01"
                   "B\x1b"
                   "E\x00"
                   "\x1b-\x02U\x1b-0\x1d"
                   "B\x01R\x1d"
                   "B\x00\n")}
        << S{"T30 0'B'[b] 12'U'[u2] 24'R'[r]"} << S{};
    // Doubling the 24-dot character height gives 48, which is more than the default 30-dot line.
    QTest::newRow("character size: tallest sets the line")
        << L{bytes("a\x1d!\x11W\x1d!\x00\n")} << S{"T48 0'a' 12'W'[w2h2]"} << S{};
    QTest::newRow("print mode byte")
        << L{"\x1b!\x38X\n\x1b!\x81y\n"} << S{"T48 0'X'[b w2h2]", "T30 0'y'[u1 B]"} << S{};
    // A 10-dot spacing is less than the 24-dot character, so the line is 24 tall. Going back to
    // the default gives 30.
    QTest::newRow("line spacing set and back to default")
        << L{"\x1b"
             "3\x0a"
             "a\nb\n\x1b"
             "2c\n"}
        << S{"T24 0'a'", "T24 0'b'", "T30 0'c'"} << S{};
    QTest::newRow("feed n lines and n dots: a line fed n dots in all, an empty one n more")
        << L{bytes("a\x1b"
                   "d\x03"
                   "b\x1bJ\x32\x1bJ\x00"
                   "c\x1bJ\x10\x1bJ\x32")}
        << S{"T30 0'a'", "T30", "T30", "T50 0'b'", "T24 0'c'", "T50"} << S{};
    QTest::newRow("8-dot bands fed by their height join up")
        << L{bytes("\x1b*\x00\x01\x00\xff\x1bJ\x18\x1b*\x00\x01\x00\xff\x1bJ\x18")}
        << S{"I24 @0 2x24 *1x1", "I24 @0 2x24 *1x1"} << S{};
    // 50 characters fill 48 columns, and the remaining 2 start a new line.
    QTest::newRow("a full line wraps at 48 columns")
        << L{QByteArray(50, 'x') + '\n'} << S{"T30 0'" + QString(48, 'x') + "'", "T30 0'xx'"}
        << S{};
    QTest::newRow("initialise drops the unprinted line and the modes") << L{"\x1b"
                                                                            "E\x01"
                                                                            "\x1b"
                                                                            "a\x01lost\x1b@x\n"}
                                                                       << S{"T30 0'x'"} << S{};
    // Each cut ends the open line first. The cut with a feed also adds a 40-dot empty line before
    // its partial cut.
    QTest::newRow("cuts print the line first")
        << L{bytes("end\x1dV\x00more\x1dV1\x1dVB\x28")}
        << S{"T30 0'end'", "cut", "T30 0'more'", "partial cut", "T40", "partial cut"} << S{};
    QTest::newRow("command split across two writes") << L{"\x1b",
                                                          "E\x01"
                                                          "Bo",
                                                          "ld\x1d", "!", "\x11W\n"}
                                                     << S{"T48 0'Bold'[b] 48'W'[b w2h2]"} << S{};
    // Both occurrences are skipped, but the message appears once in the trace.
    QTest::newRow("unknown command skipped, listed once")
        << L{"A\x1b\x07"
             "B\x1b\x07"
             "C\n"}
        << S{"T30 0'ABC'"} << S{"skipped ESC <07> (2 bytes): not printed"};
    QTest::newRow("unknown form of a known command skips two bytes")
        << L{"\x1dv1AB\n"} << S{"T30 0'1AB'"} << S{"skipped GS v (2 bytes): not printed"};
    QTest::newRow("commands not printed are skipped by their length, named once")
        << L{"\x1bp0\x19\xfa"
             "D\x1b"
             "e\x02"
             "E\x1c"
             "p\x01"
             "0F\x1bp0\x19\xfa\n"}
        << S{"T30 0'DEF'"}
        << S{"skipped ESC p (5 bytes): drawer pulse, answered by the printer",
             "skipped ESC e (3 bytes): print and feed backward, not printed",
             "skipped FS p (4 bytes): print a stored image, not printed"};
    // The bars are 95 modules at 2 dots, which is 190 dots, centred at (576 − 190) / 2 = 193. The
    // 13 readable characters are 156 dots, centred under the bars at 193 + (190 − 156) / 2 = 210.
    QTest::newRow("EAN13 with readable text below, centred")
        << L{QByteArray("\x1b"
                        "a1\x1dH\x02\x1dh\x40\x1dw\x02\x1dk\x02"
                        "501234567890") +
             '\0'}
        << S{"I64 @193 95x1 *2x64", "T30 210'5012345678900'"} << S{};
    // The readable text is centred on the bars, not on the paper. The bars are 112 × 3 = 336 dots
    // at x 0, and 7 characters take 84 dots, so the text starts at (336 − 84) / 2 = 126.
    QTest::newRow("CODE128 function B with readable text above")
        << L{"\x1dH1\x1dh\x20\x1dkI\x09{BABC-123"} << S{"T30 126'ABC-123'", "I32 @0 112x1 *3x32"}
        << S{};
    // The refusal also consumes the data up to its NUL, so only "next" is printed.
    QTest::newRow("EAN13 with letters is refused, data not printed")
        << L{QByteArray("\x1dk\x02"
                        "12AB") +
             '\0' + "next\n"}
        << S{"T30 0'next'"} << S{"barcode refused: EAN13 data needs 12 or 13 digits"};
    QTest::newRow("UPC-A of the wrong length is refused")
        << L{"\x1dkA\x05"
             "12345after\n"}
        << S{"T30 0'after'"} << S{"barcode refused: UPC-A data needs 11 or 12 digits"};
    QTest::newRow("CODE128 without a code set is refused")
        << L{"\x1dkI\x03"
             "ABC\n"}
        << S{"T30"} << S{"barcode refused: CODE128 data must start with a code set ({A, {B or {C)"};
    QTest::newRow("barcode wider than the paper is refused")
        << L{"\x1dw\x06\x1dkI\x16{B0123456789ABCDEFGHIJ\n"} << S{"T30"}
        << S{"barcode refused: CODE128 wider than the paper"};
    // 21 modules at 4 dots each make an image 84 dots tall.
    QTest::newRow("QR code: size, level, store, print")
        << L{gsk('C', "\x04") + gsk('E', "1") + gsk('P', "0CORVANE") + gsk('Q', "0")}
        << S{"I84 @0 21x21 *4x4"} << S{};
    QTest::newRow("QR code print with nothing stored")
        << L{gsk('Q', "0")} << S{} << S{"QR code refused: no data stored"};
    QTest::newRow("raster image, plain and quadruple")
        << L{QByteArray("\x1dv0\x00\x01\x00\x02\x00\xff\x81", 10),
             QByteArray("\x1dv0\x03\x01\x00\x01\x00\xf0", 9)}
        << S{"I2 @0 8x2 *1x1", "I2 @0 8x1 *2x2"} << S{};
    // Single-density modes double each column across, so 2 columns become 4 dots. Eight-dot modes
    // are three dots tall per dot, and both sizes end up 24 rows high.
    QTest::newRow("bit images: each mode's size in dots")
        << L{bytes("\x1b"
                   "3\x00"),
             bytes("\x1b*\x00\x02\x00\xff\x01\n\x1b*\x01\x02\x00\xff\x01\n"),
             bytes("\x1b* \x02\x00\xff\x01\x02\x03\x04\x05\n"),
             bytes("\x1b*!\x02\x00\xff\x01\x02\x03\x04\x05\n")}
        << S{"I24 @0 4x24 *1x1", "I24 @0 2x24 *1x1", "I24 @0 4x24 *1x1", "I24 @0 2x24 *1x1"} << S{};
    // Three double-density columns and one single-density column (doubled to 2) make 5 dots.
    // Centred, that starts at (576 − 5) / 2 = 285, and the line keeps the 30-dot spacing.
    QTest::newRow("bit images side by side make one line, centred, spacing kept")
        << L{bytes("\x1b"
                   "a\x01\x1b*\x01\x03\x00\xff\xff\xff\x1b*\x00\x01\x00\x01\n")}
        << S{"I30 @285 5x24 *1x1"} << S{};
    QTest::newRow("bit image of an unknown mode is refused")
        << L{bytes("\x1b*\x02\x01\x00\xffok\n")} << S{"T30 0'ok'"}
        << S{"bit image refused: mode 2 (0, 1, 32 or 33)"};
    // The second print finds the buffer already emptied by the first, so it is refused.
    QTest::newRow("graphics stored, printed doubled, buffer emptied by printing")
        << L{graphics(112, bytes("0\x02\x02"
                                 "1\x08\x00\x02\x00\xff\x81")),
             graphics(50, {}), graphics(50, {})}
        << S{"I4 @0 8x2 *2x2"} << S{"graphics print refused: nothing stored"};
    // A 2-dot-wide picture centred on the paper starts at (576 − 2) / 2 = 287.
    QTest::newRow("graphics with four length bytes, column format, centred")
        << L{"\x1b"
             "a1",
             graphics(113,
                      bytes("0\x01\x01"
                            "1\x02\x00\x08\x00\xf0\x0f"),
                      true),
             graphics(2, {}, true)}
        << S{"I8 @287 2x8 *1x1"} << S{};
    // The area starts at 32 and is 504 wide, so it ends at 536. An 8-dot picture set to the right
    // starts at 528, and a 1-dot bit image starts at 535.
    QTest::newRow("pictures justified in the print area that GS L and GS W set")
        << L{bytes("\x1dL\x20\x00\x1dW\xf8\x01\x1b"
                   "a\x02"),
             graphics(112, bytes("0\x01\x01"
                                 "1\x08\x00\x01\x00\xff")) +
                 graphics(50, {}) + bytes("\x1b*!\x01\x00\x80\x00\x00\n")}
        << S{"I1 @528 8x1 *1x1", "I30 @535 1x24 *1x1"} << S{};
    QTest::newRow("graphics kept under a key, printed by it")
        << L{graphics(67, bytes("0A1\x01\x08\x00\x01\x00"
                                "1\xff")),
             graphics(69, "A1\x01\x02"), graphics(85, "A1\x01\x01")}
        << S{"I2 @0 8x1 *1x2"} << S{"graphics print refused: no graphics under key A1"};
    // 16 × 2 dots need 16 / 8 × 2 = 4 bytes, and only 1 came. The capacity query that follows is
    // not printed, and it is traced as skipped.
    QTest::newRow("graphics shorter than their size are refused, capacity not drawn")
        << L{graphics(112, bytes("0\x01\x01"
                                 "1\x10\x00\x02\x00\xff")),
             graphics(48, {})}
        << S{}
        << S{"graphics refused: 16x2 dots need 4 bytes of data, 1 came",
             "skipped GS ( L (7 bytes): graphics, not printed"};
    // Font B characters are 9 dots wide, so 12 characters take 108 dots. Centred under the 156 × 2
    // = 312-dot bars, that is (312 − 108) / 2 = 102.
    QTest::newRow("CODE128 with code sets B and C, readable text in font B")
        << L{bytes("\x1d"
                   "f1\x1dH2\x1dh\x10\x1dw\x02\x1dkI\x10{BCV-{C\x14\x18{B-{C\x00\x01")}
        << S{"I16 @0 156x1 *2x16", "T30 102'CV-2024-0001'[B]"} << S{};
    QTest::newRow("CODE128 data a code set cannot carry is refused")
        << L{bytes("\x1dkI\x04{C\x64\x01\x1dkI\x03{Aa\x1dkI\x04{B{Xok\n")} << S{"T30 0'ok'"}
        << S{"barcode refused: CODE128 data has byte 100 in code set C (0 to 99)",
             "barcode refused: CODE128 data has byte 97, not in code set A",
             "barcode refused: CODE128 data has {X in code set B"};
    QTest::newRow("CODE128 and GS1-128 of function characters alone are refused")
        << L{bytes("\x1dH\x02\x1dkI\x04{B{1\x1dkJ\x00\x1dkI\x04{A{Cok\n")} << S{"T30 0'ok'"}
        << S{"barcode refused: CODE128 data has no characters",
             "barcode refused: GS1-128 data has no characters",
             "barcode refused: CODE128 data has no characters"};
    QTest::newRow("PDF417: columns, module width, row height, store, print")
        << L{pdf417('A', "\x02") + pdf417('C', "\x02") + pdf417('D', "\x04") +
             pdf417('P', "0CORVANE") + pdf417('Q', "0")}
        << S{"I56 @0 103x7 *2x8"} << S{};
    QTest::newRow("PDF417 print with nothing stored")
        << L{pdf417('Q', "0")} << S{} << S{"PDF417 refused: no data stored"};
    // The raster command is rebuilt across all three writes before the text that follows it.
    QTest::newRow("raster image split across three writes")
        << L{"\x1dv", QByteArray("0\x00\x02\x00\x01\x00\xaa", 7), "\x55ok\n"}
        << S{"I1 @0 16x1 *1x1", "T30 0'ok'"} << S{};
}

void tst_ReceiptRenderer::rendersCommandsIntoLines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, trace);
    const Rendered r = render(writes);
    QCOMPARE(r.lines, lines);
    QCOMPARE(r.trace, trace);
}

// The stream mixes text, a barcode, a QR code, a raster image, code pages, positions and skipped
// commands. The renderer must give the same result whatever the split.
void tst_ReceiptRenderer::aStreamSplitAnywhereRendersTheSame()
{
    QByteArray stream = bytes("\x1b@\x1b"
                              "a1\x1b!\x38"
                              "CORVANE\n\x1b!\x00"
                              "Total\t4.45\n");
    stream += QByteArray("\x1dH\x02\x1dk\x02"
                         "501234567890") +
              '\0';
    stream += gsk('P', "0RECEIPT 1042") + gsk('Q', "0");
    stream += QByteArray("\x1dv0\x00\x01\x00\x02\x00\xff\x81", 10);
    stream += bytes("\x1bt\x13\x1bR\x02\x1dL\x10\x00\x1dW\x00\x02\x1b"
                    "D\x04\x0c\x00"
                    "5 \xd5\t[x]\x1b$\x00\x01y\x1b\\\xf0\xff"
                    "z\x1c&\xb0\xa1\x1c.\xc4\n");
    stream += "\x1bp0\x19\xfa\x1b\x07"
              "end\x1dV1";
    const Rendered whole = render({stream});
    QVERIFY(whole.lines.size() > 6);
    // Every two-way split point is tried, and both the lines and the trace must match those of the
    // whole stream.
    for (qsizetype at = 1; at < stream.size(); ++at) {
        const Rendered split = render({stream.left(at), stream.mid(at)});
        QCOMPARE(split.lines, whole.lines);
        QCOMPARE(split.trace, whole.trace);
    }
    // Here each byte is a write of its own. Only the lines are compared for this split.
    QList<QByteArray> bytes;
    for (const char c : stream)
        bytes.append(QByteArray(1, c));
    QCOMPARE(render(bytes).lines, whole.lines);

    // A 58 mm roll: the same stream on 32 columns.
    const Rendered narrow = render({stream}, PaperFormat::forModel(QStringLiteral("R615DX")));
    // 32 columns of 12 dots make 384 dots. Double-width "CORVANE" is 7 × 24 = 168 dots, centred at
    // (384 − 168) / 2 = 108.
    QCOMPARE(narrow.lines.at(0), QStringLiteral("T48 108'CORVANE'[b w2h2]"));
}

void tst_ReceiptRenderer::barcodeModulesComeFromTheEncoder()
{
    // EAN13 starts and ends with the guard bars 101 and has its centre guard 01010 at 45.
    const ReceiptSymbols::Result ean =
        ReceiptSymbols::barcode(ReceiptSymbols::Barcode::Ean13, "501234567890");
    QVERIFY(ean.ok());
    QCOMPARE(ean.modules.width, 95);
    QString bars;
    for (int x = 0; x < ean.modules.width; ++x)
        bars += ean.modules.pixel(x, 0) ? QLatin1Char('1') : QLatin1Char('0');
    QVERIFY(bars.startsWith(QLatin1String("101")));
    QVERIFY(bars.endsWith(QLatin1String("101")));
    QCOMPARE(bars.mid(45, 5), QStringLiteral("01010"));
    QCOMPARE(ean.readable, QByteArray("5012345678900"));
    // A wrong check digit is refused by the encoder.
    QVERIFY(!ReceiptSymbols::barcode(ReceiptSymbols::Barcode::Ean13, "5012345678901").ok());

    // The QR code's finder pattern: a dark ring, a light ring and a dark 3x3 centre.
    const ReceiptSymbols::Result qr = ReceiptSymbols::qrCode("CORVANE", 1);
    QVERIFY(qr.ok());
    QCOMPARE(qr.modules.width, 21);
    for (int i = 0; i < 7; ++i) {
        QVERIFY(qr.modules.pixel(i, 0) && qr.modules.pixel(0, i) && qr.modules.pixel(20 - i, 0));
        QVERIFY(qr.modules.pixel(i, 6) && qr.modules.pixel(6, i) && qr.modules.pixel(i, 20));
    }
    QVERIFY(!qr.modules.pixel(1, 1) && !qr.modules.pixel(5, 5) && !qr.modules.pixel(7, 0));
    QVERIFY(qr.modules.pixel(2, 2) && qr.modules.pixel(4, 4));

    // Our CODE128 symbol characters, check character and stop, bar for bar as libzint draws
    // them where it picks set B too (a lowercase letter first makes it).
    for (char c = ' '; c < 127; ++c) {
        // A lowercase first letter makes libzint start in set B as well, so the two symbols can be
        // compared code for code. In our data, '{' is the code-set escape, so it is sent doubled.
        const QByteArray text = QByteArray("a") + c;
        // The symbol created by ZBarcode_Create is freed by ZBarcode_Delete whenever the scope
        // ends, including after a failed QCOMPARE.
        std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> z(ZBarcode_Create(), ZBarcode_Delete);
        z->symbology = BARCODE_CODE128;
        QCOMPARE(ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char *>(text.data()),
                                 int(text.size())),
                 0);
        const RasterImage ours = ReceiptSymbols::barcode(ReceiptSymbols::Barcode::Code128,
                                                         "{B" + QByteArray(text).replace("{", "{{"))
                                     .modules;
        QCOMPARE(ours.width, z->width);
        // Row 0 of libzint's encoded_data packs 8 modules per byte, lowest bit first. Module x is
        // therefore bit x & 7 of byte x >> 3.
        for (int x = 0; x < ours.width; ++x)
            QCOMPARE(ours.pixel(x, 0), bool((z->encoded_data[0][x >> 3] >> (x & 7)) & 1));
    }
}

void tst_ReceiptRenderer::picturesKeepTheirDots_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("picture");

    // Single density doubles each dot across; 8-dot modes make each dot three dots tall.
    QTest::newRow("8-dot single density")
        << bytes("\x1b*\x00\x01\x00\xa0\n") << QStringLiteral("##/##/##/../../../##/##/##");
    // Bit 7 of the first of the three bytes is the top dot, and bit 0 of the last byte is dot 24.
    // The 22 blank rows in between stay in the string because a dark row follows them.
    QTest::newRow("24-dot double density: top and bottom dot of one column")
        << bytes("\x1b*!\x01\x00\x80\x00\x01\n")
        << QStringLiteral("#/") + QStringLiteral("./").repeated(22) + QStringLiteral("#");
    QTest::newRow("raster graphics: rows") << graphics(112, bytes("0\x01\x01"
                                                                  "1\x03\x00\x02\x00\xa0\x40")) +
                                                  graphics(50, {})
                                           << QStringLiteral("#.#/.#.");
    QTest::newRow("column graphics: columns") << graphics(113, bytes("0\x01\x01"
                                                                     "1\x02\x00\x03\x00\xa0\x40")) +
                                                     graphics(50, {})
                                              << QStringLiteral("#./.#/#.");
    // Dots from either colour plane print black, so the two planes combine into "##".
    QTest::newRow("two colours of one picture both print black")
        << graphics(112, bytes("4\x01\x01"
                               "1\x02\x00\x01\x00\x80")) +
               graphics(112, bytes("4\x01\x01"
                                   "2\x02\x00\x01\x00\x40")) +
               graphics(50, {})
        << QStringLiteral("##");
    QTest::newRow("keyed graphics with two colours") << graphics(83, bytes("0K1\x02\x03\x00\x01\x00"
                                                                           "1\x80"
                                                                           "2\x20")) +
                                                            graphics(85, "K1\x01\x01")
                                                     << QStringLiteral("#.#");
}

void tst_ReceiptRenderer::picturesKeepTheirDots()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, picture);
    ReceiptRenderer renderer;
    renderer.feed(command);
    const QList<ReceiptLine> lines = renderer.takeLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.constFirst().kind, ReceiptLine::Kind::Image);
    QCOMPARE(dots(lines.constFirst().image), picture);
}

void tst_ReceiptRenderer::code128KeepsTheHostsCodeSets_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QByteArray>("readable");
    using V = QList<int>;

    // Start A/B/C 103/104/105, code C/B/A 99/100/101, FNC1 102, shift 98, FNC2 97, FNC3 96.
    QTest::newRow("set A with a control character")
        << bytes("{AAB\x09") << V{103, 33, 34, 73} << QByteArray("AB ");
    QTest::newRow("set C pairs, then B")
        << bytes("{C\x0c\x22{Bx") << V{105, 12, 34, 100, 88} << QByteArray("1234x");
    QTest::newRow("FNC1 first, in set C")
        << bytes("{C{1\x01\x02") << V{105, 102, 1, 2} << QByteArray("0102");
    QTest::newRow("brace, shift, FNC2, FNC3, FNC4 in set B")
        << bytes("{Ba{{{S\x0a{2{3{4b") << V{104, 65, 91, 98, 74, 97, 96, 100, 66}
        << QByteArray("a{\nb");
    QTest::newRow("FNC4 in set A, same set chosen twice")
        << bytes("{A{4A{AB") << V{103, 101, 33, 34} << QByteArray("AB");
}

void tst_ReceiptRenderer::code128KeepsTheHostsCodeSets()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, values);
    QFETCH(QByteArray, readable);
    const ReceiptCode128::Symbol symbol = ReceiptCode128::encode(data);
    QCOMPARE(symbol.error, QString());
    // The last two values are the check character and the stop code 106. The expected values leave
    // out both.
    QCOMPARE(symbol.values.mid(0, symbol.values.size() - 2), values);
    QCOMPARE(symbol.values.constLast(), 106);
    QCOMPARE(symbol.readable, readable);
}

// Each row feeds bytes under a code page or character set, and the text of the single line must
// come out as the expected characters.
void tst_ReceiptRenderer::codePagesGiveTheCharactersPrinted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("trace");
    using S = QStringList;

    QTest::newRow("437 by default")
        << QByteArray("Caf\x82 M\x81ller, Se\xa4or") << u"Café Müller, Señor"_qs << S{};
    QTest::newRow("437 rules and blocks")
        << QByteArray("\xc4\xc4\xcd\xcd\xb0\xb1\xb2\xdb") << u"──══░▒▓█"_qs << S{};
    QTest::newRow("858 with the euro") << QByteArray("\x1bt\x13"
                                                     "Caf\x82 M\x81ller, Se\xa4or: 5 \xd5 paid")
                                       << u"Café Müller, Señor: 5 € paid"_qs << S{};
    QTest::newRow("1252") << QByteArray("\x1bt\x10"
                                        "Caf\xe9 M\xfcller, Se\xf1or: 5 \x80 paid")
                          << u"Café Müller, Señor: 5 € paid"_qs << S{};
    QTest::newRow("Greek 737") << QByteArray("\x1bt\x0e\x89\x98\xa2\x9e\xa3\xe2\xa8\x98")
                               << u"Καλημέρα"_qs << S{};
    QTest::newRow("Greek 869") << QByteArray("\x1bt\x26\xb5\xd6\xe5\xe1\xe6\x9d\xeb\xd6")
                               << u"Καλημέρα"_qs << S{};
    QTest::newRow("Greek 1253") << QByteArray("\x1bt\x2f\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1")
                                << u"Καλημέρα"_qs << S{};
    QTest::newRow("Cyrillic 866") << QByteArray("\x1bt\x11\x8f\xe0\xa8\xa2\xa5\xe2") << u"Привет"_qs
                                  << S{};
    QTest::newRow("Cyrillic 855") << QByteArray("\x1bt\x22\xdd\xe1\xb7\xeb\xa8\xe5") << u"Привет"_qs
                                  << S{};
    QTest::newRow("Cyrillic 1251")
        << QByteArray("\x1bt\x2e\xcf\xf0\xe8\xe2\xe5\xf2") << u"Привет"_qs << S{};
    QTest::newRow("857 has the euro at D5") << QByteArray("\x1bt\x0d\xd5") << u"€"_qs << S{};
    QTest::newRow("Turkish 857 and 1254") << QByteArray("\x1bt\x0d\x9e"
                                                        "i\x9f"
                                                        "li \x1bt\x30\xde"
                                                        "i\xfe"
                                                        "li")
                                          << u"Şişli Şişli"_qs << S{};
    QTest::newRow("Baltic 775 and 1257") << QByteArray("\x1bt\x21R\x8cga \x1bt\x33R\xee"
                                                       "ga")
                                         << u"Rīga Rīga"_qs << S{};
    QTest::newRow("852") << QByteArray("\x1bt\x12\x9d\xa2"
                                       "d\xab")
                         << u"Łódź"_qs << S{};
    QTest::newRow("Katakana page: rules and half-width kana")
        << QByteArray("\x1bt\x01\x9c\x95\x91\x95\x9d\xb1") << u"╭─┬─╮ｱ"_qs << S{};
    // After initialise, byte E9 is read in page 437 again, not in 1252.
    QTest::newRow("initialise goes back to 437")
        << QByteArray("\x1bt\x10\x1b@\xe9") << u"Θ"_qs << S{};
    // The unknown page is traced, and 1252 stays in use, so E9 still prints é.
    QTest::newRow("unknown page keeps the one in use")
        << QByteArray("\x1bt\x10\x1bt\x63\xe9") << u"é"_qs
        << S{"ESC t 99 ignored: no such code page here, WPC1252 kept"};
    QTest::newRow("international sets replace ASCII") << bytes("\x1bR\x02[\\]{|}~\x1bR\x03#"
                                                               "\x1bR\x00#")
                                                      << u"ÄÖÜäöüß£#"_qs << S{};
    // The two-byte pair is stepped over and not printed, while C4 after FS . is read in page 437
    // again.
    QTest::newRow("two-byte characters are not printed, pairs stepped over")
        << QByteArray("\x1c&A\xb0\xa1"
                      "B\x1c.\xc4")
        << u"AB─"_qs << S{"skipped two-byte characters (two-byte mode set by FS &): not printed"};
}

// Bytes through the code page and character set in use become the characters drawn.
void tst_ReceiptRenderer::codePagesGiveTheCharactersPrinted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, trace);
    QStringList traced;
    ReceiptRenderer renderer;
    renderer.setTrace([&traced](const QString &t) { traced << t; });
    renderer.feed(bytes + '\n');
    const QList<ReceiptLine> lines = renderer.takeLines();
    QCOMPARE(lines.size(), 1);
    // text needs the format, so the line is read back with the renderer's own format.
    QCOMPARE(lines.at(0).text(renderer.format()), text);
    QCOMPARE(traced, trace);
}

// Each row feeds bytes that place text, and the lines must start at the expected dots.
void tst_ReceiptRenderer::textGoesToItsPositionInDots_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("trace");
    using S = QStringList;

    // The positions 200 and 400 are whole dots counted from the left edge, so each column starts
    // at the same x on both lines.
    QTest::newRow("columns by absolute position")
        << bytes("Item\x1b$\xc8\x00Qty\x1b$\x90\x01Price\n"
                 "Sourdough loaf\x1b$\xc8\x00"
                 "1\x1b$\x90\x01"
                 "14.20\n")
        << S{"T30 0'Item' 200'Qty' 400'Price'", "T30 0'Sourdough loaf' 200'1' 400'14.20'"} << S{};
    // A plus 24 puts B at 12 + 24 = 36. Minus 24 from B's end at 48 puts C at 24. The last move
    // would go past the area, so D follows C.
    QTest::newRow("relative position, both ways; past the area ignored")
        << bytes("A\x1b\\\x18\x00"
                 "B\x1b\\\xe8\xff"
                 "C\x1b\\\xff\x7f"
                 "D\n")
        << S{"T30 0'A' 36'B' 24'CD'"} << S{};
    // The area starts at 48 and is 480 wide. Six characters take 72 dots, centred at 48 + (480 −
    // 72) / 2 = 252. Right-aligned R starts at 48 + 480 − 12 = 516.
    QTest::newRow("centred in the print area of GS L and GS W")
        << bytes("\x1dL\x30\x00\x1dW\xe0\x01\x1b"
                 "a\x01HEADER\n\x1b"
                 "a\x02R\n")
        << S{"T30 252'HEADER'", "T30 516'R'"} << S{};
    // The left margin alone puts the first picture at 100. With a width of 64 set to the right,
    // the second ends at 164 and starts at 156.
    QTest::newRow("pictures go in the print area too")
        << bytes("\x1dL\x64\x00\x1dv0\x00\x01\x00\x01\x00\xff\x1dW\x40\x00\x1b"
                 "a\x02\x1dv0\x00\x01\x00\x01\x00\xff")
        << S{"I1 @100 8x1 *1x1", "I1 @156 8x1 *1x1"} << S{};
    // A width of 120 holds 10 columns. GS L inside a line is ignored and traced.
    QTest::newRow("print area wraps; GS L inside a line ignored")
        << bytes("\x1dW\x78\x00"
                 "0123456789AB\x1dL\x10\x00\n")
        << S{"T30 0'0123456789'", "T30 0'AB'"} << S{"GS L 16 ignored: not at the start of a line"};
    // Stops at columns 10 and 20 are 120 and 240 dots. A third tab has no stop, so d follows c.
    QTest::newRow("tab stops set, past the last one a tab does nothing")
        << bytes("\x1b"
                 "D\x0a\x14\x00"
                 "a\tb\tc\td\n\x1b"
                 "D\x00x\ty\n")
        << S{"T30 0'a' 120'b' 240'cd'", "T30 0'xy'"} << S{};
    // With double width set, stop 2 counts double-width columns, which puts it at 2 × 24 = 48
    // dots.
    QTest::newRow("tab stops count double-width columns") << bytes("\x1d!\x10\x1b"
                                                                   "D\x02\x00\x1d!\x00\tz\n")
                                                          << S{"T30 48'z'"} << S{};
    // Spacing 4 makes each character 16 dots wide, so c starts after two of them at 32.
    QTest::newRow("right-side spacing widens each character") << bytes("\x1b \x04"
                                                                       "ab\x1b \x00"
                                                                       "c\n")
                                                              << S{"T30 0'ab'[s4] 32'c'"} << S{};
    // 64 columns of 9 dots fill the same 576 dots as 48 columns of 12.
    QTest::newRow("font B: 64 columns on 80 mm")
        << QByteArray("\x1bM\x01") + QByteArray(66, 'x') + '\n'
        << S{"T30 0'" + QString(64, 'x') + "'[B]", "T30 0'xx'[B]"} << S{};
    QTest::newRow("double strike, italic, rotation, upside down")
        << bytes("\x1bG\x01g\x1bG\x00\x1b"
                 "41i\x1b"
                 "40\x1bV\x01v\x1bV\x00\n\x1b{\x01up\n")
        << S{"T30 0'g'[b] 12'i'[i] 24'v'[v]", "U30 0'up'"} << S{};
    QTest::newRow("two-byte underline and print mode named once")
        << bytes("\x1c-\x01\x1c!\x04\x1c-\x00x\n") << S{"T30 0'x'"}
        << S{"skipped FS - (3 bytes): two-byte character underline, not printed",
             "skipped FS ! (3 bytes): two-byte character print mode, not printed"};
}

// Positions, margins, tab stops and character widths place text in the printer's dots.
void tst_ReceiptRenderer::textGoesToItsPositionInDots()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, trace);
    const Rendered r = render({bytes});
    QCOMPARE(r.lines, lines);
    QCOMPARE(r.trace, trace);
}

void tst_ReceiptRenderer::commandLengthsFromTheirBytes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("length");

    // Each row is a whole command and its full length. The test adds bytes after it, so a length
    // that overshoots would be noticed.
    QTest::newRow("ESC 4 italic") << QByteArray("\x1b"
                                                "41")
                                  << 3;
    QTest::newRow("ESC $ position") << QByteArray("\x1b$\x10\x01", 4) << 4;
    QTest::newRow("ESC D tab stops to NUL") << bytes("\x1b"
                                                     "D\x08\x10\x18\x00")
                                            << 6;
    // Stop bytes are taken until a NUL or until 32 of them, so this command is 2 + 32 = 34 bytes.
    QTest::newRow("ESC D stops past 32 end it") << QByteArray("\x1b"
                                                              "D") +
                                                       QByteArray(40, '\x01')
                                                << 34;
    QTest::newRow("ESC * 24-dot image") << QByteArray("\x1b*\x21\x02\x00", 5) + "abcdef" << 11;
    QTest::newRow("ESC & two user characters")
        << QByteArray("\x1b&\x03\x41\x42\x02", 6) + "abcdef" + "\x01" + "xyz" << 16;
    QTest::newRow("GS ( L counted") << QByteArray("\x1d(L\x03\x00", 5) + "0p1" << 8;
    // The four length bytes give 258 data bytes, so the command is 7 + 258 = 265.
    QTest::newRow("GS 8 L counted by four bytes") << QByteArray("\x1d"
                                                                "8L\x02\x01\x00\x00",
                                                                7) +
                                                         QByteArray(258, 'x')
                                                  << 265;
    QTest::newRow("GS ( k counted") << QByteArray("\x1d(k\x04\x00", 5) + "1P0A" << 9;
    QTest::newRow("GS k NUL-ended") << bytes("\x1dk\x04"
                                             "ABC\x00")
                                    << 7;
    QTest::newRow("GS k counted") << QByteArray("\x1dkI\x03{BA") << 7;
    QTest::newRow("GS v 0 raster") << QByteArray("\x1dv0\x00\x02\x00\x02\x00", 8) + "abcd" << 12;
    QTest::newRow("GS * downloaded image")
        << QByteArray("\x1d*\x01\x02") + QByteArray(16, 'x') << 20;
    QTest::newRow("GS V with feed") << QByteArray("\x1dVB\x10") << 4;
    QTest::newRow("FS q two stored images")
        << QByteArray("\x1cq\x02\x01\x00\x01\x00", 7) + QByteArray(8, 'x') +
               QByteArray("\x01\x00\x02\x00", 4) + QByteArray(16, 'x')
        << 35;
    QTest::newRow("DLE DC4 drawer pulse") << QByteArray("\x10\x14\x01\x00\x01", 5) << 5;
    QTest::newRow("DLE DC4 clear buffers")
        << QByteArray("\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08", 10) << 10;
    QTest::newRow("unknown GS v form") << QByteArray("\x1dv1") << 2;
    // DLE followed by an unknown byte is taken as the single DLE byte.
    QTest::newRow("lone DLE") << QByteArray("\x10x") << 1;
}

// The whole command gives its length; any first part of it asks for more, never for less
// than it has nor more than the whole.
void tst_ReceiptRenderer::commandLengthsFromTheirBytes()
{
    // ReceiptCommands::length returns the whole length when enough bytes are there. For a
    // cut-short command it returns the negative of a length it still needs.
    QFETCH(QByteArray, command);
    QFETCH(int, length);
    const QByteArray data = command + "after";
    QCOMPARE(ReceiptCommands::length(data.constData(), data.size()), length);
    for (qsizetype k = 1; k < length; ++k) {
        const qsizetype got = ReceiptCommands::length(data.constData(), k);
        // With only k bytes, the length asked for must be more than k, so the caller waits for
        // more. It must also be at most the whole length, so the caller never waits for bytes that
        // will not come.
        QVERIFY2(got < 0 && -got > k && -got <= length, qPrintable(QString::number(k)));
    }
}

void tst_ReceiptRenderer::code128ChoosesCodeSetsForPlainText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("gs1");
    QTest::addColumn<QByteArray>("chosen");

    QTest::newRow("letters, then a run of digits")
        << QByteArray("CV-2024-0001") << false << bytes("{BCV-{C\x14\x18{B-{C\x00\x01");
    // Five digits are an odd run, so one of them goes in set B. The other four go in set C as the
    // pairs 23 and 45.
    QTest::newRow("odd run: one digit in B first")
        << QByteArray("A12345") << false << bytes("{BA1{C\x17\x2d");
    // Runs of two digits are not worth a switch to set C. The literal brace in the text is written
    // doubled in the result.
    QTest::newRow("short runs stay in B, a brace doubled")
        << QByteArray("a12b{") << false << QByteArray("{Ba12b{{");
    QTest::newRow("control character in A") << QByteArray("\tX") << false << QByteArray("{A\tX");
    // FNC1 is placed first, and the host's own {1 is kept where it separates fields.
    QTest::newRow("GS1-128 starts with FNC1, keeps the host's FNC1")
        << QByteArray("0109501101530003{110AB") << true
        << bytes("{C{1\x01\x09\x32\x0b\x01\x35\x00\x03{1\x0a{BAB");
}

void tst_ReceiptRenderer::code128ChoosesCodeSetsForPlainText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, gs1);
    QFETCH(QByteArray, chosen);
    QCOMPARE(ReceiptCode128::withCodeSets(text, gs1), chosen);
    // The code sets chosen for plain text must also encode without error.
    QVERIFY(ReceiptCode128::encode(chosen).error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ReceiptRenderer)
#include "tst_receiptrenderer.moc"
