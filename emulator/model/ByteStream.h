#pragma once
// Little-endian writer and bounds-checked reader for the state's bytes, and
// the two archives over them that one Serialize(Archive&, T&) per type runs
// through: WriteArchive puts each field, ReadArchive takes it back in the
// same place, so the layout of a type is written once.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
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
    // Bytes read so far that make no sense: the rest reads as nothing.
    void Fail() { m_ok = false; }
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

// Fields in the file: U8 a byte (a bool as 0 or 1), U32 four bytes (any
// integer or enum kept in 32 bits), U64 two such words, low first; Blob and
// Text a 32-bit length and the bytes. Check(condition) tells a reader that
// what it read cannot be (a writer never fails); Count and Each write a
// container's size and elements, and read them back up to a limit.
class WriteArchive {
public:
    static constexpr bool Reading = false;
    explicit WriteArchive(ByteWriter& w) : m_w(w) {}
    bool Ok() const { return true; }
    bool Check(bool) { return true; }
    template <class T>
    void U8(const T& v)
    {
        m_w.U8(std::is_same<T, bool>::value ? (v ? 1 : 0) : (uint8_t)v);
    }
    template <class T>
    void U32(const T& v)
    {
        m_w.U32((uint32_t)v);
    }
    void U64(const uint64_t& v)
    {
        m_w.U32((uint32_t)v);
        m_w.U32((uint32_t)(v >> 32));
    }
    void Blob(const std::vector<uint8_t>& v) { m_w.Blob(v); }
    void Text(const std::string& s) { m_w.Text(s); }
    // A fixed run of bytes kept with its length.
    void Bytes(const uint8_t* p, size_t n) { m_w.Bytes(p, n); }
    // The element count of a container; `limit` matters to readers only.
    template <class C>
    uint32_t Count(const C& c, uint32_t limit)
    {
        m_w.U32((uint32_t)c.size());
        return (uint32_t)c.size();
    }

private:
    ByteWriter& m_w;
};

class ReadArchive {
public:
    static constexpr bool Reading = true;
    explicit ReadArchive(ByteReader& r) : m_r(r) {}
    bool Ok() const { return m_r.Ok(); }
    bool Check(bool condition)
    {
        if (!condition)
            m_r.Fail();
        return m_r.Ok();
    }
    template <class T>
    void U8(T& v)
    {
        const uint8_t b = m_r.U8();
        v = std::is_same<T, bool>::value ? (T)(b != 0) : (T)b;
    }
    template <class T>
    void U32(T& v)
    {
        v = (T)m_r.U32();
    }
    void U64(uint64_t& v)
    {
        v = m_r.U32();
        v |= (uint64_t)m_r.U32() << 32;
    }
    void Blob(std::vector<uint8_t>& v) { v = m_r.Blob(); }
    void Text(std::string& s) { s = m_r.Text(); }
    void Bytes(uint8_t* p, size_t n)
    {
        std::vector<uint8_t> v = m_r.Blob();
        if (Check(v.size() == n))
            std::memcpy(p, v.data(), n);
    }
    // The element count a writer put, emptying the container it will fill;
    // more than `limit` fails.
    template <class C>
    uint32_t Count(C& c, uint32_t limit)
    {
        c.clear();
        const uint32_t n = m_r.U32();
        return Check(n <= limit) ? n : 0;
    }

private:
    ByteReader& m_r;
};

}  // namespace txemu
