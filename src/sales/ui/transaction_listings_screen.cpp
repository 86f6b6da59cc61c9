// The transaction history links screen.
#include "sales/ui/transaction_listings_screen.h"

#include "common/ui/back_office_look.h"
#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"
#include "sales/ui/history_screen.h"

#include <QLabel>
#include <QPainter>

namespace zentova {

namespace {

// The panel's width; the link rows begin at kLinkTop and are kLinkPitch apart.
constexpr int kListingsWidth = 420;
constexpr int kMargin = 20;
constexpr int kLinkTop = 70;
constexpr int kLinkPitch = 50;
constexpr int kPictureSize = 32;

// A sheet with the rows of a listing, in the link colour.
QPixmap ListingPicture()
{
    // 32 by 32 and transparent: a white sheet (x 5 to 26, y 2 to 29) with five ruled lines at y 8,
    // 12, 16, 20 and 24.
    QImage picture(kPictureSize, kPictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(kLinkColour);
    painter.setBrush(Qt::white);
    painter.drawRect(5, 2, 21, 27);
    for (int row = 8; row <= 24; row += 4)
        painter.drawLine(9, row, 22, row);
    return QPixmap::fromImage(picture);
}

} // namespace

const std::vector<THistoryLink>& HistoryLinks()
{
    // A function-local static is built once and lives for the whole program, so the constructor's
    // lambdas can safely hold references to its elements.
    static const std::vector<THistoryLink> links{
        {"reptransarea", "DAT", kSalesHistoryCaption, false},
        {"repordersarea", "PHF", kPurchaseHistoryCaption, true},
        {"repreceivedarea", "RCV", kReceivedHistoryCaption, true},
    };
    return links;
}

TTransactionListingsScreen::TTransactionListingsScreen(TScreenNavigator& flow, THistoryScreen& history, QWidget* owner,
                                                       bool purchaseHistories)
    : TScreen(TScreenCode::Reptra), m_flow(flow), m_history(history), m_panel(new QWidget(owner))
{
    m_panel->setObjectName("reppanel");
    const int links = static_cast<int>(HistoryLinks().size());
    // One extra pitch for the Finish row. With three links the height is 70 + 4 × 50 + 20 = 290.
    m_panel->resize(kListingsWidth, kLinkTop + (links + 1) * kLinkPitch + kMargin);
    m_panel->hide();
    auto* background = new QLabel(m_panel);
    background->setObjectName("repbkxpb");
    background->setGeometry(m_panel->rect());
    auto* heading = new QLabel("Transaction Histories", m_panel);
    heading->setObjectName("reptasksxpr");
    heading->setGeometry(kMargin, 16, kListingsWidth - 2 * kMargin, 40);

    int top = kLinkTop;
    for (const THistoryLink& link : HistoryLinks()) {
        auto* picture = new QLabel(m_panel);
        // The link's name loses its last four characters, and "img" is added: "reptransarea" gives
        // "reptransimg".
        picture->setObjectName(QString(link.name).chopped(4) + "img");
        picture->setAccessibleName(link.caption);
        picture->setPixmap(ListingPicture());
        picture->setGeometry(kMargin, top, kPictureSize, kPictureSize);
        auto* area = new TClickArea(link.name, link.caption, m_panel);
        area->setText(link.caption);
        // The link text starts just right of its picture and is 420 - 60 - 32 = 328 wide.
        area->setGeometry(kMargin + kPictureSize + 10, top + 4, kListingsWidth - 3 * kMargin - kPictureSize, 24);
        // `link` refers to an element of the static vector, so the reference is still valid when
        // the link is clicked.
        QObject::connect(area, &TClickArea::clicked, m_panel, [this, &link] { LinkClicked(link); });
        // Only the purchase links are kept, so SetPurchaseHistories can switch exactly those.
        if (link.purchases)
            m_purchaseLinks.emplace_back(area, picture);
        top += kLinkPitch;
    }
    // After the loop, `top` is the row under the last link: 70 + 3 × 50 = 220 for three links.
    auto* finish = new TClickArea("repfinisharea", "Finish", m_panel);
    finish->setText("Finish");
    finish->setGeometry(kMargin + kPictureSize + 10, top + 4, 120, 24);
    QObject::connect(finish, &TClickArea::clicked, m_panel, [this] {
        ShellWindows().Defocus();
        m_flow.GoBack();
    });
    // Called last, after every purchase link has been collected.
    SetPurchaseHistories(purchaseHistories);
}

void TTransactionListingsScreen::SetPurchaseHistories(bool available)
{
    for (const auto& [area, picture] : m_purchaseLinks) {
        // Both the area and its picture are switched, so a link that is not available cannot be
        // clicked and its picture is greyed.
        area->setEnabled(available);
        SetOperationAvailable(picture, available);
    }
}

bool TTransactionListingsScreen::Leave(TScreenCode /*target*/)
{
    m_panel->hide();
    return true;
}

void TTransactionListingsScreen::Enter(TScreenCode /*previous*/)
{
    ShellWindows().Interchange(m_panel, kTransactionListingsTitle);
    // Back from this screen leads to the main menu.
    m_flow.SetBack(TScreenCode::Main);
}

void TTransactionListingsScreen::LinkClicked(const THistoryLink& link)
{
    ShellWindows().Defocus();
    // The history screen is given the file and caption before the change to View.
    m_history.Open(link.fileCode, link.caption);
    m_flow.ChangeScreen(TScreenCode::View);
}

} // namespace zentova
