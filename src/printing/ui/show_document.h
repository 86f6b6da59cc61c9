// The document preview: a picture in a scrolling window of its own, while the program's windows
// wait.
#pragma once

#include <QImage>
#include <QSize>

#include <string>

namespace zentova {

// The preview's client size: the picture's width + 64, and its height, but no more than 1.4
// times that width nor the height of the work area.
QSize DocumentPreviewSize(QSize picture, int workAreaHeight);

// Shows the picture centred at the top of a scroll box in a sizeable window titled with the
// caption, centred on the work area, and returns when it is closed; the frame and main windows
// are disabled meanwhile.
void ShowDocument(const QImage& picture, const std::string& caption);

} // namespace zentova
