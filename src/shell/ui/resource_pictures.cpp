// Resource pictures and their drawn stand-ins.
#include "shell/ui/resource_pictures.h"

#include "common/builtin_keys.h"
#include "common/refc_container.h"
#include "common/text_utils.h"
#include "shell/module_profile.h"
#include "store/data_store.h"

#include <QPainter>

#include <filesystem>

namespace zentova {

const std::vector<std::string>& ResourceContainerNames()
{
    // Built once on the first call, so every caller shares the same list in the same order.
    static const std::vector<std::string> names{"LoadingRes", "SalesRes",    "SetupRes",
                                                "MenuBuildRes", "AdminRes",  "ListingsRes",
                                                "ReportsRes", "SMRRes",     "BackupRes"};
    return names;
}

TResourcePictures::TResourcePictures() = default;

TResourcePictures::~TResourcePictures() = default;

void TResourcePictures::Open(const std::string& container, const std::function<void(int percent)>& progress)
{
    // The name is recorded before the existence check, so Opened() lists every container asked
    // for, including the ones that were skipped.
    m_opened.push_back(container);
    const std::string path = StatCompat(container + ".refc");
    // A missing file is skipped without error, and progress is never called for it.
    if (!std::filesystem::exists(path))
        return;
    m_containers.push_back(std::make_unique<TREFC>(path, progress, ResourceKey()));
}

std::string TResourcePictures::Entry(const std::string& name) const
{
    const std::string wanted = LowerCase(name);
    // Containers are searched in the order they were opened, and the first one with a matching
    // name wins. Both sides are lowercased, so "AP90.BMP" matches "ap90.bmp".
    for (const auto& container : m_containers) {
        for (int i = 0; i < container->Count(); ++i)
            if (LowerCase(container->Entry(i).name) == wanted)
                return container->ReadEntry(name);
    }
    return {};
}

QImage TResourcePictures::Picture(const std::string& name) const
{
    const std::string bytes = Entry(name);
    // An entry that is missing or empty yields a null image, which the fallback helpers below test
    // for.
    if (bytes.empty())
        return {};
    // QImage detects the format from the bytes; data it cannot decode also gives a null image.
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

void TResourcePictures::ReleaseBuffers()
{
    for (const auto& container : m_containers)
        container->ClearBuffers();
}

QImage LoadingFrame(const TResourcePictures& pictures, int angle)
{
    QImage frame = pictures.Picture("ap" + std::to_string(angle) + ".bmp");
    if (!frame.isNull())
        return frame;
    // The 37 x 37 arc rectangle starts 6 px in, leaving room for half of the 6 px pen inside 49
    // px. With angle 90, the start is -1440 (that is -90°) and the span is 270°, so the 90° gap
    // turns clockwise as the angle grows.
    frame = QImage(49, 49, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(223, 223, 234));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(49, 106, 197), 6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in sixteenths of a degree; the picture turns clockwise.
    painter.drawArc(QRect(6, 6, 37, 37), -angle * 16, 270 * 16);
    return frame;
}

QImage ModulePicture(const TResourcePictures& pictures, int module)
{
    QImage picture = pictures.Picture(std::string(ModuleName(module)) + ".bmp");
    if (!picture.isNull())
        return picture;
    // Drawn only when the container has no picture for the module; the name is inset 8 px from the
    // left edge and centred vertically.
    picture = QImage(230, 35, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(99, 117, 214));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ModuleName(module));
    return picture;
}

QImage MainMenuPicture(const TResourcePictures& pictures)
{
    QImage picture = pictures.Picture("MAINMENU3.bmp");
    if (!picture.isNull())
        return picture;
    // RGB32 has no alpha channel, so the blank base is fully opaque white.
    picture = QImage(739, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

} // namespace zentova
