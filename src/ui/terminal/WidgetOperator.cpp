/*
 * Answers the Operator's requests with Qt widgets. message shows a box and waits for it in a local
 * event loop, so the caller gets an Answer back while the rest of the program keeps running.
 * openFile turns a system-style filter string of "description|patterns" pairs into Qt's ";;" form
 * and runs a file dialog. It also records the index of the chosen filter, which chosenFilter
 * reports afterwards. prepare sets the title, icon, buttons, mnemonics and minimum width shared by
 * the message boxes.
 */
#include "ui/terminal/WidgetOperator.h"

#include "widgets/FitFont.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeySequence>
#include <QMessageBox>

Operator::Answer WidgetOperator::message(const QString &text, Buttons buttons, Icon icon,
                                         const QString &title)
{
    QMessageBox box(m_parent);
    prepare(box, text, buttons, icon, title);
    // Not modal: a close request still reaches the main window while the box waits, and
    // ends the program there. The session refuses other operations meanwhile anyway.
    box.setWindowModality(Qt::NonModal);
    QEventLoop wait;
    QObject::connect(&box, &QMessageBox::finished, &wait, &QEventLoop::quit);
    box.show();
    wait.exec();
    // Any button outside the four mapped here, including none at all, is answered as Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString WidgetOperator::qtFilter(const QString &systemFilter)
{
    // For example, "PNG Image (*.png)|*.png|PDF Document (*.pdf)|*.pdf" becomes "PNG Image
    // (*.png);;PDF Document (*.pdf)". A trailing description without patterns is dropped.
    const QStringList parts = systemFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Qt separates the patterns within one filter by spaces, so "*.jpg;*.jpeg" becomes "*.jpg
        // *.jpeg".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts.at(i);
        // Qt reads the patterns from the parentheses; give it the real ones.
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description.truncate(open);
        filters.append(description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString WidgetOperator::filterExtension(const QString &qtFilter)
{
    // Takes the letters and digits after the first "*.", so "PDF Document (*.pdf)" gives "pdf".
    // "All (*.*)" gives an empty result, and the request's default suffix is used instead.
    const qsizetype star = qtFilter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return {};
    QString extension;
    for (qsizetype i = star + 2; i < qtFilter.size() && qtFilter.at(i).isLetterOrNumber(); ++i)
        extension += qtFilter.at(i);
    return extension;
}

std::optional<QString> WidgetOperator::openFile(const FileRequest &request)
{
    QFileDialog dialog(m_parent, request.title, QString(), qtFilter(request.filter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only a save dialog asks before overwriting an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    // A name typed without an extension gets the chosen filter's, when it names one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &request](const QString &filter) {
                         const QString extension = filterExtension(filter);
                         dialog.setDefaultSuffix(extension.isEmpty() ? request.defaultExtension
                                                                     : extension);
                     });
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The index follows the order of the pairs in request.filter and is recorded even on cancel.
    // If the selected filter is not found, the -1 is clamped to 0, the first filter.
    m_chosenFilter = qMax(0, dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    if (!accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void WidgetOperator::prepare(QMessageBox &box, const QString &text, Buttons buttons, Icon icon,
                             const QString &title)
{
    // An empty title falls back to the application title.
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Every button answers to the Alt key with its first letter, as Yes and No already do.
    for (QAbstractButton *button : box.buttons()) {
        // A button text without a mnemonic gets one on its first letter, so "Cancel" becomes
        // "&Cancel".
        if (QKeySequence::mnemonic(button->text()).isEmpty())
            button->setText(QLatin1Char('&') + button->text());
    }
    // A short message would make the box narrower than its title.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // A spacer as wide as the title is placed in a new bottom row spanning all columns. It is
        // added only when the box's layout is a QGridLayout.
        grid->addItem(
            new QSpacerItem(FitFont::titleWidth(&box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
}
