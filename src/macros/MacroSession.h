#pragma once

#include "macros/MacroManager.h"

class HelpDocuments;
class Terminal;

// Macro mode: the product check that enters it and opens the macro manager, and DoneMacro
// that leaves it.
class MacroSession
{
public:
    MacroSession(Terminal &terminal, HelpDocuments &help);

    void DoMacros_Click();
    void DoneMacro();

    MacroManager &manager() { return m_manager; }

private:
    Terminal &m_terminal;
    MacroManager m_manager;
};
