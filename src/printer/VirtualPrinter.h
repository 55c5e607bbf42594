#pragma once

#include "printer/CashDrawers.h"
#include "printer/MacroRecording.h"
#include "printer/MacroStore.h"
#include "printer/PaperRecord.h"
#include "printer/RefusedCommand.h"
#include "printer/StatusAnswers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// A Corvane printer in software: consumes the bytes a host writes, answers its queries,
// keeps its macros, pulses its cash drawers and prints onto a paper record. Bytes in,
// answers and paper out; it owns no port and never waits. It steps over each print command
// whole, by the length the command set gives it, so that a query's bytes inside another
// command's parameters or data are print data like the rest; it does not draw them: the
// paper text drops control bytes and the byte after ESC, FS or GS, so printable parameters
// may show. A command that claims more data than it has room for (CommandLimits) is refused
// whole: its data are stepped over and dropped, and the bytes after it read as before.
class VirtualPrinter : public QObject
{
    Q_OBJECT
public:
    using Store = MacroStore::Store;
    using Macro = MacroStore::Macro;

    static constexpr qsizetype MaxNameLength = 255;
    // The paper keeps at most this many bytes of each record; older ones are torn off.
    static constexpr qsizetype PaperLimit = PaperRecord::Limit;
    // The receive buffer: while the cover is open or the paper is out, data beyond it is
    // lost, as in a printer whose buffer has overflowed.
    static constexpr qsizetype BufferLimit = 64 * 1024;
    // A command is held until it is whole, up to this length; the data of a longer one (an
    // image) goes on to the paper as it comes, once its length is known. One of several parts
    // (FS q, ESC &) is held whole, up to its limit in CommandLimits.
    static constexpr qsizetype HoldLimit = 1024;

    explicit VirtualPrinter(QObject *parent = nullptr);

    // Bytes from the host, split anywhere.
    void receive(const QByteArray &bytes);
    // Another host: what the last one left unfinished (a command not yet whole, the data of
    // a long or refused command still to come) is dropped, so that it cannot swallow what
    // the next one sends. True when something was dropped.
    bool newConnection();

    QString model() const { return m_model; }
    void setModel(const QString &model) { m_model = model; }
    bool hasExtendedStore() const { return m_model == QLatin1String("CV4700"); }

    bool coverOpen() const { return m_coverOpen; }
    void setCoverOpen(bool open);
    bool paperLow() const { return m_paperLow; }
    void setPaperLow(bool low);
    bool paperOut() const { return m_paperOut; }
    void setPaperOut(bool out);
    // Drawer 1 or 2. One opened here stays open until closed here; one opened by a pulse
    // closes by itself after drawerCloseMs().
    bool drawerOpen(int drawer) const { return m_drawers.isOpen(drawer); }
    void setDrawerOpen(int drawer, bool open);
    int drawerCloseMs() const { return m_drawers.closeMs(); }
    void setDrawerCloseMs(int ms) { m_drawers.setCloseMs(ms); }
    // The clock the drawers close by; the printer's own runs on the event loop. The clock
    // must outlive the printer.
    void setClock(PrinterClock &clock) { m_drawers.setClock(clock); }
    // Data waits in the buffer while the cover is open or the paper is out.
    bool bufferEmpty() const { return m_held.isEmpty(); }
    // Bytes lost because the buffer was full, since the program started.
    qint64 droppedBytes() const { return m_dropped; }
    bool recording() const { return m_recording.active(); }
    // The name a silent recording was started with; empty for a printing recording, which
    // is named at its end.
    const QByteArray &recordingName() const { return m_recording.name(); }

    const QList<Macro> &macros() const { return m_macros.macros(); }
    // The printable bytes and line feeds that reached the paper.
    const QByteArray &paperText() const { return m_paper.text(); }
    // Every byte that reached the paper, control sequences included.
    const QByteArray &paperRaw() const { return m_paper.raw(); }

Q_SIGNALS:
    // One answer, to go out to the host in one write.
    void answered(const QByteArray &answer);
    // Bytes that reached the paper: all of them, and the printable text among them.
    void printed(const QByteArray &raw, const QByteArray &text);
    // A short description of each command carried out, for a trace.
    void commandUnderstood(const QString &description);
    // The cover, paper, drawers, buffer or recording changed.
    void stateChanged();

private:
    void consume(QByteArrayView bytes);
    qsizetype take(QByteArrayView bytes);
    // Whether the command being read, needing `length` bytes so far, claims more than the
    // printer holds; if so it is refused and its rest stepped over.
    bool refused(qsizetype length);
    // Whether the command being read is held until it is whole rather than passed on.
    bool heldWhole() const;
    qsizetype commandLength() const;
    void finishCommand(qsizetype length);
    void carryOut(QByteArrayView command);
    void printCommand(QByteArrayView command);
    void answer(QByteArrayView command, const QByteArray &answer);
    void pulseDrawer(QByteArrayView command, int drawer);
    void changed();
    StatusAnswers::Condition condition() const;
    void query(quint8 item);
    void statusQuery(quint8 item);
    void macroCommand(char letter, QByteArrayView argument);
    // The commands of the macro stores: remove, clear and transfer.
    void storeCommand(char letter, QByteArrayView argument);
    void startRecording(bool printing, QByteArrayView name);
    void recordControl(char action);
    void storeMacro(const QByteArray &name);
    void data(QByteArrayView bytes);
    void flushPrint();
    void print(const QByteArray &bytes);
    void feedPaper(const QByteArray &bytes);
    void releaseHeld();
    void reportDropped();
    void reset();
    // Reports a command carried out; describe() gives its description.
    template<typename Describe> void understood(Describe describe);

    QString m_model = QStringLiteral("CV4200");
    bool m_coverOpen = false;
    bool m_paperLow = false;
    bool m_paperOut = false;
    CashDrawers m_drawers;
    bool m_powerCycled = true;
    // GS a: which changes are reported, and the block last sent.
    int m_automaticStatus = 0;
    QByteArray m_automaticSent;

    QByteArray m_command; // the bytes of a command not yet whole
    qint64 m_passOn = 0;  // data of a long command still to come
    RefusedCommand m_refused;

    MacroRecording m_recording{MacroStore::Capacity};

    MacroStore m_macros;
    QByteArray m_printRun; // data of this write not yet printed
    QByteArray m_held;
    qint64 m_dropped = 0;
    qint64 m_droppedWhileFull = 0; // since the buffer last filled
    PaperRecord m_paper;
};
