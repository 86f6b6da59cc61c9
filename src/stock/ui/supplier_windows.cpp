// The details dialog and the contact window.
#include "stock/ui/supplier_windows.h"

#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/dialog_host.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "stock/supplier_mail.h"
#include "stock/suppliers.h"
#include "store/ui/edit_panel.h"

#include <QCloseEvent>
#include <QLabel>

#include <array>

namespace zentova {

namespace {

// Shown in place of any empty detail, including an empty e-mail address.
constexpr const char* kNone = "<None>";

// A text cut to what its field keeps in the supplier file.
std::string Limited(const std::string& text, std::size_t limit)
{
    // For example, "abcdef" with a limit of 3 becomes "abc"; shorter texts are returned as they
    // are.
    return text.size() > limit ? text.substr(0, limit) : text;
}

// The window copies the parts, the subject and the e-mail address. The supplier record is read
// only while labels are built in the constructor, so later changes to the record do not reach an
// open window.
class TContactWindow : public TFrameSideWindow {
public:
    TContactWindow(const TSupplierParts& parts, const storerec& supplier, const std::string& title,
                   std::string subject)
        : TFrameSideWindow("ctcwindow", title, {420, 330}), m_parts(parts), m_subject(std::move(subject)),
          m_address(supplier.email)
    {

        AddLabel(this, "ctcheadlab", "Supplier Details", {20, 12, 380, 22});
        // These pointers into `supplier` are used only inside the constructor.
        const std::array<std::pair<const char*, const std::string*>, 5> rows{{{"Name", &supplier.name},
                                                                             {"Address", &supplier.address},
                                                                             {"Contact Name", &supplier.contactName},
                                                                             {"Phone Number", &supplier.phone},
                                                                             {"Fax Number", &supplier.fax}}};
        static constexpr std::array<const char*, 5> names{"ctcnamelab", "ctcaddresslab", "ctccontactlab",
                                                          "ctcphonelab", "ctcfaxlab"};
        int top = 44;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The address row, index 1, is 90 pixels high so it can show several lines. Each row
            // moves `top` down by its height plus 8: the name starts at 44, the address at 74, and
            // the next row at 172.
            const int height = i == 1 ? 90 : 22;
            AddLabel(this, "", QString(rows[i].first) + ":", {20, top, 120, 22});
            QLabel* value = AddLabel(this, names[i], ShownText(*rows[i].second), {150, top, 250, height});
            value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            top += height + 8;
        }
        AddLabel(this, "", "Email Address:", {20, top, 120, 22});
        m_email = AddLink(this, "ctcemailxpt", "", {150, top, 250, 22});
        m_email->setText(ShownText(m_address));
        if (m_address.empty()) {
            // No address: plain text, no link.
            m_email->setEnabled(false);
            m_email->setCursor(Qt::ArrowCursor);
        } else {
            m_email->setStyleSheet("color: rgb(33, 93, 198); text-decoration: underline;");
        }
        connect(m_email, &TClickArea::clicked, this, [this] { EmailClicked(); });

        auto* closeLink = AddLink(this, "ctcclosexpt", "Close", {330, top + 40, 70, 22});
        connect(closeLink, &TClickArea::clicked, this, [this] { close(); });
    }

private:
    static QString ShownText(const std::string& text) { return ToQString(text.empty() ? kNone : text); }

    void EmailClicked()
    {
        // "0" is passed as the handle when the parts supply no windowHandle; the mail body is
        // always "-".
        const std::string handle = m_parts.windowHandle ? m_parts.windowHandle() : std::string("0");
        if (!SendMail(m_address, m_subject, "-", handle))
            alertuser("The mail program could not be started.", "Request Error");
    }

    TSupplierParts m_parts;
    std::string m_subject;
    std::string m_address;
    TClickArea* m_email = nullptr;
};

// One pointer is shared by every contact window. QPointer turns null when the window is deleted,
// and WA_DeleteOnClose deletes it on closing.
QPointer<QWidget>& ContactWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

TFrameSideWindow::TFrameSideWindow(const char* name, const std::string& title, QSize size)
{
    setObjectName(name);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // WA_DeleteOnClose makes closing destroy the window, so each Open needs a newly created
    // window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQString(title));
    setFixedSize(size);
}

// The frame is disabled before the window is shown, and closeEvent enables it again.
void TFrameSideWindow::Open()
{
    CentreOnOwner(*this);
    if (QWidget* frame = DialogHost().FrameWindow())
        frame->setEnabled(false);
    show();
    DialogHost().Blend(TBlendDirection::Show, this);
    activateWindow();
}

// Both the Close link and the title-bar button come through here, so the frame is re-enabled
// however the window closes.
void TFrameSideWindow::closeEvent(QCloseEvent* event)
{
    if (QWidget* frame = DialogHost().FrameWindow())
        frame->setEnabled(true);
    event->accept();
}

bool AlterStoreRec(storerec& record, const std::string& title, bool withName)
{
    TFieldList fields;
    if (withName)
        fields.push_back(PlainField("Name", record.name));
    fields.push_back(MemoField("Address", record.address));
    fields.push_back(PlainField("Contact Name", record.contactName));
    fields.push_back(PlainField("Phone Number", record.phone));
    fields.push_back(PlainField("Fax Number", record.fax));
    fields.push_back(PlainField("Email Address", record.email));
    fields.push_back({"Change", {}});
    fields.push_back({"Don't Change", {}});
    // NoTFC is passed as the check, so any values are accepted.
    if (!tinputform(title.empty() ? "Change " + record.name + "'s Details" : title, NoTFC, fields))
        return false;
    // `field` walks the form in order; when there is no Name field, every later index moves down
    // by one.
    std::size_t field = 0;
    if (withName)
        record.name = Limited(fields[field++].text, kMaxString1);
    // The address is cut to kMaxString2 first, and then its lines are limited.
    record.address = LimitAddressLines(Limited(fields[field++].text, kMaxString2));
    record.contactName = Limited(fields[field++].text, kMaxString1);
    record.phone = Limited(fields[field++].text, kMaxString1);
    record.fax = Limited(fields[field++].text, kMaxString1);
    record.email = Limited(fields[field].text, kMaxString2);
    return true;
}

void ContactSupplier(const TSupplierParts& parts, const std::string& supplier, const std::string& orderId)
{
    const auto index = FindSupplier(*parts.supermen, supplier);
    if (!index) {
        alertuser("Sorry, supplier " + supplier + " has been deleted. \r\n" +
                      "Please recreate this supplier, using exactly the same name.",
                  "Request Error");
        return;
    }
    // An open contact window is closed, which deletes it, so only one contact window exists at a
    // time.
    if (ContactWindow())
        ContactWindow()->close();
    // With order ID "12" the title ends " for Order 12" and the subject is "Status for order 12?";
    // without an order ID the subject is empty.
    const std::string title = "Contact " + supplier + (orderId.empty() ? "" : " for Order " + orderId);
    const std::string subject = orderId.empty() ? "" : "Status for order " + orderId + "?";
    auto* window = new TContactWindow(parts, parts.supermen->suppliers[*index], title, subject);
    ContactWindow() = window;
    window->Open();
}

QWidget* OpenContactWindow()
{
    // Null when no contact window is open.
    return ContactWindow();
}

} // namespace zentova
