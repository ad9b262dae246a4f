#include "fontwarmup.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>

namespace lumarquill
{
void warmUpFonts()
{
    // A font file, once opened, serves every size of its face, so one size of each weight is enough.
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        QFont font = QGuiApplication::font();
        font.setWeight(weight);
        QTextLayout layout(QStringLiteral("翻译 Translate"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}
}
