#pragma once

#include <QList>

#include <vector>

// The samples of one channel that wait to be drawn: a ring of fixed capacity
// that keeps the newest samples. Appending never moves the stored samples, so
// a full buffer costs the same per sample as an empty one.
class SampleRing
{
public:
    // Changes the capacity, keeping the newest samples that fit.
    void setCapacity(qsizetype capacity);
    qsizetype capacity() const { return qsizetype(m_data.size()); }

    // Appends count samples; returns how many of the oldest samples (stored or
    // new) were discarded to stay within the capacity.
    qsizetype append(const float *samples, qsizetype count);
    void clear()
    {
        m_head = 0;
        m_size = 0;
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The sample at index i, 0 being the oldest stored.
    float at(qsizetype i) const
    {
        qsizetype k = m_head + i;
        if (k >= capacity())
            k -= capacity();
        return m_data[size_t(k)];
    }
    // The stored samples, oldest first.
    QList<float> toList() const;

private:
    std::vector<float> m_data;
    qsizetype m_head = 0; // index of the oldest sample
    qsizetype m_size = 0;
};
