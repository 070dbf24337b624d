#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>

// The pictures of the built-in landmark icons (LandmarkIcons()), drawn by the program, and of a
// note's sheet. Each is drawn once per icon, colour and size and kept; the landmark's colour
// fills it, a dark edge keeps it visible on any map.
class LandmarkIconImages {
public:
    // The name shown for an icon in a list ("Plain mark" for "").
    static QString Title(const QString& icon);
    // An icon `size` pixels square; an unknown name gives the plain mark.
    const QImage& Icon(const QString& icon, const QColor& colour, int size);
    const QImage& Note(int size);

private:
    const QImage& Cached(quint64 key, const QString& icon, const QColor& colour, int size);
    static QImage Draw(const QString& icon, const QColor& colour, int size);

    // By icon, size and colour.
    QHash<quint64, QImage> cache;
};
