// installer_package FOLDER LICENCE: writes the files of the installer's own container into
// FOLDER: "Package.params", the command lists run before and after copying, the two header
// pictures and the licence.
#include "common/stream.h"
#include "installer/command_list.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <iostream>

namespace {

using namespace zentova;

// Before a new installation: the menu folder of an earlier one goes, when there is one. After
// copying: the setup library records the folder and fills the menu.
std::string BeforeCommands()
{
    TCommandList list;
    list.Add({"zentovasetup.so", "ClearZentovaMenu", "", false, TCommandKind::CallLibrary});
    return list.Image();
}

std::string AfterCommands()
{
    TCommandList list;
    list.Add({"zentovasetup.so", "RegisterZentova", "", false, TCommandKind::CallLibrary});
    return list.Image();
}

void SavePicture(const QImage& image, const std::string& path)
{
    if (!image.save(QString::fromStdString(path), "PNG"))
        throw std::runtime_error("cannot write " + path);
}

QImage HeaderPicture()
{
    QImage image(164, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 164, 60);
    gradient.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    gradient.setColorAt(1, QColor(0x4a, 0x90, 0xd9));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 18, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Zentova"));
    return image;
}

QImage SmallPicture()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1d, 0x4e, 0x89));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 44, 44);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Z"));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "Usage: installer_package FOLDER LICENCE\n";
        return 2;
    }
    QGuiApplication application(argc, argv);
    try {
        const std::string folder = std::string(argv[1]) + "/";
        WriteFileBytes(folder + "Package.params",
                       "Zentova\nPoint of Sale for Restaurants, Bars and Shops\nMarvento\nheader.png\nlogo.png\n"
                       "before.cmd\nafter.cmd\n");
        WriteFileBytes(folder + "before.cmd", BeforeCommands());
        WriteFileBytes(folder + "after.cmd", AfterCommands());
        SavePicture(HeaderPicture(), folder + "header.png");
        SavePicture(SmallPicture(), folder + "logo.png");
        WriteFileBytes(folder + "License.txt", ReadFileBytes(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "installer_package: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
