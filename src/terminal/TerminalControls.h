#pragma once

#include <QString>
#include <QStringList>

// How received bytes are shown: the main window's Hex, Dec and Normal option buttons.
enum class DisplayMode { Hex, Dec, Normal };

// What the main window shows and what the operator has set in it. The core changes the
// shown values and announces it with controlsChanged(); the window pushes the set values
// whenever the operator changes them, so that the core always reads them current.
struct TerminalControls
{
    // Shown.
    QString caption = QStringLiteral("Terminal");
    QString curPort;
    bool breakEnabled = false;
    QString breakCaption = QStringLiteral("Break");
    bool sendCommandEnabled = true;
    bool getrespEnabled = true;
    bool logOpen = false; // MOpenLog disabled and MCloseLog enabled while set
    QStringList commandHistory;
    QStringList scriptHistory;
    // Set by the operator (and by the core where an operation rewrites them).
    QString commandLine;
    QString fileName;
    QString packSize = QStringLiteral("20");
    bool autoQuery = true;
    bool echo = true;
    DisplayMode displayMode = DisplayMode::Normal;
};
