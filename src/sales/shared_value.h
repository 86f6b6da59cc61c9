// A value shared between copies until one of them is changed (copy on write). The sales state
// is copied aside and back many times while reports replay history; what those copies do not
// change is never duplicated. Not for use across threads: only the main thread holds the state.
#pragma once

#include <memory>
#include <utility>

namespace zentova {

template <class T>
class TSharedValue {
public:
    TSharedValue() : m_value(std::make_shared<T>()) {}
    explicit TSharedValue(T value) : m_value(std::make_shared<T>(std::move(value))) {}

    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }

    // The value to change: a copy of its own first when another holder shares it.
    T& Edit()
    {
        if (m_value.use_count() > 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
        return *m_value;
    }

    // True when both hold the very same value (no copy was made between them).
    bool SharesWith(const TSharedValue& other) const { return m_value == other.m_value; }

    friend bool operator==(const TSharedValue& a, const TSharedValue& b)
    {
        return a.m_value == b.m_value || *a.m_value == *b.m_value;
    }

private:
    std::shared_ptr<T> m_value;
};

} // namespace zentova
