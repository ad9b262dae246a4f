#pragma once

#include <QColor>
#include <QObject>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

namespace lumarquill
{
// The light Material 3 theme of the window: colour roles generated from the seed colour, plus the fixed
// settings of the frame (window background, card and field outlines and radii). The roles are an object's
// properties, so that reading one (Theme.colors.primary) reads one colour: as a map, every read had turned the
// whole scheme into a new script object, and a card's bindings alone made hundreds of them.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QQmlPropertyMap *colors READ colors CONSTANT)
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor cardBackground READ cardBackground CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    [[nodiscard]] QQmlPropertyMap *colors() const { return m_colors; }
    [[nodiscard]] QColor seed() const { return QColor(0x35, 0xA1, 0xFF); }
    [[nodiscard]] QColor windowBackground() const { return QColor(0xF8, 0xFA, 0xFD); }
    [[nodiscard]] QColor cardBackground() const { return Qt::white; }
    [[nodiscard]] QColor outline() const { return QColor(0xE6, 0xEC, 0xF2); }
    [[nodiscard]] int cardRadius() const { return 16; }
    [[nodiscard]] int fieldRadius() const { return 12; }

private:
    QQmlPropertyMap *m_colors;
};
}
