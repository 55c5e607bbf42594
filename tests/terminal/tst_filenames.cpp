/*
 * Checks that FileNames::fromNative and toNative round-trip every byte string, including ones that
 * are not valid UTF-8. Valid UTF-8 decodes to its characters. Each byte that cannot be decoded
 * becomes the single character 0xDC00 plus that byte, so toNative can give it back.
 */
#include "terminal/FileNames.h"

#include <QTest>

// File names carried as the platform gives them: every byte string comes back unchanged,
// and what is UTF-8 reads as its characters.
class tst_FileNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
};

void tst_FileNames::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    const QChar e9(char16_t(0xDCE9));
    QTest::newRow("ASCII") << QByteArray("/tmp/demo.dmo") << QStringLiteral("/tmp/demo.dmo");
    QTest::newRow("UTF-8 letter") << QByteArray("caf\xc3\xa9.dmo")
                                  << QStringLiteral("caf\u00e9.dmo");
    // 0xE9 alone is not valid UTF-8, so it maps to 0xDCE9.
    QTest::newRow("Latin-1 letter")
        << QByteArray("caf\xe9.dmo") << QStringLiteral("caf") + e9 + QStringLiteral(".dmo");
    QTest::newRow("UTF-8 lead byte at the end")
        << QByteArray("log\xc3") << QStringLiteral("log") + QChar(char16_t(0xDCC3));
    // An overlong form is refused, so both of its bytes are kept one by one.
    QTest::newRow("overlong slash")
        << QByteArray("a\xc0\xaf")
        << QStringLiteral("a") + QChar(char16_t(0xDCC0)) + QChar(char16_t(0xDCAF));
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80")
        << QString(QChar(char16_t(0xDCED))) + QChar(char16_t(0xDCA0)) + QChar(char16_t(0xDC80));
    // The four-byte sequence decodes to one character, while the lone 0xFF after it is escaped.
    QTest::newRow("character beyond the BMP, then a stray byte")
        << QByteArray("\xf0\x9f\x93\x84\xff")
        << QStringLiteral("\U0001F4C4") + QChar(char16_t(0xDCFF));
}

void tst_FileNames::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(FileNames::fromNative(bytes), name);
    QCOMPARE(FileNames::toNative(name), bytes);
}

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
