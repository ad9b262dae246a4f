#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
class PromptStore;

// A text pasted into a field that is too long for the field to lay out without stalling the window (a whole
// exported library): the field's paste hands it here instead, the text is held as it is and the field shows a
// short summary. Shorter pastes are left to the field. With a store, the text held is read for an import on a
// worker at once, so pressing Import finds it read.
class PastedText : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(int length READ length NOTIFY changed)

public:
    // Past this many characters a paste is held rather than shown: laying out a text takes the window's thread
    // about a second for every few hundred thousand characters.
    static constexpr qsizetype largeLength = 256 * 1024;

    using QObject::QObject;
    ~PastedText() override;

    [[nodiscard]] QObject *store() const;
    void setStore(QObject *store);
    [[nodiscard]] bool held() const { return m_held; }
    [[nodiscard]] int length() const { return int(m_text.size()); }

    // The paste of the field whose text around its selection is before and after: when the clipboard's text is
    // long, holds the field's text with the clipboard's in place of the selection and gives true; otherwise false,
    // and the field pastes as usual.
    Q_INVOKABLE bool take(const QString &before, const QString &after);
    // The same for a paste of the X11 selection (the middle button).
    Q_INVOKABLE bool takeSelection(const QString &before, const QString &after);
    // The text held, handed on for the import (the one read ahead stays for it).
    Q_INVOKABLE QVariant handOn();
    // Lets go of the text held and gives back what the field held around the paste, for the field to show again.
    Q_INVOKABLE QString clear();
    // Where the paste went in what clear() gives back.
    Q_INVOKABLE int pastedAt() const { return int(m_before.size()); }

signals:
    void storeChanged();
    void changed();

private:
    bool hold(const QString &pasted, const QString &before, const QString &after);
    void drop();

    QPointer<PromptStore> m_store;
    QString m_text;
    // The field's own text around the paste; small, as the field laid it out.
    QString m_before;
    QString m_after;
    bool m_held = false;
    bool m_handedOn = false;
};
}
