#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

namespace lumarquill
{
// Makes what the interface creates asynchronously (a Loader with asynchronous set, such as the library's cards)
// in short slices of the UI thread's time, each followed by a turn of the event loop in which due timers, input
// and the window's next frame come first. The window's own controller gives each batch two thirds of a frame and
// lets one object run over it, so a batch and the frame after it could keep the window from input for longer
// than a frame.
class SlicedIncubation : public QObject, public QQmlIncubationController
{
public:
    // How long one slice goes on making objects; the object in hand is finished after it.
    static constexpr int sliceMs = 1;

    explicit SlicedIncubation(QObject *parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void slice();

    QTimer m_next;
};
}
