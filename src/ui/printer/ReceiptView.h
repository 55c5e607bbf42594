#pragma once

#include "receipt/ReceiptPainter.h"
#include "receipt/ReceiptRenderer.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <deque>

// The paper of the virtual printer as it prints: receipts drawn line by line, newest at the
// bottom, torn apart at each cut. What arrives between two frames is shown in one update,
// and only the last ShownLines lines are kept.
class ReceiptView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int ShownLines = 5000;

    explicit ReceiptView(PaperFormat format, QWidget *parent = nullptr);

    // Bytes that reached the paper, split anywhere.
    void print(const QByteArray &raw);
    // The text printed, a line each (pictures and cuts left out).
    QString plainText() const;
    int lineCount() const;
    // The receipt Save Receipt saves: the one being printed once something shows on it,
    // otherwise the last one cut off that shows something (its cut included). Empty while
    // nothing shows on the paper: a feed after a cut is not a receipt.
    QList<ReceiptLine> receiptToSave() const;
    const ReceiptPainter &receiptPainter() const { return m_painter; }
    // Shortest time between two updates; 0 updates at the next event pass.
    void setFrameInterval(int ms) { m_frameMs = ms; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Shown
    {
        ReceiptLine line;
        qint64 top = 0;
    };

    void scheduleFrame();
    // Renders what was printed since the last frame.
    void catchUp() const;
    void showFrame();
    int contentHeight() const;
    int paperLeft() const;

    // Rendered when shown or read: the readers see everything printed so far.
    mutable QByteArray m_pending;
    mutable ReceiptRenderer m_renderer;
    mutable std::deque<Shown> m_lines;
    mutable qint64 m_bottom = 0; // where the next line starts
    ReceiptPainter m_painter;
    QTimer m_frame;
    QElapsedTimer m_sinceFrame;
    int m_frameMs = 16;
};
