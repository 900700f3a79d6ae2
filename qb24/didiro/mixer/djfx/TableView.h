// djfx::TableView<T, N>: a view of N constant values with a transform applied to every value
// looked up. Read-only, any thread.
#pragma once

#include <algorithm>

namespace djfx {

template <class T, unsigned N>
class TableView
{
public:
    // A plain function, so that a lookup on the audio thread never touches an allocated callable.
    using Transform = T (*)(T);

    TableView(const T* data, Transform transform) : m_data(data), m_transform(transform) {}
    virtual ~TableView() = default;

    // The transformed value at index (clamped into the table).
    T operator[](int index) const
    {
        const T value = raw(index);
        return m_transform ? m_transform(value) : value;
    }
    // The stored value at index (clamped into the table).
    T raw(int index) const { return m_data[std::clamp(index, 0, int(N) - 1)]; }
    static constexpr unsigned size() { return N; }

private:
    const T* m_data;
    Transform m_transform;
};

} // namespace djfx
