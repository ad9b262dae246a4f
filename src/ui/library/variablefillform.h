#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The fill dialog's rules: one value per placeholder name, none may be empty (spaces count as a value),
// and the values replace the placeholders literally, one variable after the other.
class VariableFillForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY contentChanged)
    // Indexes of the fields found empty at the last confirming press.
    Q_PROPERTY(QVariantList invalidFields READ invalidFields NOTIFY validationChanged)

public:
    explicit VariableFillForm(QObject *parent = nullptr);

    [[nodiscard]] QString content() const { return m_content; }
    void setContent(const QString &content);
    [[nodiscard]] QStringList names() const { return m_names; }
    [[nodiscard]] QVariantList invalidFields() const { return m_invalidFields; }

    // The filled-in text, or an empty value (with invalidFields set) when a field is empty.
    Q_INVOKABLE QVariant submit(const QStringList &values);

signals:
    void contentChanged();
    void validationChanged();

private:
    QString m_content;
    QStringList m_names;
    QVariantList m_invalidFields;
};
}
