/*
 * Finds the variable names in a text and, once each has a non-empty value, puts the values in;
 * names and values are paired by index.
 */
#include "variablefillform.h"

#include "model/templatevariables.h"

namespace lumarquill
{
VariableFillForm::VariableFillForm(QObject *parent)
    : QObject(parent)
{
}

void VariableFillForm::setContent(const QString &content)
{
    m_content = content;
    m_names = extractVariables(content);
    emit contentChanged();
}

QVariant VariableFillForm::submit(const QStringList &values)
{
    m_invalidFields.clear();
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        // A list shorter than the names leaves the remaining fields invalid.
        if (i >= values.size() || values[i].isEmpty())
            m_invalidFields.append(int(i));
    }
    emit validationChanged();
    if (!m_invalidFields.isEmpty())
        return {};
    return substituteVariables(m_content, m_names, values);
}
}
