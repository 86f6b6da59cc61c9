// The cover put over a panel while one of its children asks something: an opaque backdrop with
// the prompt's title that takes every touch, and the panel's other children disabled so that no
// key typed meanwhile reaches them. It does not show or hide the prompt itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace zentova {

class TModalCover {
public:
    // Covers the prompt's parent (nothing to cover for a prompt without one). The backdrop is
    // named baseName + "cover", the title label baseName + "titlab".
    TModalCover(QWidget& prompt, const QString& title, const QString& baseName);
    ~TModalCover();
    TModalCover(const TModalCover&) = delete;
    TModalCover& operator=(const TModalCover&) = delete;

private:
    QPointer<QWidget> m_backdrop;
    std::vector<QPointer<QWidget>> m_disabled;
};

} // namespace zentova
