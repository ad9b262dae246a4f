// xdragsource FILE: a small window, "Drag source", that starts a real drag of FILE's file:// URL the moment a
// mouse button goes down in it, as a file manager does. When the drag ends it prints "dropped" (the target took
// it) or "refused", and runs on until stopped: the target reads the URL from it after the drop. While the drag
// goes on, "taken" says a window under the pointer would take the drop, "declined" that none would.
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QUrl>

#include <cstdio>

namespace
{
class DragSource : public QRasterWindow
{
public:
    explicit DragSource(QUrl url) : m_url(std::move(url)) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }

    void mousePressEvent(QMouseEvent *) override
    {
        if (m_dragging)
            return;
        m_dragging = true;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({ m_url });
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, drag, [](Qt::DropAction action) {
            std::fputs(action == Qt::IgnoreAction ? "declined\n" : "taken\n", stdout);
            std::fflush(stdout);
        });
        // exec runs until the button is released: over a window that takes the URL, or anywhere else.
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        const bool taken = action != Qt::IgnoreAction;
        std::fputs(taken ? "dropped\n" : "refused\n", stdout);
        std::fflush(stdout);
    }

private:
    QUrl m_url;
    bool m_dragging = false;
};
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: xdragsource FILE\n", stderr);
        return 2;
    }
    DragSource source(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    source.setTitle(QStringLiteral("Drag source"));
    source.setGeometry(1080, 620, 160, 120);
    source.show();
    return app.exec();
}
