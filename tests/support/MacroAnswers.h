#pragma once

#include <QByteArray>

struct ScriptedLine;

// A scripted printer's answers to the macro manager's queries: the product query names the
// model, the directory query lists one macro. A test may change either at any time; each
// query is answered with what it holds then.
struct MacroAnswers
{
    explicit MacroAnswers(const QByteArray &model = "CV4200");
    MacroAnswers(const MacroAnswers &) = delete;
    MacroAnswers &operator=(const MacroAnswers &) = delete;

    // Has the line answer the two queries from this object, which must outlive the line's use.
    void playOn(ScriptedLine &line);

    QByteArray product;
    QByteArray listing = "\r\n120   U     Demo\r\n";
};
