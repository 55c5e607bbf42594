#include "receipt/ReceiptCharacters.h"

#include <QList>

#include <cstring>
#include <iconv.h>
#include <iterator>

namespace {

using CodePage = ReceiptCharacters::CodePage;

// The pages the printers number that a maintained converter (glibc's iconv) can read.
// Numbers with no converter here (12 PC853, 20 to 26 Thai, 32 PC720, 41 to 43 PC1098,
// PC1118, PC1119) are not printed: the page in use stays.
constexpr CodePage Pages[] = {
    {0, "PC437", "IBM437"},          {1, "Katakana", "SHIFT_JIS"},
    {2, "PC850", "IBM850"},          {3, "PC860", "IBM860"},
    {4, "PC863", "IBM863"},          {5, "PC865", "IBM865"},
    {11, "PC851", "IBM851"},         {13, "PC857", "IBM857"},
    {14, "PC737", "CP737"},          {15, "ISO8859-7", "ISO-8859-7"},
    {16, "WPC1252", "WINDOWS-1252"}, {17, "PC866", "IBM866"},
    {18, "PC852", "IBM852"},         {19, "PC858", "IBM858"},
    {33, "WPC775", "IBM775"},        {34, "PC855", "IBM855"},
    {35, "PC861", "IBM861"},         {36, "PC862", "IBM862"},
    {37, "PC864", "IBM864"},         {38, "PC869", "IBM869"},
    {39, "ISO8859-2", "ISO-8859-2"}, {40, "ISO8859-15", "ISO-8859-15"},
    {44, "PC1125", "CP1125"},        {45, "WPC1250", "WINDOWS-1250"},
    {46, "WPC1251", "WINDOWS-1251"}, {47, "WPC1253", "WINDOWS-1253"},
    {48, "WPC1254", "WINDOWS-1254"}, {49, "WPC1255", "WINDOWS-1255"},
    {50, "WPC1256", "WINDOWS-1256"}, {51, "WPC1257", "WINDOWS-1257"},
    {52, "WPC1258", "WINDOWS-1258"}, {53, "KZ1048", "RK1048"},
};
constexpr int PageCount = int(std::size(Pages));

// Bytes 80 to FF of one page. A byte the page leaves undefined prints as a blank.
QString upperHalf(const char *converter)
{
    QString chars(128, QLatin1Char(' '));
    const iconv_t cd = iconv_open("UTF-32LE", converter);
    if (cd == iconv_t(-1))
        return chars;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        quint32 out[4] = {};
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Pages with combining marks hold a character back until they are flushed.
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        if (done != size_t(-1) && outLeft < sizeof out && out[0] < 0x10000)
            chars[b - 0x80] = QChar(char16_t(out[0]));
    }
    iconv_close(cd);
    return chars;
}

int pageIndex(int number)
{
    for (int i = 0; i < PageCount; ++i) {
        if (Pages[i].number == number)
            return i;
    }
    return -1;
}

// The Katakana page's half-width katakana (A1 to DF) are read as Shift JIS; no converter
// has its block and line graphics, rules and symbols at 80 to 9F and E0 to FF, typed here
// from the printers' character chart.
constexpr char16_t KatakanaGraphics[] = u"▁▂▃▄▅▆▇█▏▎▍▌▋▊▉┼┴┬┤├▔─│▕┌┐└┘╭╮╰╯";
constexpr char16_t KatakanaSymbols[] = u"═╞╪╡◢◣◥◤♠♥♦♣●○╱╲╳円年月日時分秒〒市区町村人▓ ";

QString katakanaHalf()
{
    QString chars = upperHalf("SHIFT_JIS");
    for (int i = 0; i < 32; ++i) {
        chars[i] = QChar(KatakanaGraphics[i]);
        chars[0x60 + i] = QChar(KatakanaSymbols[i]);
    }
    return chars;
}

// Converted once, on first use, for every page together.
const QList<QString> &upperHalves()
{
    static const QList<QString> halves = [] {
        QList<QString> all;
        for (const CodePage &page : Pages)
            all.append(page.number == 1 ? katakanaHalf() : upperHalf(page.converter));
        // The printers' PC857 has the euro sign IBM later put at D5, which iconv leaves
        // undefined; clients send it there.
        all[pageIndex(13)][0xD5 - 0x80] = QChar(0x20AC);
        return all;
    }();
    return halves;
}

// The international character sets replace these twelve ASCII positions. No converter
// holds the printers' sets (the ISO 646 variants differ from them), so they are typed here.
constexpr char Replaced[] = "#$@[\\]^`{|}~";

struct CharacterSet
{
    const char *name;
    const char16_t *chars; // one for each position in Replaced
};

constexpr CharacterSet Sets[] = {
    {"USA", u"#$@[\\]^`{|}~"},
    {"France", u"#$à°ç§^`éùè¨"},
    {"Germany", u"#$§ÄÖÜ^`äöüß"},
    {"UK", u"£$@[\\]^`{|}~"},
    {"Denmark I", u"#$@ÆØÅ^`æøå~"},
    {"Sweden", u"#¤ÉÄÖÅÜéäöåü"},
    {"Italy", u"#$@°\\é^ùàòèì"},
    {"Spain I", u"₧$@¡Ñ¿^`¨ñ}~"},
    {"Japan", u"#$@[¥]^`{|}~"},
    {"Norway", u"#¤ÉÆØÅÜéæøåü"},
    {"Denmark II", u"#$ÉÆØÅÜéæøåü"},
    {"Spain II", u"#$á¡Ñ¿é`íñóú"},
    {"Latin America", u"#$á¡Ñ¿éüíñóú"},
    {"Korea", u"#$@[₩]^`{|}~"},
    {"Slovenia/Croatia", u"#$ŽŠĐĆČžšđćč"},
    {"China", u"#¥@[\\]^`{|}~"},
    {"Vietnam", u"#₫@[\\]^`{|}~"},
    {"Arabia", u"#$@[\\]^`{|}~"},
};
constexpr int SetCount = int(std::size(Sets));

} // namespace

const CodePage *ReceiptCharacters::codePage(int number)
{
    const int i = pageIndex(number);
    return i < 0 ? nullptr : &Pages[i];
}

QList<CodePage> ReceiptCharacters::codePages()
{
    return QList<CodePage>(std::begin(Pages), std::end(Pages));
}

QString ReceiptCharacters::characterSetName(int number)
{
    return number >= 0 && number < SetCount ? QString::fromLatin1(Sets[number].name) : QString();
}

bool ReceiptCharacters::selectCodePage(int number)
{
    const int i = pageIndex(number);
    if (i < 0)
        return false;
    m_page = number;
    m_pageIndex = i;
    return true;
}

bool ReceiptCharacters::selectCharacterSet(int number)
{
    if (number < 0 || number >= SetCount)
        return false;
    m_set = number;
    return true;
}

QString ReceiptCharacters::decode(QByteArrayView bytes) const
{
    const QString &upper = upperHalves().at(m_pageIndex);
    const char16_t *set = Sets[m_set].chars;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        if (b >= 0x80) {
            *out++ = upper.at(b - 0x80);
        } else if (const char *at = m_set == 0 ? nullptr : std::strchr(Replaced, c); at && c) {
            *out++ = QChar(set[at - Replaced]);
        } else {
            *out++ = QLatin1Char(c);
        }
    }
    return text;
}
