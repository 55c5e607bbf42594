#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The commands of a receipt printer as bytes: one table of every command the printers know,
// with how long each is, what the receipt does with it and its name. The virtual printer
// steps over a command's parameters and data by it, and the renderer dispatches by it.
class ReceiptCommands
{
public:
    static constexpr quint8 HT = 0x09;
    static constexpr quint8 LF = 0x0A;
    static constexpr quint8 DLE = 0x10;
    static constexpr quint8 ESC = 0x1B;
    static constexpr quint8 FS = 0x1C;
    static constexpr quint8 GS = 0x1D;

    // How a command's length follows from its bytes; `size` is the command's fixed part.
    enum class Rule : quint8 {
        Fixed,          // size bytes
        Counted,        // pL pH follow the size bytes of the head: that many bytes more
        Counted4,       // p1 p2 p3 p4 follow the head, least significant first
        NulEnded,       // parameters after the head up to a NUL, at most size of them
        ColumnImage,    // ESC * m nL nH: nL + 256 nH columns of 1 or 3 bytes
        RasterImage,    // GS v 0 m xL xH yL yH: x bytes by y rows
        DefinedImage,   // GS * x y: x * 8 columns of y bytes
        Barcode,        // GS k m: NUL-ended data for m 0 to 6, counted by n for m 65 up
        Cut,            // GS V m [n]: n only with the feeding forms
        RealTime,       // DLE DC4 fn: its parameters depend on fn
        UserCharacters, // ESC & y c1 c2, then each character's width x and x * y bytes
        StoredImages,   // FS q n, then n images of xL xH yL yH and their bytes
    };

    // What the receipt does with a command: each one drawn by the renderer has its own
    // operation; the rest are answered by the printer or named as not drawn.
    enum class Op : quint8 {
        NotDrawn,
        Answered, // a status, a drawer pulse: done by the printer, nothing on paper
        Initialise,
        PrintMode,
        Underline,
        Bold,
        DoubleStrike,
        Italic,
        Font,
        Align,
        DefaultSpacing,
        Spacing,
        FeedLines,
        FeedDots,
        CharacterSize,
        Reverse,
        UpsideDown,
        Rotate,
        RightSpacing,
        AbsolutePosition,
        RelativePosition,
        LeftMargin,
        AreaWidth,
        TabStops,
        CodePage,
        CharacterSet,
        TwoByteOn,
        TwoByteOff,
        Cut,
        CutHere, // ESC i / ESC m: cut without feeding
        BarcodeHeight,
        ModuleWidth,
        ReadablePosition,
        ReadableFont,
        Barcode,
        TwoDimensional,    // GS ( k
        RasterImage,       // GS v 0
        ColumnImage,       // ESC *
        Graphics,          // GS ( L and GS 8 L
        DefineImage,       // GS *
        PrintDefinedImage, // GS /
    };

    struct Command
    {
        quint8 lead; // DLE, ESC, FS or GS
        char second;
        char third; // 0: any third byte
        Rule rule;
        quint8 size; // the fixed part (see Rule)
        Op op;
        const char *what; // what it does, for a trace of what was not drawn
    };

    // The row for the command at p, or nullptr when it is not a command the printers know
    // (or more bytes are needed to tell: then *needed says how many, else it is 0).
    static const Command *find(const char *p, qsizetype available, qsizetype *needed = nullptr);
    // The length of the command that starts at p (with DLE, ESC, FS or GS), or minus the
    // bytes it needs when fewer than that are available. An unknown command is its first
    // two bytes (a DLE alone is one byte).
    static qsizetype length(const char *p, qsizetype available);
    // "ESC a", "GS ( L", "ESC <07>": a command head as the help document writes it.
    static QString name(const QByteArray &head);
    // The head of the command at p of this length, as name() writes it: "GS ( L", "ESC t".
    static QByteArray head(const char *p, qsizetype length);
    // Every row of the table.
    static const Command *begin();
    static const Command *end();
};

// A byte of a command as a number from 0 to 255, for the command lengths and the renderer.
namespace ReceiptBytes {
inline int u(const char *p, qsizetype i)
{
    return quint8(p[i]);
}
inline int u(QByteArrayView v, qsizetype i)
{
    return quint8(v[i]);
}
} // namespace ReceiptBytes
