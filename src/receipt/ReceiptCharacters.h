#pragma once

#include <QByteArray>
#include <QString>

// The characters a receipt printer prints for the bytes of its text: the code page chosen
// by ESC t for bytes 80 to FF, and the international character set chosen by ESC R for the
// twelve ASCII positions the sets replace. Code page 437 and the USA set to begin with.
class ReceiptCharacters
{
public:
    struct CodePage
    {
        int number;            // as ESC t numbers it
        const char *name;      // "PC437", "WPC1252"
        const char *converter; // the glibc iconv name it is read with
    };

    // The code page ESC t n selects, or nullptr when no page here has that number.
    static const CodePage *codePage(int number);
    // Every code page that can be printed, in the order of their numbers.
    static QList<CodePage> codePages();
    // The name of international character set n ("France"), or empty when there is none.
    static QString characterSetName(int number);

    // False (the page in use kept) when n names no code page here.
    bool selectCodePage(int number);
    // False (the set in use kept) when n names no character set.
    bool selectCharacterSet(int number);
    int codePageNumber() const { return m_page; }

    // One character for each byte 20 to 7E and 80 to FF, as the printer prints them.
    QString decode(QByteArrayView bytes) const;

private:
    int m_page = 0;
    int m_pageIndex = 0;
    int m_set = 0;
};
