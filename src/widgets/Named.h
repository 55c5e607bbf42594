#pragma once

#include <QLatin1String>
#include <QObject>

// Gives a new control the object name that tests and screenshots find it by, and returns it.
template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
