#pragma once

#include <algorithm>
#include <vector>

// One lead read in pieces: the block-wise wavelet steps ask for the ranges
// they need, mostly in ascending order, so a long record never has to lie in
// memory as doubles, nor more than once.
class SignalSource
{
public:
    virtual ~SignalSource() = default;
    virtual int length() const = 0;
    // Samples from .. from + count - 1 into out; the range lies within the signal.
    virtual void read(int from, int count, double *out) const = 0;
};

// A whole array of samples of any type converted to double as it is read.
template <typename T> class ArraySignalSource : public SignalSource
{
public:
    ArraySignalSource(const T *samples, int count) : m_samples(samples), m_count(count) {}
    int length() const override { return m_count; }
    void read(int from, int count, double *out) const override
    {
        const T *p = m_samples + from;
        for (int i = 0; i < count; ++i)
            out[i] = double(p[i]);
    }

private:
    const T *m_samples;
    int m_count;
};

// Contiguous spans of a signal: the whole array itself, or a window over a
// source that is read anew when a span leaves it.
class SampleWindow
{
public:
    SampleWindow(const double *whole, int length) : m_whole(whole), m_length(length) {}
    SampleWindow(const SignalSource &source, int block)
        : m_source(&source), m_length(source.length()), m_block(std::max(block, 1))
    {
    }
    int length() const { return m_length; }
    // Sample `from`, followed by those up to to - 1 (0 <= from < to <= length).
    const double *span(int from, int to)
    {
        if (m_whole)
            return m_whole + from;
        if (from < m_start || to > m_start + int(m_buffer.size())) {
            m_start = from;
            const int count = std::min(m_length - from, std::max(to - from, m_block));
            m_buffer.resize(std::size_t(count));
            m_source->read(from, count, m_buffer.data());
        }
        return m_buffer.data() + (from - m_start);
    }

private:
    const double *m_whole = nullptr;
    const SignalSource *m_source = nullptr;
    int m_length = 0;
    int m_block = 1;
    int m_start = 0;
    std::vector<double> m_buffer;
};
