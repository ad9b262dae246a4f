#include "fontwarmup.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>

namespace lumarquill
{
void warmUpFonts()
{
    // The sizes and weights of a card's content and title, so the very engines a card asks for are ready; other
    // sizes share the files opened here.
    struct Style {
        int pixelSize;
        QFont::Weight weight;
    };
    for (const Style style : {Style{14, QFont::Normal}, Style{16, QFont::DemiBold}}) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(style.pixelSize);
        font.setWeight(style.weight);
        QTextLayout layout(QStringLiteral("翻译 Translate"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}
}
