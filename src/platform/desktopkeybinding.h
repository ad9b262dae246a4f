#pragma once

#include <QCoroTask>
#include <QString>

namespace lumarquill
{
// A keyboard shortcut kept by the desktop itself, which runs a command of ours when it is pressed (GNOME's custom
// keyboard shortcuts). There is one of ours at most; every other binding of the desktop is left as it is.
// Combinations are written in Qt's portable text form ("Ctrl+Alt+P").
class DesktopKeybinding
{
public:
    enum class Result {
        Done,
        InUse, // the desktop already uses the combination; detail names for what
        Unexpressible, // the desktop cannot write the combination
        Failed, // the desktop's settings could not be read or written; detail says why
    };
    struct Answer {
        Result result = Result::Failed;
        QString detail;
    };
    // What the desktop holds of ours.
    struct State {
        bool available = false; // the desktop's settings can be reached at all
        bool present = false; // our binding is there, running command
        bool matches = false; // ... with the combination asked about
    };

    virtual ~DesktopKeybinding() = default;

    // Looks up our binding; matches compares it with sequence.
    [[nodiscard]] virtual QCoro::Task<State> state(QString sequence, QString command) = 0;
    // Adds our binding with sequence running command, or rewrites it; refused when the desktop uses sequence
    // for anything else, and then nothing changes.
    [[nodiscard]] virtual QCoro::Task<Answer> set(QString sequence, QString command) = 0;
    // Takes our binding away again (done when there is none).
    [[nodiscard]] virtual QCoro::Task<Answer> remove() = 0;
};
}
