#pragma once

#include <QObject>

// Follows whether the desktop shows a dark appearance. Qt 6.4 has no colour-scheme
// hint, so the application palette's window lightness stands in for it.
class ApparenceSysteme : public QObject {
    Q_OBJECT

public:
    explicit ApparenceSysteme(QObject *parent = nullptr);

    bool sombre() const { return m_sombre; }

signals:
    void sombreChanged(bool sombre);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool _lirePalette();

    bool m_sombre = false;
};
