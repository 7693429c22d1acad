#pragma once
// Little-endian writer and bounds-checked reader for the state's bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace txemu {

class ByteWriter {
public:
    void U8(uint8_t v) { m_out.push_back(v); }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        m_out.insert(m_out.end(), b, b + 4);
    }
    void Bytes(const uint8_t* p, size_t n)
    {
        U32((uint32_t)n);
        m_out.insert(m_out.end(), p, p + n);
    }
    void Blob(const std::vector<uint8_t>& v) { Bytes(v.data(), v.size()); }
    void Text(const std::string& s) { Bytes((const uint8_t*)s.data(), s.size()); }
    std::vector<uint8_t>& Result() { return m_out; }

private:
    std::vector<uint8_t> m_out;
};

class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& in) : m_in(in) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_in.size(); }
    uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_in[m_pos++];
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)m_in[m_pos++] << (8 * i);
        return v;
    }
    std::vector<uint8_t> Blob()
    {
        uint32_t n = U32();
        if (!Need(n))
            return {};
        std::vector<uint8_t> v(m_in.begin() + (std::ptrdiff_t)m_pos, m_in.begin() + (std::ptrdiff_t)(m_pos + n));
        m_pos += n;
        return v;
    }
    std::string Text()
    {
        std::vector<uint8_t> v = Blob();
        return std::string(v.begin(), v.end());
    }

private:
    bool Need(size_t n)
    {
        if (!m_ok || m_in.size() - m_pos < n)
            m_ok = false;
        return m_ok;
    }
    const std::vector<uint8_t>& m_in;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace txemu
