// Draws the point-of-sale program's resource pictures as 24-bit bitmaps, one folder per resource
// container: draw_resource_pictures OUTPUT_FOLDER CONTAINER...
// The pictures are plain and drawn here from shapes and text; none is copied from anywhere.
#include "common/resource_manifest.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace zentova;

// The program's fixed colours.
const QColor kPanel(99, 117, 214);
const QColor kLightPanel(223, 223, 234);
const QColor kHighlight(49, 106, 197);
const QColor kSignIn(65, 121, 183);
const QColor kMainWindow(61, 155, 221);
const QColor kAccent(33, 93, 198);
const QColor kBrightAccent(66, 142, 255);

// RGB32 canvases carry no alpha; main converts each picture to 24-bit before saving.
QImage Canvas(int width, int height, const QColor& fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

void VerticalGradient(QPainter& painter, const QRect& area, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(area, gradient);
}

// Text size is set in pixels, not points, so captions keep the same size in the bitmaps whatever
// the screen resolution.
void Caption(QPainter& painter, const QRect& area, const QString& text, int pixelSize, const QColor& colour,
             Qt::Alignment alignment = Qt::AlignCenter, bool bold = true)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(area, static_cast<int>(alignment), text);
}

// Loading animation: a grey ring with a blue arc of 90 degrees starting at the frame's angle.
QImage LoadingFrame(int angle)
{
    // On the 49-pixel canvas the ring's centre is 24.5; its 6-pixel pen reaches from 3.5 to 45.5,
    // inside the picture.
    QImage image = Canvas(49, 49, Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(6.5, 6.5, 36, 36);
    painter.setPen(QPen(QColor(220, 224, 236), 6, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // Qt's 0 degrees is three o'clock. Angle 0 starts the arc at 90 (twelve o'clock) and the -90
    // sweep runs clockwise to three o'clock; angle 90 runs from three o'clock to six.
    painter.setPen(QPen(kHighlight, 6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in 1/16 degree; the animation turns clockwise.
    painter.drawArc(ring, (90 - angle) * 16, -90 * 16);
    return image;
}

// A main-menu module button: a coloured tile with the module's initials and its name.
QImage ModulePicture(const QString& name, const QColor& tile)
{
    QImage image = Canvas(250, 35, kLightPanel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 31, 31), 6, 6);
    // Initials are the first letters of at most two words that start with a capital. "Stock
    // Control" gives "SC"; "Point of sale" gives only "P".
    QString initials;
    for (const QString& word : name.split(' '))
        if (!word.isEmpty() && word[0].isUpper() && initials.size() < 2)
            initials += word[0];
    Caption(painter, QRect(2, 2, 31, 31), initials, 14, Qt::white);
    Caption(painter, QRect(42, 0, 206, 35), name, 15, QColor(30, 40, 90), Qt::AlignVCenter | Qt::AlignLeft);
    return image;
}

QImage Background(int width, int height, const QColor& top, const QColor& bottom, const QString& title)
{
    QImage image = Canvas(width, height, bottom);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    VerticalGradient(painter, image.rect(), top, bottom);
    // A few soft diagonal bands give the surface some depth without distracting.
    painter.setPen(Qt::NoPen);
    // White at alpha 18 over the gradient only faintly lightens the bands.
    painter.setBrush(QColor(255, 255, 255, 18));
    // Four bands start at x = width/5·k along the bottom edge and lean width/3 to the right, each
    // width/12 wide. For width 800 the first runs from (0,600) up to (266,0)–(332,0) and back down
    // to (66,600).
    for (int k = 0; k < 4; ++k) {
        QPainterPath band;
        const int x = width / 5 * k;
        band.moveTo(x, height);
        band.lineTo(x + width / 3, 0);
        band.lineTo(x + width / 3 + width / 12, 0);
        band.lineTo(x + width / 12, height);
        painter.drawPath(band);
    }
    // An empty title draws the surface alone.
    if (!title.isEmpty())
        Caption(painter, QRect(24, 16, width - 48, 48), title, 30, QColor(255, 255, 255, 230),
                Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

QImage MainMenu()
{
    QImage image = Canvas(739, 176, kPanel);
    QPainter painter(&image);
    // Only the top 90 of the 176 rows carry the gradient; the rest keep the flat panel colour from
    // Canvas.
    VerticalGradient(painter, QRect(0, 0, 739, 90), kPanel.lighter(125), kPanel);
    Caption(painter, QRect(63, 20, 600, 50), "Zentova", 34, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    Caption(painter, QRect(63, 70, 600, 30), "Point of sale", 16, kLightPanel, Qt::AlignLeft | Qt::AlignVCenter, false);
    return image;
}

QImage SalesSidebar()
{
    QImage image = Canvas(105, 600, kPanel);
    QPainter painter(&image);
    VerticalGradient(painter, image.rect(), QColor(123, 162, 231), kPanel);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    // The line sits on the last column, x 104 of a width of 105, as an edge toward what lies to
    // the right.
    painter.drawLine(104, 0, 104, 599);
    return image;
}

// A magnifying glass.
QImage Magnifier()
{
    QImage image = Canvas(64, 64, kLightPanel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kAccent, 6));
    painter.setBrush(QColor(235, 242, 255));
    painter.drawEllipse(QRectF(8, 8, 32, 32));
    // The handle starts at the rim of the 32-pixel lens, centred at 24,24, and the round cap
    // extends it past 56,56.
    painter.setPen(QPen(kAccent, 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(38, 38), QPointF(56, 56));
    return image;
}

QImage SelectOption()
{
    QImage image = Canvas(400, 60, kLightPanel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kHighlight);
    painter.setPen(Qt::NoPen);
    // A right-pointing triangle beside the caption.
    QPainterPath arrow;
    arrow.moveTo(16, 18);
    arrow.lineTo(36, 30);
    arrow.lineTo(16, 42);
    painter.drawPath(arrow);
    Caption(painter, QRect(50, 0, 340, 60), "Select an option", 24, kAccent, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

// A small racing car seen from the side.
QImage RaceCar()
{
    QImage image = Canvas(64, 32, Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 40));
    QPainterPath body;
    body.moveTo(4, 22);
    body.lineTo(10, 14);
    body.lineTo(26, 12);
    body.lineTo(34, 6);
    body.lineTo(44, 6);
    body.lineTo(48, 13);
    body.lineTo(60, 15);
    body.lineTo(60, 22);
    body.closeSubpath();
    painter.drawPath(body);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawEllipse(QRectF(9, 17, 12, 12));
    painter.drawEllipse(QRectF(44, 17, 12, 12));
    painter.setBrush(QColor(170, 210, 250));
    painter.drawRect(QRectF(36, 8, 6, 5));
    return image;
}

// The backup indicator: a disk with a caption; the highlighted state is brighter, and the
// complete state carries a check mark.
QImage BackupPicture(bool complete, bool highlighted)
{
    const QColor back = highlighted ? QColor(235, 242, 255) : kLightPanel;
    QImage image = Canvas(160, 40, back);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor disk = highlighted ? kBrightAccent : kAccent;
    painter.setPen(Qt::NoPen);
    painter.setBrush(disk);
    painter.drawRoundedRect(QRectF(6, 6, 28, 28), 4, 4);
    // Drawing in the background colour cuts the label slot and the hub back out of the filled
    // disk.
    painter.setBrush(back);
    painter.drawRect(QRectF(12, 8, 16, 9));
    painter.drawEllipse(QRectF(15, 21, 10, 10));
    // The check mark reaches past the disk's right edge at 34 to x 38.
    if (complete) {
        painter.setPen(QPen(QColor(30, 150, 60), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(20, 22), QPointF(27, 30), QPointF(38, 12)}));
    }
    Caption(painter, QRect(42, 0, 116, 40), complete ? "Backup complete" : "Backing up...", 14,
            highlighted ? kAccent : QColor(30, 40, 90), Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

std::map<std::string, std::function<QImage()>> Painters()
{
    // Keys are the file names exactly as the resource containers list them; main looks each entry
    // up here.
    std::map<std::string, std::function<QImage()>> painters;
    // 24 frames, one every 15 degrees from 0 to 345.
    for (int angle = 0; angle < 360; angle += 15)
        painters[LoadingFrameName(angle)] = [angle] { return LoadingFrame(angle); };
    const QColor tiles[] = {kAccent, QColor(30, 150, 60), QColor(200, 120, 20), kHighlight,
                            QColor(130, 60, 170), QColor(190, 50, 60), QColor(80, 90, 110)};
    // Module k is given the k-th tile colour.
    for (size_t k = 0; k < ModulePictureNames().size(); ++k) {
        const std::string& file = ModulePictureNames()[k];
        // The name shown is the file name without its four-character extension: a file
        // "Reports.bmp" would show "Reports" with the initial "R".
        const QString name = QString::fromStdString(file.substr(0, file.size() - 4));
        painters[file] = [name, tile = tiles[k]] { return ModulePicture(name, tile); };
    }
    painters["MAINMENU3.bmp"] = MainMenu;
    painters["login copy.bmp"] = [] { return Background(800, 600, kSignIn.lighter(120), kSignIn, "Zentova"); };
    painters["listings.bmp"] = [] { return Background(739, 409, kLightPanel, QColor(200, 206, 232), {}); };
    painters["adminbk.bmp"] = [] { return Background(1024, 768, kMainWindow.lighter(115), kMainWindow, {}); };
    painters["salessidebar.bmp"] = SalesSidebar;
    painters["midmag.bmp"] = Magnifier;
    painters["select option.bmp"] = SelectOption;
    painters["racecar.bmp"] = RaceCar;
    painters["Backing.bmp"] = [] { return BackupPicture(false, false); };
    painters["BackingHL.bmp"] = [] { return BackupPicture(false, true); };
    painters["BackupComplete.bmp"] = [] { return BackupPicture(true, false); };
    painters["BackupCompleteHL.bmp"] = [] { return BackupPicture(true, true); };
    return painters;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before anything else because the painters draw text with
    // QFont.
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_resource_pictures OUTPUT_FOLDER CONTAINER...\n");
        return 2;
    }
    // The build lists the containers it packs; they must be exactly the program's.
    std::vector<std::string> expected;
    for (const TResourceContainer& container : ResourceContainers())
        expected.push_back(container.name);
    // The arguments after the output folder must equal the container names in number and order.
    if (std::vector<std::string>(argv + 2, argv + argc) != expected) {
        std::fprintf(stderr, "draw_resource_pictures: the build's container list differs from the program's\n");
        return 1;
    }
    const auto painters = Painters();
    const QDir output(QString::fromLocal8Bit(argv[1]));
    for (const TResourceContainer& container : ResourceContainers()) {
        const QString folder = QString::fromStdString(container.name);
        // mkpath also succeeds when the folder exists.
        if (!output.mkpath(folder)) {
            std::fprintf(stderr, "draw_resource_pictures: cannot create %s\n", qPrintable(output.filePath(folder)));
            return 1;
        }
        for (const std::string& entry : container.entries) {
            // An entry with no painter stops the run with exit 1; containers handled earlier stay
            // written.
            const auto painter = painters.find(entry);
            if (painter == painters.end()) {
                std::fprintf(stderr, "draw_resource_pictures: nothing draws %s\n", entry.c_str());
                return 1;
            }
            const QString path = output.filePath(folder + "/" + QString::fromStdString(entry));
            // The pictures are converted to RGB888 before saving so each BMP has 24 bits per
            // pixel.
            if (!painter->second().convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
                std::fprintf(stderr, "draw_resource_pictures: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
