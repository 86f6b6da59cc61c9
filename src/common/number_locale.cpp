// Reads the decimal separator and currency symbol from the system locale once.
#include "common/number_locale.h"

#include <QLocale>
#include <QString>

#include <atomic>
#include <mutex>

namespace zentova {
namespace {

bool IsLatin1(const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() > 0xFF)
            return false;
    }
    return true;
}

struct TLocaleState {
    std::atomic<char> separator{'.'};
    std::mutex symbolMutex;
    std::string symbol;

    TLocaleState()
    {
        const QLocale locale = QLocale::system();
        const QString point = locale.decimalPoint();
        // A separator outside the single-byte set cannot be typed into our text; "." stands in.
        if (point.size() == 1 && point.at(0).unicode() >= 0x20 && point.at(0).unicode() <= 0xFF)
            separator = static_cast<char>(point.at(0).unicode());
        QString currency = locale.currencySymbol(QLocale::CurrencySymbol);
        // Symbols such as the euro sign have no single byte; the ISO code ("EUR") is shown instead.
        if (!IsLatin1(currency))
            currency = locale.currencySymbol(QLocale::CurrencyIsoCode);
        symbol = currency.toLatin1().toStdString();
    }
};

TLocaleState& State()
{
    static TLocaleState state;
    return state;
}

} // namespace

char DecimalSeparator()
{
    return State().separator.load();
}

void SetDecimalSeparator(char separator)
{
    State().separator.store(separator);
}

std::string CurrencySymbol()
{
    TLocaleState& state = State();
    std::lock_guard lock(state.symbolMutex);
    return state.symbol;
}

void SetCurrencySymbol(const std::string& symbol)
{
    TLocaleState& state = State();
    std::lock_guard lock(state.symbolMutex);
    state.symbol = symbol;
}

TNumberLocaleGuard::TNumberLocaleGuard(char decimalSeparator)
    : TNumberLocaleGuard(decimalSeparator, CurrencySymbol())
{
}

TNumberLocaleGuard::TNumberLocaleGuard(char decimalSeparator, const std::string& currencySymbol)
    : m_previousSeparator(DecimalSeparator()), m_previousSymbol(CurrencySymbol())
{
    SetDecimalSeparator(decimalSeparator);
    SetCurrencySymbol(currencySymbol);
}

TNumberLocaleGuard::~TNumberLocaleGuard()
{
    SetDecimalSeparator(m_previousSeparator);
    SetCurrencySymbol(m_previousSymbol);
}

} // namespace zentova
