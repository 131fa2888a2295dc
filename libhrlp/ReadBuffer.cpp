/*
 * Keeps unread bytes as the window Begin to End of one heap array of Capacity bytes. Space first
 * reuses the consumed front by sliding the data down, and grows only when that is not enough;
 * Commit then extends End, and Consume advances Begin, resetting an emptied buffer and freeing one
 * that has grown past KeptCapacity.
 */
#include "ReadBuffer.h"

#include <algorithm>
#include <cstring>

namespace HRLP {

namespace {
// Room above this is given back once the buffer is empty again.
constexpr size_t KeptCapacity = size_t{1} << 20;
} // namespace

uint8_t* ReadBuffer::Space(size_t Want) {
    if (Capacity - End >= Want)
        return Bytes.get() + End;
    const size_t Used = Size();
    if (Capacity - Used >= Want) {
        std::memmove(Bytes.get(), Bytes.get() + Begin, Used);
    } else {
        // With Capacity 4096, Used 100 and Want 10000, Grown is max(8192, 10100) = 10100.
        const size_t Grown = std::max(Capacity * 2, Used + Want);
        std::unique_ptr<uint8_t[]> Larger(new uint8_t[Grown]);
        if (Used)
            std::memcpy(Larger.get(), Bytes.get() + Begin, Used);
        Bytes = std::move(Larger);
        Capacity = Grown;
    }
    Begin = 0;
    End = Used;
    return Bytes.get() + End;
}

void ReadBuffer::Consume(size_t Count) {
    Begin += Count;
    if (Begin == End) {
        Begin = End = 0;
        if (Capacity > KeptCapacity)
            Clear();
    }
}

void ReadBuffer::Clear() {
    Bytes.reset();
    Capacity = Begin = End = 0;
}

} // namespace HRLP
