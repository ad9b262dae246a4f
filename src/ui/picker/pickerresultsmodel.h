#pragma once

#include "picker/pickerresults.h"

#include <QAbstractListModel>
#include <QString>

namespace lumarquill
{
// The picker's list: one row per hit, its texts ready for a StyledText label with the matched characters
// marked in bold in the mark colour, and the plain title for screen readers.
class PickerResultsModel : public QAbstractListModel
{
    Q_OBJECT

    Q_PROPERTY(QString markColor READ markColor WRITE setMarkColor NOTIFY markColorChanged)

public:
    enum Role {
        PromptIdRole = Qt::UserRole + 1,
        TitleRole, // plain
        MarkedTitleRole,
        MarkedTagsRole, // the tags with their marks, "·" between them; empty without tags
        MarkedSnippetRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setHits(QList<picker::PickerHit> hits);
    [[nodiscard]] const QList<picker::PickerHit> &hits() const { return m_hits; }

    [[nodiscard]] QString markColor() const { return m_markColor; }
    void setMarkColor(const QString &color);

    // The text as StyledText: every character escaped, the marked runs in bold in the colour given.
    [[nodiscard]] static QString marked(const QString &text, const QList<picker::MarkRange> &marks, const QString &color);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void markColorChanged();

private:
    QList<picker::PickerHit> m_hits;
    QString m_markColor = QStringLiteral("#0061a4");
};
}
