#pragma once

// What the virtual printer's tests share: a printer whose answers are collected, and the
// bytes they send it.

#include "printer/VirtualPrinter.h"

#include <QByteArray>
#include <QList>

// A printer with everything it says collected.
struct Bench
{
    explicit Bench(const QString &model = QStringLiteral("CV4200"))
    {
        printer.setModel(model);
        QObject::connect(&printer, &VirtualPrinter::answered, &printer,
                         [this](const QByteArray &a) { answers.append(a); });
    }
    QByteArray ask(const QByteArray &bytes)
    {
        answers.clear();
        printer.receive(bytes);
        return answers.join();
    }
    QByteArray directory() { return ask("\x05\x17"); }

    VirtualPrinter printer;
    QList<QByteArray> answers;
};

// A picture or block of print data whose bytes include the printer's queries: the status
// query 05 08, the real-time status and drawer pulse 10 04 01 and 10 14 01 00 01.
inline QByteArray dataWithQueries(qsizetype size)
{
    const QByteArray queries("\x05\x08\x10\x04\x01\x10\x14\x01\x00\x01\x05\x15", 12);
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += queries;
    bytes.truncate(size);
    return bytes;
}

inline QByteArray macroCommand(char letter, const QByteArray &name)
{
    return QByteArray("\x1b\x1f") + letter + name + '\0';
}
