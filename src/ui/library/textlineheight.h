#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// Shows a plain text in a TextEdit's document with every paragraph at a proportional line height (TextEdit has no
// lineHeight of its own, and the card's selectable content wants 1.35). The text goes in together with its line
// height, in one edit, so the document is laid out once for it: given to the TextEdit, it was laid out a second time
// when the line height followed, and that was about a quarter of what a card cost to show another prompt.
class TextLineHeight : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

    // The text waits for the TextEdit to be complete, with its font: laid out before, it would be laid out again.
    // (QML completes the objects of a file in the reverse order of their making: declared before the TextEdit, this
    // one completes after it.)
    void classBegin() override { m_building = true; }
    void componentComplete() override;

signals:
    void documentChanged();
    void textChanged();
    void factorChanged();

private:
    void show();

    QPointer<QQuickTextDocument> m_document;
    QString m_text;
    qreal m_factor = 1.0;
    bool m_building = false;
};
}
