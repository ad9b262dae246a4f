#pragma once

#include "platform/console.h"

#include <QStringList>

// Collects console lines for the life of the object instead of printing them.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        lumarquill::console::setSink([this](const QString &line) { lines.append(line); });
    }
    ~ConsoleCapture() { lumarquill::console::setSink({}); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines;
};
