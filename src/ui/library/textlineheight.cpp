#include "textlineheight.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace lumarquill
{
void TextLineHeight::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    if (m_document && m_document->textDocument())
        disconnect(m_document->textDocument(), nullptr, this, nullptr);
    m_document = document;
    if (m_document && m_document->textDocument())
        connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, &TextLineHeight::apply);
    apply();
    emit documentChanged();
}

void TextLineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(m_factor, factor))
        return;
    m_factor = factor;
    apply();
    emit factorChanged();
}

void TextLineHeight::apply()
{
    // Setting the format changes the contents again; ignore our own change.
    if (m_applying || !m_document || !m_document->textDocument())
        return;
    m_applying = true;
    QTextCursor cursor(m_document->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_factor * 100.0, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}
}
