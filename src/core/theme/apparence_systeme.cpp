/*
 * Reads the application palette at construction and again whenever the application's palette
 * changes, signalling only when the dark verdict flips.
 */
#include "core/theme/apparence_systeme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

ApparenceSysteme::ApparenceSysteme(QObject *parent)
    : QObject(parent)
    , m_sombre(_lirePalette())
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool ApparenceSysteme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool sombre = _lirePalette();
        if (sombre != m_sombre) {
            m_sombre = sombre;
            emit sombreChanged(sombre);
        }
    }
    // The event is passed on, as this filter only observes.
    return QObject::eventFilter(watched, event);
}

bool ApparenceSysteme::_lirePalette()
{
    if (!qGuiApp)
        return false;
    // Lightness runs from 0 to 255: 127 counts as dark, 128 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
