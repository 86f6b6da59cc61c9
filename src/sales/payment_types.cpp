// The payment type list and the PAY file: a 32-bit count, then per entry a 32-bit name length,
// the name's bytes and 4 reserved bytes (written 0, ignored when read).
#include "sales/payment_types.h"

#include "common/exception.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/line_file.h"
#include "common/text_utils.h"
#include "store/record_io.h"

#include <algorithm>

namespace zentova {

namespace {

constexpr const char* kUnableToComply = "Unable To Comply";

} // namespace

TPaymentTypes::TPaymentTypes() : m_names{kDefaultPaymentType}, m_opensDrawer{LowerCase(kDefaultPaymentType)}
{
}

void TPaymentTypes::Select(int index)
{
    m_selected = index >= 0 && static_cast<std::size_t>(index) < m_names.size() ? index : kNoSelection;
}

std::string TPaymentTypes::SelectedName() const
{
    return m_selected == kNoSelection ? std::string() : m_names[static_cast<std::size_t>(m_selected)];
}

std::optional<TPaymentTypeRefusal> TPaymentTypes::CheckAdd() const
{
    if (m_names.size() >= kMaxPaymentTypes)
        return TPaymentTypeRefusal{kUnableToComply, "There can be no more than 11 payment types."};
    return std::nullopt;
}

std::optional<std::string> TPaymentTypes::CheckName(const std::string& name)
{
    if (name.empty())
        return "Please enter a value for field 'name'.";
    return std::nullopt;
}

void TPaymentTypes::Add(const std::string& name)
{
    if (CheckAdd() || CheckName(name))
        return;
    m_names.push_back(name);
    m_selected = static_cast<int>(m_names.size()) - 1;
}

std::optional<TPaymentTypeRefusal> TPaymentTypes::CheckDelete() const
{
    if (m_names.size() <= 1)
        return TPaymentTypeRefusal{kUnableToComply, "You must have at least one payment type."};
    return std::nullopt;
}

void TPaymentTypes::DeleteSelected()
{
    if (m_selected == kNoSelection || CheckDelete())
        return;
    m_names.erase(m_names.begin() + m_selected);
    if (static_cast<std::size_t>(m_selected) >= m_names.size())
        m_selected = static_cast<int>(m_names.size()) - 1;
}

bool TPaymentTypes::OpensDrawer(const std::string& name) const
{
    return std::find(m_opensDrawer.begin(), m_opensDrawer.end(), LowerCase(name)) != m_opensDrawer.end();
}

void TPaymentTypes::SetOpensDrawer(const std::string& name, bool opens)
{
    std::erase(m_opensDrawer, LowerCase(name));
    if (opens)
        m_opensDrawer.push_back(LowerCase(name));
}

void TPaymentTypes::LoadOpensDrawer(const std::string& code)
{
    m_opensDrawer.clear();
    // Every line is a name: there is nothing in this file that could fail to read.
    const auto lines = ReadLineFile(DynCompat(code + kOpensDrawerSuffix));
    for (const std::string& name : lines.value_or(std::vector<std::string>{kDefaultPaymentType}))
        if (!name.empty())
            SetOpensDrawer(name, true);
}

void TPaymentTypes::LoadPaymentTypes(const std::string& code)
{
    LoadOpensDrawer(code);
    m_names.clear();
    m_leftOut.clear();
    m_leftOutCopy.clear();
    m_selected = kNoSelection;
    TFileChannel file;
    const std::string path = DynCompat(code);
    if (file.OpenReadIfExists(path)) {
        // The count and every entry must read, and nothing may be left after them.
        std::uint64_t entryStart = 0;
        std::int32_t count = 0;
        bool whole = false;
        try {
            count = blockreadinteger(file);
            for (std::int32_t i = 0; i < count; ++i) {
                entryStart = file.Position();
                const std::int32_t length = blockreadinteger(file);
                if (length < 0)
                    break;
                std::string name = blockreadbytes(file, static_cast<std::uint64_t>(length));
                blockreadinteger(file);
                m_names.push_back(std::move(name));
            }
            if (m_names.size() == static_cast<std::size_t>(std::max(count, 0))) {
                entryStart = file.Position();
                whole = file.Eof();
            }
        } catch (const EInOutError&) {
        }
        // Entries that end cleanly with the file, fewer than counted: the count is what is wrong.
        if (!whole && entryStart == file.FileSize() && m_names.size() < static_cast<std::size_t>(std::max(count, 0)))
            entryStart = 0;
        file.Close();
        if (!whole)
            ReportDamagedFile(path, entryStart,
                              "The " + std::to_string(m_names.size()) +
                                  " payment types read before that point are used.");
    }
    if (m_names.empty())
        m_names.emplace_back(kDefaultPaymentType);
    // The payment prompt has room for no more; the rest are named to the staff, who can make
    // room for them.
    if (m_names.size() > kMaxPaymentTypes) {
        m_leftOut.assign(m_names.begin() + kMaxPaymentTypes, m_names.end());
        m_names.resize(kMaxPaymentTypes);
        try {
            m_leftOutCopy = KeepDamagedCopy(path, "leftout");
        } catch (const EInOutError&) {
            // Told in the notice; the save is refused so that the names are not dropped.
        }
    }
}

std::string LeftOutPaymentTypesNotice(std::size_t found, const std::vector<std::string>& leftOut,
                                      const std::string& copy)
{
    std::string names;
    for (const std::string& name : leftOut)
        names += (names.empty() ? "" : ", ") + name;
    return "The payment types file holds " + std::to_string(found) + " payment types, but there can be no more than " +
           std::to_string(kMaxPaymentTypes) + ". Left out: " + names +
           (copy.empty() ? ". The whole file could not be kept aside, so the list is not saved."
                         : ". Saving the receipt settings writes the list without them; the whole file is kept as \"" +
                               copy + "\".");
}

void TPaymentTypes::SavePaymentTypes(const std::string& code) const
{
    if (!m_leftOut.empty() && m_leftOutCopy.empty())
        throw EInOutError("The payment types file \"" + DynCompat(code) +
                          "\" is not saved: it holds payment types beyond the list that no copy keeps.");
    TFileChannel file;
    file.OpenRewrite(DynCompat(code));
    blockwriteinteger(file, static_cast<std::int32_t>(m_names.size()));
    for (const auto& name : m_names) {
        blockwriteinteger(file, static_cast<std::int32_t>(name.size()));
        blockwritebytes(file, name);
        blockwriteinteger(file, 0);
    }
    file.Close();
    // The names of types no longer in the list go too.
    std::vector<std::string> opensDrawer;
    for (const auto& name : m_names)
        if (OpensDrawer(name) && std::find(opensDrawer.begin(), opensDrawer.end(), name) == opensDrawer.end())
            opensDrawer.push_back(name);
    WriteLineFile(DynCompat(code + kOpensDrawerSuffix), opensDrawer);
}

} // namespace zentova
