#pragma once
// The area checksum the scanner answers to FF B2 / FF B3: the unsigned sum,
// modulo 2^32, of the flash bytes from the first to the last address of the
// range, both included. Erased bytes read 0xFF and count as such. The
// emulated scanner computes it with these functions, and whoever needs the
// checksum a firmware image will give (the factory check's reference
// values) can compute it the same way from the image's bytes.
#include <stddef.h>
#include <stdint.h>

namespace TxFlash {

inline constexpr uint8_t ErasedByte = 0xFF;

inline uint32_t ChecksumAdd(uint32_t sum, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

// What `count` erased bytes add to a checksum.
inline uint32_t ChecksumAddErased(uint32_t sum, uint64_t count)
{
    return sum + static_cast<uint32_t>(count * ErasedByte);
}

} // namespace TxFlash
