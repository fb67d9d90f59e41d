/*
 * Keeps the ring's logical order (oldest at m_head, m_size entries) through resizing, appending
 * and copying out; resizing repacks the kept samples so that the oldest lands at index 0.
 */
#include "live/SampleRing.h"

#include <algorithm>

void SampleRing::setCapacity(qsizetype capacity)
{
    capacity = std::max<qsizetype>(capacity, 0);
    if (capacity == this->capacity())
        return;
    // For example, with 10 stored and capacity 4, keep is 4 and at(6)..at(9) become data[0..3].
    const qsizetype keep = std::min(m_size, capacity);
    std::vector<float> data(size_t(capacity), 0.0f);
    for (qsizetype i = 0; i < keep; ++i)
        data[size_t(i)] = at(m_size - keep + i);
    m_data.swap(data);
    m_head = 0;
    m_size = keep;
}

qsizetype SampleRing::append(const float *samples, qsizetype count)
{
    const qsizetype cap = capacity();
    if (count <= 0)
        return 0;
    // With no storage, every new sample counts as dropped.
    if (cap == 0)
        return count;
    qsizetype dropped = 0;
    if (count >= cap) {
        // Only the newest cap samples of the block survive.
        dropped = m_size + count - cap;
        std::copy(samples + (count - cap), samples + count, m_data.begin());
        m_head = 0;
        m_size = cap;
        return dropped;
    }
    const qsizetype overflow = m_size + count - cap;
    if (overflow > 0) {
        dropped = overflow;
        // For example, with cap 8, size 6 and count 5, the 3 oldest are skipped by moving the
        // head, and the 5 new samples are then written from the new tail, wrapping at most once.
        m_head = (m_head + overflow) % cap;
        m_size -= overflow;
    }
    qsizetype tail = (m_head + m_size) % cap;
    const qsizetype first = std::min(count, cap - tail);
    std::copy(samples, samples + first, m_data.begin() + tail);
    std::copy(samples + first, samples + count, m_data.begin());
    m_size += count;
    return dropped;
}

QList<float> SampleRing::toList() const
{
    QList<float> list;
    list.reserve(m_size);
    for (qsizetype i = 0; i < m_size; ++i)
        list.append(at(i));
    return list;
}
