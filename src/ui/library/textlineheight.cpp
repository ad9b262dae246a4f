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
    m_document = document;
    // The text is only ever shown, never edited: nothing of it is kept to be undone.
    if (m_document && m_document->textDocument())
        m_document->textDocument()->setUndoRedoEnabled(false);
    show();
    emit documentChanged();
}

void TextLineHeight::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    show();
    emit textChanged();
}

void TextLineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(m_factor, factor))
        return;
    m_factor = factor;
    show();
    emit factorChanged();
}

void TextLineHeight::componentComplete()
{
    m_building = false;
    show();
}

void TextLineHeight::show()
{
    if (m_building || !m_document || !m_document->textDocument())
        return;
    QTextBlockFormat format;
    format.setLineHeight(m_factor * 100.0, QTextBlockFormat::ProportionalHeight);
    // One edit block: the document tells its layout of the change once, when the block ends. The paragraphs the
    // text makes take the format of the one they are split from.
    QTextCursor cursor(m_document->textDocument());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(format);
    cursor.insertText(m_text);
    cursor.endEditBlock();
}
}
